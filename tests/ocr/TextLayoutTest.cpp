// Layouts whose lines sit close together, read end to end: every line must come back as a line
// of its own, whatever its neighbours look like.

#include "platform/desktop/tesseract/TesseractTextRecognition.h"
#include "recognition/TextRegions.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

struct Line {
    QString text;
    int pixelSize;
    bool bold;
    int gapAbove; // blank pixels between this line's box and the one above
};

struct LayoutCase {
    const char* name;
    const char* fontFile;
    QColor ink, paper;
    std::vector<Line> lines;
};

// The lines drawn one below the other, each box (ascent to descent) the given gap below the one
// above; a negative gap lets descenders run into the next line's ascenders, as in a terminal.
QImage drawn(const LayoutCase& layout, const QString& family)
{
    int height = 24, width = 0;
    for (const Line& line : layout.lines) {
        QFont font(family);
        font.setPixelSize(line.pixelSize);
        font.setBold(line.bold);
        const QFontMetrics metrics(font);
        height += line.gapAbove + metrics.height();
        width = std::max(width, metrics.horizontalAdvance(line.text));
    }
    QImage image(width + 40, height + 12, QImage::Format_RGB32);
    image.fill(layout.paper);
    QPainter painter(&image);
    painter.setPen(layout.ink);
    int y = 12;
    for (const Line& line : layout.lines) {
        QFont font(family);
        font.setPixelSize(line.pixelSize);
        font.setBold(line.bold);
        painter.setFont(font);
        const QFontMetrics metrics(font);
        y += line.gapAbove;
        painter.drawText(20, y + metrics.ascent(), line.text);
        y += metrics.height();
    }
    painter.end();
    return image;
}

QImage grey(const QImage& image)
{
    return image.convertToFormat(QImage::Format_Grayscale8);
}

class ReadsLayout : public ::testing::TestWithParam<LayoutCase> {
protected:
    platform::TesseractTextRecognition engine;
};

TEST_P(ReadsLayout, LineByLine)
{
    const LayoutCase& layout = GetParam();
    const QStringList families = QFontDatabase::applicationFontFamilies(
        QFontDatabase::addApplicationFont(QString::fromUtf8(layout.fontFile)));
    ASSERT_FALSE(families.isEmpty()) << layout.fontFile << " is missing (fonts-noto-cjk)";
    const auto korean = std::find_if(families.begin(), families.end(),
                                     [](const QString& f) { return f.contains(QLatin1String("KR")); });
    const QImage image = drawn(layout, korean != families.end() ? *korean : families.front());

    // Each line is a piece of its own, one line high.
    const std::vector<TextRegions::Region> regions = TextRegions::find(grey(image));
    EXPECT_EQ(regions.size(), layout.lines.size());
    for (const TextRegions::Region& region : regions)
        EXPECT_FALSE(region.block) << "a block at y " << region.box.top();

    const auto result = engine.recognize(image);
    ASSERT_TRUE(std::holds_alternative<QStringList>(result)) << std::get<QString>(result).toStdString();
    const QStringList read = std::get<QStringList>(result);
    QStringList expected;
    for (const Line& line : layout.lines)
        expected.append(line.text);
    EXPECT_EQ(read.join(QStringLiteral(" | ")).toStdString(), expected.join(QStringLiteral(" | ")).toStdString());
}

constexpr const char* sans = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

INSTANTIATE_TEST_SUITE_P(Layouts, ReadsLayout,
                         ::testing::Values(
                             // A large bold title 4 pixels above its paragraph, whose lines are set 1.3 apart.
                             LayoutCase {
                                 "TitleCloseAboveParagraph",
                                 sans,
                                 QColor(20, 20, 20),
                                 Qt::white,
                                 { { QStringLiteral("Quarterly report"), 30, true, 0 },
                                   { QStringLiteral("Sales grew in every region this quarter."), 13, false, 4 },
                                   { QStringLiteral("The new office opens in spring."), 13, false, 0 },
                                   { QStringLiteral("Hiring continues as planned."), 13, false, 0 },
                                   { QStringLiteral("Travel costs fell by a tenth."), 13, false, 0 } } },
                             // Terminal output set without leading: descenders touch the ascenders below them.
                             LayoutCase { "TerminalLinesTouching",
                                          mono,
                                          QColor(220, 220, 220),
                                          QColor(24, 24, 24),
                                          { { QStringLiteral("$ git log --oneline"), 15, false, 0 },
                                            { QStringLiteral("9f2c3ab Fix the typing delay"), 15, false, -2 },
                                            { QStringLiteral("4d7e0gy Drop the legacy config"), 15, false, -2 },
                                            { QStringLiteral("b81kq2f Add the login page"), 15, false, -2 },
                                            { QStringLiteral("7aa90jl Bump the deploy script"), 15, false, -2 } } },
                             // A song over its artist, closely set, and a search result's title, address and snippet.
                             LayoutCase { "TwoLineItems",
                                          sans,
                                          QColor(30, 30, 30),
                                          QColor(248, 248, 248),
                                          { { QStringLiteral("봄날의 기억"), 17, true, 0 },
                                            { QStringLiteral("Yellow Days"), 12, false, -3 },
                                            { QStringLiteral("Weather forecast for Busan"), 18, false, 14 },
                                            { QStringLiteral("www.weather.example/busan"), 12, false, -1 },
                                            { QStringLiteral("Sunny with light winds today"), 13, false, -1 } } }),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// An editor's window as GTK draws it: a white label on a red bar, wider than its margin, and the
// first lines of the text touching the frame of the text view above and beside them.
TEST(ReadsWindow, TextOnABarAndTouchingAFrame)
{
    const QStringList families = QFontDatabase::applicationFontFamilies(
        QFontDatabase::addApplicationFont(QString::fromUtf8(sans)));
    ASSERT_FALSE(families.isEmpty()) << sans << " is missing (fonts-noto-cjk)";
    const auto korean = std::find_if(families.begin(), families.end(),
                                     [](const QString& f) { return f.contains(QLatin1String("KR")); });
    QFont font(korean != families.end() ? *korean : families.front());
    font.setPixelSize(14);
    QImage image(560, 150, QImage::Format_RGB32);
    image.fill(QColor(246, 245, 244));
    QPainter painter(&image);
    painter.setFont(font);
    painter.fillRect(6, 8, 548, 20, QColor(192, 28, 40));
    painter.setPen(Qt::white);
    painter.drawText(QRect(6, 8, 548, 20), Qt::AlignCenter, QStringLiteral("Warning: the file was changed on disk"));
    painter.fillRect(1, 36, 558, 112, Qt::white);
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(1, 36, 557, 112);
    painter.setPen(QColor(30, 30, 30));
    const QFontMetrics metrics(font);
    painter.drawText(3, 37 + metrics.ascent() - 1, QStringLiteral("주간 회의 메모"));
    painter.drawText(3, 37 + metrics.height() + metrics.ascent(), QStringLiteral("The release is planned for Friday"));
    painter.end();

    platform::TesseractTextRecognition engine;
    const auto result = engine.recognize(image);
    ASSERT_TRUE(std::holds_alternative<QStringList>(result)) << std::get<QString>(result).toStdString();
    EXPECT_EQ(std::get<QStringList>(result).join(QStringLiteral(" | ")).toStdString(),
              "Warning: the file was changed on disk | 주간 회의 메모 | The release is planned for Friday");
}

} // namespace
