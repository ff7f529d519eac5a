#include "LineText.h"

#include <QRegularExpression>

#include <algorithm>

namespace LineText {

namespace {

bool isHangulSyllable(QChar c)
{
    return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3;
}

float meanConfidence(const std::vector<Word>& words, size_t from, size_t to)
{
    float sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += words[i].confidence;
    return to > from ? sum / float(to - from) : 0.0f;
}

bool isExtension(const QString& word)
{
    static const QRegularExpression extension(QStringLiteral("^\\.[A-Za-z][A-Za-z0-9]{0,4}$"));
    return extension.match(word).hasMatch();
}

} // namespace

bool hasHangul(const QString& text)
{
    return std::any_of(text.begin(), text.end(), isHangulSyllable);
}

bool isSureLatin(const std::vector<Word>& english)
{
    return !english.empty() && std::all_of(english.begin(), english.end(), [](const Word& w) {
        return w.confidence >= sureLatinConfidence
            && std::all_of(w.text.begin(), w.text.end(), [](QChar c) { return c.unicode() < 0x80; });
    });
}

std::vector<Word> chosen(const std::vector<Word>& korean, const std::vector<Word>& english)
{
    const bool sure = !korean.empty() && std::all_of(korean.begin(), korean.end(), [](const Word& w) {
        return w.confidence >= sureConfidence && hasHangul(w.text);
    });
    return sure ? korean : merged(korean, english);
}

std::vector<Word> merged(const std::vector<Word>& korean, const std::vector<Word>& english)
{
    std::vector<Word> line;
    size_t k = 0, e = 0;
    bool lastFromKorean = true;
    while (k < korean.size() || e < english.size()) {
        // One stretch: grow it while a word of either reading starts inside it.
        const size_t k0 = k, e0 = e;
        int right = -1;
        if (k < korean.size() && (e >= english.size() || korean[k].left <= english[e].left))
            right = korean[k++].right;
        else
            right = english[e++].right;
        for (bool grown = true; grown;) {
            grown = false;
            if (k < korean.size() && korean[k].left <= right) {
                right = std::max(right, korean[k++].right);
                grown = true;
            }
            if (e < english.size() && english[e].left <= right) {
                right = std::max(right, english[e++].right);
                grown = true;
            }
        }
        float koreanScore = k > k0 ? meanConfidence(korean, k0, k) : -1.0f;
        const float englishScore = e > e0 ? meanConfidence(english, e0, e) : -1.0f;
        bool hangul = false;
        for (size_t i = k0; i < k; ++i)
            hangul = hangul || hasHangul(korean[i].text);
        if (hangul && koreanScore >= 0)
            koreanScore += hangulAdvantage;
        const bool fromKorean = koreanScore >= englishScore;
        const std::vector<Word>& from = fromKorean ? korean : english;
        const size_t first = fromKorean ? k0 : e0, last = fromKorean ? k : e;
        if (first == last)
            continue;
        // Where the two readings meet, the words were apart in both.
        if (!line.empty() && fromKorean != lastFromKorean)
            line.back().spaceAfter = true;
        line.insert(line.end(), from.begin() + qsizetype(first), from.begin() + qsizetype(last));
        lastFromKorean = fromKorean;
    }
    return line;
}

bool isSpeck(const QString& word)
{
    if (word.size() != 1)
        return false;
    const QChar c = word.front();
    const bool jamo = c.unicode() >= 0x3131 && c.unicode() <= 0x318E;
    return jamo || (!c.isLetterOrNumber() && !QStringLiteral("&+=%#@$€₩~*").contains(c));
}

QString text(const std::vector<Word>& words)
{
    QString line;
    float sum = 0;
    int count = 0;
    bool space = false;
    for (const Word& word : words) {
        if (isSpeck(word.text))
            continue;
        // A file's extension belongs to its name: monospaced Hangul leaves a gap before the dot
        // that a reader takes for a space (보고서 .txt).
        const bool afterHangul = !line.isEmpty() && isHangulSyllable(line.back());
        if (space && !line.isEmpty() && !(afterHangul && isExtension(word.text)))
            line.append(QLatin1Char(' '));
        line.append(word.text);
        space = word.spaceAfter;
        sum += word.confidence;
        ++count;
    }
    // A line without a letter or digit is an icon or a rule read as signs (a circled plus as
    // "@"); a line of one or two characters, a small shape, unless the reader is quite sure.
    const bool hasWord = std::any_of(line.begin(), line.end(), [](QChar c) { return c.isLetterOrNumber(); });
    const float confidence = count ? sum / float(count) : 0.0f;
    if (!hasWord || confidence < minimumLineConfidence || (line.size() <= 2 && confidence < minimumShortLineConfidence))
        return QString();
    return line;
}

} // namespace LineText
