#include "recognition/TextRegions.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QTransform>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr const char* sansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

QFont sans(int pixelSize)
{
    static const QStringList families = QFontDatabase::applicationFontFamilies(
        QFontDatabase::addApplicationFont(QString::fromUtf8(sansFile)));
    QFont font(families.isEmpty() ? QStringLiteral("DejaVu Sans") : families.front());
    font.setPixelSize(pixelSize);
    return font;
}

// A drawing and where its lines of text are: the boxes their glyphs were drawn in.
struct Drawing {
    QImage image;
    std::vector<QRect> lines;
};

// Writes a line at (x, baseline) and notes the box of its glyphs.
void write(QPainter& painter, Drawing& drawing, int x, int baseline, const QString& text)
{
    const QRect box = QFontMetrics(painter.font()).tightBoundingRect(text).translated(x, baseline);
    painter.drawText(x, baseline, text);
    drawing.lines.push_back(box);
}

Drawing paper(int width, int height, QColor colour)
{
    Drawing drawing { QImage(width, height, QImage::Format_Grayscale8), {} };
    drawing.image.fill(colour);
    return drawing;
}

Drawing threeLines(QColor ink, QColor background)
{
    Drawing d = paper(520, 140, background);
    QPainter painter(&d.image);
    painter.setPen(ink);
    painter.setFont(sans(16));
    write(painter, d, 20, 36, QStringLiteral("Meeting notes for Monday"));
    write(painter, d, 20, 72, QStringLiteral("Bring the quarterly figures"));
    write(painter, d, 20, 108, QStringLiteral("Lunch is at noon"));
    return d;
}

struct RegionsCase {
    const char* name;
    std::function<Drawing()> draw;
};

void PrintTo(const RegionsCase& c, std::ostream* out)
{
    *out << c.name;
}

class TextRegionsFind : public ::testing::TestWithParam<RegionsCase> { };

std::string shown(const std::vector<TextRegions::Region>& regions)
{
    std::string out;
    for (const TextRegions::Region& r : regions)
        out += QStringLiteral("[%1,%2 %3x%4 line %5%6] ")
                   .arg(r.box.x())
                   .arg(r.box.y())
                   .arg(r.box.width())
                   .arg(r.box.height())
                   .arg(r.lineHeight)
                   .arg(r.block ? QStringLiteral(" block") : QString())
                   .toStdString();
    return out;
}

// Each line drawn is one region, in reading order, around its glyphs (give or take the
// anti-aliased edge), one line high; nothing else is a region.
TEST_P(TextRegionsFind, OneRegionPerLineInReadingOrder)
{
    const Drawing drawing = GetParam().draw();
    const std::vector<TextRegions::Region> regions = TextRegions::find(drawing.image);
    ASSERT_EQ(regions.size(), drawing.lines.size()) << shown(regions);
    for (size_t i = 0; i < regions.size(); ++i) {
        SCOPED_TRACE(i);
        const QRect expected = drawing.lines[i];
        EXPECT_TRUE(regions[i].box.adjusted(-3, -3, 3, 3).contains(expected)) << shown(regions);
        EXPECT_TRUE(expected.adjusted(-3, -3, 3, 3).contains(regions[i].box)) << shown(regions);
        EXPECT_FALSE(regions[i].block);
        EXPECT_TRUE(regions[i].image.isNull());
        EXPECT_GE(regions[i].lineHeight, expected.height() - 3);
        EXPECT_LE(regions[i].lineHeight, expected.height() + 3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, TextRegionsFind,
    ::testing::Values(
        RegionsCase { "DarkOnLight", [] { return threeLines(QColor(20, 20, 20), Qt::white); } },
        RegionsCase { "LightOnDark", [] { return threeLines(QColor(230, 230, 230), QColor(30, 30, 40)); } },
        RegionsCase { "FaintGreyOnGrey", [] { return threeLines(QColor(90, 90, 90), QColor(200, 200, 200)); } },
        // A label and its value far apart on one row: two pieces, left first.
        RegionsCase { "LabelAndValueApart",
                      [] {
                          Drawing d = paper(640, 60, Qt::white);
                          QPainter painter(&d.image);
                          painter.setPen(Qt::black);
                          painter.setFont(sans(15));
                          write(painter, d, 16, 36, QStringLiteral("Download folder"));
                          write(painter, d, 460, 36, QStringLiteral("Documents"));
                          return d;
                      } },
        // A rule between two lines and a frame around the page are no text.
        RegionsCase { "RuleAndFrameAreNotText",
                      [] {
                          Drawing d = paper(520, 130, Qt::white);
                          QPainter painter(&d.image);
                          painter.setPen(QColor(120, 120, 120));
                          painter.drawRect(4, 4, 511, 121);
                          painter.drawLine(20, 64, 500, 64);
                          painter.setPen(Qt::black);
                          painter.setFont(sans(16));
                          write(painter, d, 24, 44, QStringLiteral("Settings"));
                          write(painter, d, 24, 100, QStringLiteral("Keep images for thirty days"));
                          return d;
                      } },
        // Shapes: a filled square, a tall bar and a soft gradient, without a line of text.
        RegionsCase { "ShapesWithoutText",
                      [] {
                          Drawing d = paper(600, 400, Qt::white);
                          QPainter painter(&d.image);
                          QLinearGradient sky(0, 0, 600, 0);
                          sky.setColorAt(0, QColor(200, 200, 200));
                          sky.setColorAt(1, QColor(240, 240, 240));
                          painter.fillRect(d.image.rect(), sky);
                          painter.fillRect(40, 40, 120, 120, QColor(40, 40, 40));
                          painter.fillRect(300, 10, 24, 380, QColor(60, 60, 60));
                          return d;
                      } },
        RegionsCase { "Blank", [] { return paper(300, 200, QColor(250, 250, 250)); } }),
    [](const ::testing::TestParamInfo<RegionsCase>& info) { return std::string(info.param.name); });

// A paragraph photographed at a slant: its lines are levelled into an image of their own and
// still found one by one.
TEST(TextRegionsFindTilted, LevelsAParagraph)
{
    QImage page(700, 420, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setTransform(QTransform().translate(350, 210).rotate(4).translate(-300, -150));
        painter.setPen(Qt::black);
        painter.setFont(sans(22));
        const QStringList lines { QStringLiteral("The delivery arrives on Tuesday"),
                                  QStringLiteral("between nine and eleven o'clock."),
                                  QStringLiteral("Please leave the parcel with"),
                                  QStringLiteral("the neighbour on the left side.") };
        for (int i = 0; i < lines.size(); ++i)
            painter.drawText(0, 40 + 56 * i, lines[i]);
    }
    const std::vector<TextRegions::Region> regions = TextRegions::find(page);
    ASSERT_EQ(regions.size(), 4u) << shown(regions);
    for (const TextRegions::Region& region : regions) {
        ASSERT_FALSE(region.image.isNull()) << shown(regions);
        EXPECT_TRUE(region.image.rect().contains(region.box)) << shown(regions);
        EXPECT_LT(region.box.height(), 40) << shown(regions);
    }
    for (size_t i = 1; i < regions.size(); ++i)
        EXPECT_GT(regions[i].box.top(), regions[i - 1].box.bottom()) << shown(regions);
}

TEST(TextRegionsFind, OnlyEightBitGrey)
{
    const Drawing drawing = threeLines(Qt::black, Qt::white);
    EXPECT_TRUE(TextRegions::find(drawing.image.convertToFormat(QImage::Format_RGB32)).empty());
    EXPECT_TRUE(TextRegions::find(QImage()).empty());
}

// The image searched is grey on white: transparency is paper, colour its grey.
TEST(TextRegionsSearched, GreyOnWhite)
{
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(1, 0, qRgba(0, 0, 0, 255));
    image.setPixel(2, 0, qRgba(255, 0, 0, 255));
    image.setPixel(3, 0, qRgba(0, 0, 0, 128));
    for (const QImage& input : { image, image.convertToFormat(QImage::Format_ARGB32_Premultiplied) }) {
        const QImage grey = TextRegions::searched(input);
        ASSERT_EQ(grey.format(), QImage::Format_Grayscale8);
        ASSERT_EQ(grey.size(), QSize(4, 1));
        const uchar* row = grey.constScanLine(0);
        EXPECT_EQ(row[0], 255);
        EXPECT_EQ(row[1], 0);
        EXPECT_EQ(row[2], qGray(255, 0, 0));
        EXPECT_NEAR(row[3], 127, 1);
    }
}

// Larger than a 5K screen, the image is searched at half its size.
TEST(TextRegionsSearched, HalvesOnlyVeryLargeImages)
{
    QImage large(4100, 4100, QImage::Format_RGB32);
    large.fill(Qt::white);
    EXPECT_EQ(TextRegions::searched(large).size(), QSize(2050, 2050));
    QImage screen(5120, 2880, QImage::Format_RGB32);
    screen.fill(Qt::white);
    EXPECT_EQ(TextRegions::searched(screen).size(), QSize(5120, 2880));
}

// A piece goes to the reader dark on light, at the line height it reads best, on a border of
// its paper.
TEST(TextRegionsPrepared, DarkOnLightAtTheReadingHeight)
{
    for (const bool lightOnDark : { false, true }) {
        SCOPED_TRACE(lightOnDark);
        const Drawing drawing = lightOnDark ? threeLines(QColor(230, 230, 230), QColor(30, 30, 40))
                                            : threeLines(QColor(20, 20, 20), Qt::white);
        const std::vector<TextRegions::Region> regions = TextRegions::find(drawing.image);
        ASSERT_FALSE(regions.empty());
        const TextRegions::Region& region = regions.front();
        const QImage piece = TextRegions::prepared(drawing.image, region, TextRegions::readLineHeight);
        ASSERT_EQ(piece.format(), QImage::Format_Grayscale8);
        const double factor = double(TextRegions::readLineHeight) / region.lineHeight;
        EXPECT_NEAR(piece.width(), region.box.width() * factor, region.box.width() * factor * 0.25 + 30);
        EXPECT_NEAR(piece.height(), region.box.height() * factor, region.box.height() * factor * 0.5 + 30);
        int darkest = 255;
        for (int y = 0; y < piece.height(); ++y)
            for (int x = 0; x < piece.width(); ++x)
                darkest = std::min<int>(darkest, piece.constScanLine(y)[x]);
        EXPECT_GT(piece.constScanLine(0)[0], 200);
        EXPECT_LT(darkest, 80);
    }
}

// A line of a block as its reader found it, cut out with a margin; too small to be a line, none.
TEST(TextRegionsLineOfBlock, CutWithAMargin)
{
    QImage block(200, 100, QImage::Format_Grayscale8);
    block.fill(240);
    block.setPixel(50, 30, 0);
    const QImage piece = TextRegions::lineOfBlock(block, QRect(40, 20, 100, 20));
    ASSERT_EQ(piece.size(), QSize(100 + 8 + 20, 20 + 8 + 20));
    EXPECT_EQ(piece.constScanLine(0)[0], 240);
    EXPECT_EQ(piece.constScanLine(30 - 20 + 4 + 10)[50 - 40 + 4 + 10], 0);
    // A line of two pixels is still one with its margin; at the image's edge it is cut short.
    EXPECT_FALSE(TextRegions::lineOfBlock(block, QRect(40, 20, 100, 2)).isNull());
    EXPECT_TRUE(TextRegions::lineOfBlock(block, QRect(197, 20, 1, 1)).isNull());
}

} // namespace
