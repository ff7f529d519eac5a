/*
 * Checks the value logic behind history entries without opening a store: the preview, plain text
 * and search key derived from an item, item equality, optional strings, kind names and retention
 * periods. Items are built in memory and compared with literal expectations. The preview cases
 * form a table run through one parameterised test, while the other groups loop over small local
 * tables or assert step by step. The separator constant is shared by the expected previews, so a
 * change to how lines are joined shows up in several tests.
 */
#include "MakeItem.h"
#include "platform/memory/MemoryPlatform.h"
#include "search/SearchKey.h"
#include "store/ClipboardStore.h"
#include "store/ClipItem.h"

#include <gtest/gtest.h>

namespace {

ClipItem textItem(const QString& text)
{
    return makeItem(ClipItem::Kind::text, text, 0);
}

// The piece may be several UTF-16 units long, such as CRLF or a letter with its combining mark, so
// the number of repeats equals the number of characters the preview should count.
QString repeated(const QString& piece, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

struct PreviewCase {
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char* name;
    QString text;
    QString expected;
};

const QString sep = QStringLiteral(" \u23CE ");

// Each "ab" plus separator takes 2 + 3 = 5 characters, so the cut at 400 falls right after the
// 80th separator. The expected text therefore ends in that separator's space, which shows that the
// result is not trimmed again after the cut. Cutting by UTF-16 units is exact here because each
// character is one unit.
QString joinedAndCut()
{
    QStringList lines(200, QStringLiteral("ab"));
    return lines.join(sep).left(400);
}

class PreviewTest : public ::testing::TestWithParam<PreviewCase> { };

// Guards the line splitting, trimming and both length limits, counted in characters (grapheme
// clusters) rather than UTF-16 units.
TEST_P(PreviewTest, Text)
{
    EXPECT_EQ(textItem(GetParam().text).preview(), GetParam().expected);
}

// Two limits are at work: 2000 characters of input are looked at and 400 characters of output are
// kept. 2000 newlines use up the input, so "hello" is not reached; 1999 CRLF pairs leave room for
// one more character, so only "a" of "abc" remains. The 450 emoji sequences take 8 units each,
// 3600 in all, and would come out short if units were counted.
INSTANTIATE_TEST_SUITE_P(
    ClipItem, PreviewTest,
    ::testing::Values(
        PreviewCase { "blankLines", QStringLiteral("  \n\t \n\u3000\r\n"), QString() },
        PreviewCase { "mixedBreaksAndTrim", QStringLiteral("a\r\n\r\n  b  \n\tc"), "a" + sep + "b" + sep + "c" },
        PreviewCase { "everyNewlineCharacter", QStringLiteral("a\u2028b\u0085c\u000Bd\u000Ce\u2029f\rg"),
                      QStringList { "a", "b", "c", "d", "e", "f", "g" }.join(sep) },
        PreviewCase { "unicodeSpacesTrimmed", QStringLiteral("\u3000 가나 \u00A0\u2003"), QStringLiteral("가나") },
        PreviewCase { "innerSpacesKept", QStringLiteral("  a  b  "), QStringLiteral("a  b") },
        PreviewCase { "longLineCutAt400", repeated("x", 3000), repeated("x", 400) },
        PreviewCase { "nothingAfter2000", repeated("\n", 2000) + "hello", QString() },
        PreviewCase { "crlfIsOneCharacter", repeated("\r\n", 1999) + "abc", QStringLiteral("a") },
        PreviewCase { "combiningMarkIsOneCharacter", repeated(QStringLiteral("e\u0301"), 500),
                      repeated(QStringLiteral("e\u0301"), 400) },
        PreviewCase { "emojiSequenceIsOneCharacter", repeated(QStringLiteral("👨‍👩‍👧"), 450),
                      repeated(QStringLiteral("👨‍👩‍👧"), 400) },
        PreviewCase { "separatorsCountThreeEach", QStringList(200, QStringLiteral("ab")).join("\n"), joinedAndCut() }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipItemTest, ImageAndFilesPreview)
{
    ClipItem image;
    image.kind = ClipItem::Kind::image;
    image.text = QStringLiteral("이미지 640×480");
    EXPECT_EQ(image.plainText(), std::nullopt);
    EXPECT_EQ(image.preview(), QStringLiteral("이미지 640×480"));
    // Recognition that found nothing leaves a present but empty text: there is still no plain
    // text, and the preview falls back to the label instead of going blank.
    image.imageText = QString();
    EXPECT_EQ(image.plainText(), std::nullopt);
    EXPECT_EQ(image.preview(), QStringLiteral("이미지 640×480"));
    image.imageText = QStringLiteral("영수증\n합계 12,000원");
    EXPECT_EQ(image.plainText(), image.imageText);
    EXPECT_EQ(image.preview(), "영수증" + sep + "합계 12,000원");

    ClipItem files;
    files.kind = ClipItem::Kind::files;
    files.text = QStringLiteral("보고서.pdf\nphoto.jpg");
    EXPECT_EQ(files.plainText(), files.text);
    EXPECT_EQ(files.preview(), "보고서.pdf" + sep + "photo.jpg");
}

TEST(ClipItemTest, SearchKeyOfImageIncludesRecognisedText)
{
    ClipItem image;
    image.kind = ClipItem::Kind::image;
    image.text = QStringLiteral("이미지 1024×768");
    // The newline between label and recognised text belongs to the key even when nothing was
    // recognised.
    EXPECT_EQ(image.searchKey(), SearchKey(image.text + "\n"));
    image.imageText = QStringLiteral("Invoice");
    EXPECT_EQ(image.searchKey(), SearchKey(QStringLiteral("이미지 1024×768\nInvoice")));
    ClipItem text = textItem(QStringLiteral("한국어"));
    // Recognised text counts for images only; on a text item it must not leak into the key.
    text.imageText = QStringLiteral("ignored");
    EXPECT_EQ(text.searchKey(), SearchKey(QStringLiteral("한국어")));
}

// Each field takes part in equality; strings compare by canonical equivalence.
TEST(ClipItemTest, Equality)
{
    ClipItem base = textItem(QStringLiteral("caf\u00E9"));
    base.date = 100;
    base.filePaths = { QStringLiteral("/tmp/a") };
    // Same word, but with é as a letter plus combining accent: five UTF-16 units against four.
    ClipItem decomposed = base;
    decomposed.text = QStringLiteral("cafe\u0301");
    EXPECT_EQ(base, decomposed);

    // One entry per field, each changing that field alone; a field added to the comparison needs
    // an entry here. The null strings given to imageFile and imageText must count as present, and
    // so differ from the absent values in the base.
    const std::vector<std::function<void(ClipItem&)>> changes {
        [](ClipItem& c) { c.id = QUuid::createUuid(); },
        [](ClipItem& c) { c.kind = ClipItem::Kind::files; },
        [](ClipItem& c) { c.text += "x"; },
        [](ClipItem& c) { c.hasRTF = true; },
        [](ClipItem& c) { c.imageFile = QString(); },
        [](ClipItem& c) { c.imageHash = QStringLiteral("ab"); },
        [](ClipItem& c) { c.filePaths.append(QStringLiteral("/tmp/b")); },
        [](ClipItem& c) { c.date += 1; },
        [](ClipItem& c) { c.pinned = true; },
        [](ClipItem& c) { c.sourceApp = QStringLiteral("메모"); },
        [](ClipItem& c) { c.imageText = QString(); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // Starts from a fresh copy each time, so a difference cannot come from an earlier change.
        ClipItem changed = base;
        changes[i](changed);
        EXPECT_FALSE(changed == base) << "field " << i;
    }
}

// An image read without finding text keeps an empty text, which must never turn into "not read
// yet" (the image would be read again at every start), nor compare equal to it, from either side
// of a comparison with std::optional.
TEST(OptionalStringTest, KeepsNoneApartFromEmpty)
{
    const OptionalString none;
    const OptionalString empty = QString(); // a null string given as a value is a present, empty text
    const OptionalString word = QStringLiteral("글자");
    EXPECT_FALSE(none.has_value());
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_FALSE(none == empty);
    EXPECT_FALSE(empty == word);

    const std::optional<QString> absent;
    const std::optional<QString> blank = QString();
    // Mixed comparisons are tried with the plain optional on either side, since each order may
    // resolve to a different operator.
    EXPECT_TRUE(none == absent);
    EXPECT_TRUE(absent == none);
    EXPECT_FALSE(absent == empty);
    EXPECT_TRUE(blank == empty);
    EXPECT_TRUE(absent != empty);
    // Converting in either direction must keep a present null string present and an absent one
    // absent.
    EXPECT_EQ(std::optional<QString>(empty), blank);
    EXPECT_EQ(std::optional<QString>(none), absent);
    EXPECT_EQ(OptionalString(blank), empty);
    EXPECT_EQ(word.value_or(QStringLiteral("x")), "글자");
    EXPECT_EQ(none.value_or(QStringLiteral("x")), "x");
}

TEST(ClipItemTest, KindRawValues)
{
    for (ClipItem::Kind kind : { ClipItem::Kind::text, ClipItem::Kind::image, ClipItem::Kind::files })
        EXPECT_EQ(ClipItem::kindFromRawValue(ClipItem::rawValue(kind)), kind);
    EXPECT_EQ(ClipItem::rawValue(ClipItem::Kind::image), QStringLiteral("image"));
    // Matching is exact: other capitals, a singular form, an empty string or a leading space give
    // no kind.
    for (const char* raw : { "Text", "IMAGE", "file", "", " text" })
        EXPECT_EQ(ClipItem::kindFromRawValue(QString::fromLatin1(raw)), std::nullopt) << raw;
}

using Period = ClipboardStore::Period;

TEST(PeriodTest, FromDaysAndOrder)
{
    // The order matters here: shortest first, with forever last although its day count is 0.
    EXPECT_EQ(Retention::allPeriods(),
              (QList<Period> { Period::week, Period::month, Period::quarter, Period::year, Period::forever }));
    // Only the exact day counts map to a period; nothing is rounded to a neighbour, so 31 does not
    // become a month.
    const QList<std::pair<qint64, std::optional<Period>>> cases {
        { 7, Period::week }, { 30, Period::month }, { 90, Period::quarter }, { 365, Period::year },
        { 0, Period::forever }, { 1, std::nullopt }, { 14, std::nullopt }, { 180, std::nullopt },
        { -1, std::nullopt }, { 31, std::nullopt },
    };
    for (const auto& [days, period] : cases)
        EXPECT_EQ(Retention::periodFromDays(days), period) << days;
}

// A date exactly on the boundary is no longer covered; one second later it is.
TEST(PeriodTest, CoversBoundary)
{
    const double now = 1'767'000'000.0;
    // Periods are fixed lengths in seconds: a week is 7 × 86,400 = 604,800 and a year 365 × 86,400
    // = 31,536,000. A month is 30 days, or 2,592,000, so the fractional age below lies half a
    // second inside it.
    EXPECT_FALSE(Retention::covers(Period::week, now - 604'800, now));
    EXPECT_TRUE(Retention::covers(Period::week, now - 604'799, now));
    EXPECT_FALSE(Retention::covers(Period::year, now - 31'536'000, now));
    EXPECT_TRUE(Retention::covers(Period::month, now - 2'591'999.5, now));
    EXPECT_TRUE(Retention::covers(Period::forever, 0, now));
}

} // namespace
