#include "recognition/LineText.h"

#include <gtest/gtest.h>

namespace {

using LineText::Word;

// Words one after another on a line, 40 pixels apart, each followed by a space unless it is
// glued to the next.
struct Spoken {
    const char* text;
    float confidence;
    bool spaceAfter = true;
};

std::vector<Word> words(std::initializer_list<Spoken> spoken, int start = 0)
{
    std::vector<Word> line;
    int left = start;
    for (const Spoken& s : spoken) {
        line.push_back({ QString::fromUtf8(s.text), s.confidence, left, left + 30, s.spaceAfter });
        left += 40;
    }
    return line;
}

struct TextCase {
    const char* name;
    std::vector<Word> words;
    const char* text; // "" where the line is noise
};

void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.name;
}

class LineTextOf : public ::testing::TestWithParam<TextCase> { };

TEST_P(LineTextOf, KeepsTextAndDropsNoise)
{
    EXPECT_EQ(LineText::text(GetParam().words).toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineTextOf,
    ::testing::Values(
        TextCase { "WordsWithTheirSpaces", words({ { "Weekly", 91 }, { "re", 88, false }, { "port", 90 } }),
                   "Weekly report" },
        // Separators, cursors and icon edges read as lone marks are left out; signs that mean
        // something alone stay.
        TextCase { "SpecksLeftOut", words({ { "|", 95 }, { "파일", 90 }, { "ㅣ", 80 }, { "“", 70 }, { "열기", 88 } }),
                   "파일 열기" },
        TextCase { "SignsStay", words({ { "3", 90 }, { "+", 90 }, { "4", 90 }, { "=", 90 }, { "7", 90 }, { "₩", 90 } }),
                   "3 + 4 = 7 ₩" },
        // A file's extension belongs to its name after Hangul, where monospaced fonts leave a gap.
        TextCase { "ExtensionJoinsHangulName", words({ { "보고서", 90 }, { ".txt", 90 } }), "보고서.txt" },
        TextCase { "ExtensionAfterLatinKeepsItsSpace", words({ { "report", 90 }, { ".txt", 90 } }), "report .txt" },
        TextCase { "NotAnExtensionAfterHangul", words({ { "보고서", 90 }, { ".", 90 }, { "...", 90 } }), "보고서 ..." },
        // Icons and rules read as signs only.
        TextCase { "NoLetterOrDigit", words({ { "@", 95 }, { "--", 95 } }), "" },
        TextCase { "OnlySpecks", words({ { "|", 95 }, { "ㅣ", 95 } }), "" }, TextCase { "NoWords", {}, "" },
        // Garbage read into pictures: low confidence on average, at the floor and just below.
        TextCase { "BelowTheFloor", words({ { "Wmv", 40 }, { "lIi", 19 } }), "" },
        TextCase { "AtTheFloor", words({ { "Wmv", 40 }, { "lIi", 20 } }), "Wmv lIi" },
        // One or two characters are a small shape unless the reader is quite sure.
        TextCase { "ShortAndUnsure", words({ { "fi", 69 } }), "" },
        TextCase { "ShortAndSure", words({ { "OK", 70 } }), "OK" },
        TextCase { "ShortSyllableUnsure", words({ { "뭐", 60 } }), "" },
        TextCase { "ThreeCharactersNeedOnlyTheFloor", words({ { "Mon", 35 } }), "Mon" },
        // Specks do not count towards the confidence either.
        TextCase { "SpecksDoNotLowerTheMean", words({ { "메뉴", 80 }, { "|", 5 } }), "메뉴" }),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

struct ChoiceCase {
    const char* name;
    std::vector<Word> korean, english;
    const char* text;
};

void PrintTo(const ChoiceCase& c, std::ostream* out)
{
    *out << c.name;
}

class LineTextChosen : public ::testing::TestWithParam<ChoiceCase> { };

TEST_P(LineTextChosen, FromTheBetterReading)
{
    EXPECT_EQ(LineText::text(LineText::chosen(GetParam().korean, GetParam().english)).toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, LineTextChosen,
    ::testing::Values(
        // Every word Hangul and sure: the Korean reading alone, whatever English made of it.
        ChoiceCase { "SureKorean", words({ { "주간", 90 }, { "회의", 86 } }), words({ { "FZ", 95 }, { "Sl", 95 } }),
                     "주간 회의" },
        // Hangul counts for a little more: Korean trails by less than the advantage and is kept.
        ChoiceCase { "HangulWithinItsAdvantage", words({ { "검토하기", 60 } }), words({ { "HEtoa", 69 } }),
                     "검토하기" },
        ChoiceCase { "HangulBeyondItsAdvantage", words({ { "검토하기", 60 } }), words({ { "HEtoa", 71 } }), "HEtoa" },
        // Without Hangul the better confidence wins, ties going to Korean.
        ChoiceCase { "LatinFromEnglish", words({ { "lnvoice", 40 } }), words({ { "Invoice", 90 } }), "Invoice" },
        ChoiceCase { "TieKeepsKorean", words({ { "2024", 80 } }), words({ { "2O24", 80 } }), "2024" },
        // Each stretch of the line from its better reading; where the readings meet there is a
        // space, though the Korean reading glued its word to the next.
        ChoiceCase { "StretchByStretch", words({ { "보고서", 80, false }, { "Rcport", 40 } }),
                     words({ { "HEY", 50 }, { "Report", 92 } }), "보고서 Report" },
        // Words that overlap one word of the other reading are one stretch, judged together.
        ChoiceCase { "OverlappingWordsJudgedTogether",
                     { { QStringLiteral("안녕하세요"), 70, 0, 100, true } },
                     { { QStringLiteral("Ot"), 90, 0, 40, true }, { QStringLiteral("SHA"), 60, 45, 100, true } },
                     "안녕하세요" },
        // A word only one reading found is taken from it.
        ChoiceCase { "WordOnlyEnglishFound",
                     words({ { "메일", 80 } }),
                     { { QStringLiteral("Inbox"), 91, 200, 260, true } },
                     "메일 Inbox" },
        ChoiceCase { "NothingRead", {}, {}, "" }),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST(LineTextSureLatin, OnlyEveryWordSureAndPlain)
{
    EXPECT_TRUE(LineText::isSureLatin(words({ { "git", 95 }, { "log", 90 }, { "--oneline", 93 } })));
    EXPECT_FALSE(LineText::isSureLatin(words({ { "git", 95 }, { "log", 89 } })));
    EXPECT_FALSE(LineText::isSureLatin(words({ { "café", 96 } })));
    EXPECT_FALSE(LineText::isSureLatin(words({ { "회의", 96 } })));
    EXPECT_FALSE(LineText::isSureLatin({}));
}

} // namespace
