#pragma once

#include <QString>

#include <vector>

// The text of one line from the words two models read in it, Korean and English, and the rules
// that tell a line of text from the noise a reader makes of icons, pictures and ragged edges.
// Pure: it knows nothing of the reader that found the words, and keeps nothing between calls.
namespace LineText {

// A word as a model read it, with where it stands on the line (in the piece's pixels).
struct Word {
    QString text;
    float confidence; // 0 to 100
    int left, right;
    bool spaceAfter; // the reader's text of the line had a space after it
};

// A piece whose words average below this is noise: real lines of the benchmark's corpus scored
// 50 and more, the garbage read into shapes, photos and ragged edges 6 to 30 (a floor of 50
// read the corpus the same).
constexpr float minimumLineConfidence = 30.0f;
// Lines of one or two characters need more: shapes read as "fi", "z=" or a syllable scored 38
// to 67, the shortest real labels 75 and more.
constexpr float minimumShortLineConfidence = 70.0f;
// A Korean reading whose every word has Hangul and at least this confidence is taken as it is,
// without the English reading's words.
constexpr float sureConfidence = 85.0f;
// An English reading whose every word is plain Latin at this confidence is kept as it is.
constexpr float sureLatinConfidence = 90.0f;
// How much the Korean reading of a stretch of the line may trail the English one and still be
// kept when it has Hangul in it.
constexpr float hangulAdvantage = 10.0f;

bool hasHangul(const QString& text);

// Whether the English reading alone is the line: every word sure and in plain Latin letters,
// digits and signs. The Korean model reads Hangul into such lines at low confidence, and is the
// dearer one to run, so it is not asked.
bool isSureLatin(const std::vector<Word>& english);

// The words of a line that both models read: the Korean reading alone when every word of it has
// Hangul and is sure, else the two merged.
std::vector<Word> chosen(const std::vector<Word>& korean, const std::vector<Word>& english);

// Words of both readings that overlap form one stretch of the line; the stretch is taken from
// the reading with the higher confidence, Hangul counting for a little more (the English model
// reads Hangul as confident Latin letters less often than the other way round).
std::vector<Word> merged(const std::vector<Word>& korean, const std::vector<Word>& english);

// A word that is a lone mark: what a reader makes of separators, cursors, icon edges and
// frames (| ㅣ ： “ …). Signs that mean something on their own stay.
bool isSpeck(const QString& word);

// The line the words spell, specks left out; the empty string when it reads as noise: no letter
// or digit, a mean confidence below the floor, or one or two characters below the higher floor
// of short lines.
QString text(const std::vector<Word>& words);

} // namespace LineText
