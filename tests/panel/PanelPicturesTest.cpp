#include "panel/PanelImageProviders.h"
#include "panel/PanelSymbols.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QStringList symbolNames { "magnifyingglass", "pause.circle.fill", "clock", "pin.fill",
                                "text.alignleft", "doc.richtext", "doc.on.doc", "photo", "mark" };

int paintedPixels(const QImage& image, QColor* colour = nullptr)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 0) {
                ++count;
                if (colour && pixel.alpha() == 255)
                    *colour = pixel;
            }
        }
    }
    return count;
}

} // namespace

// Every symbol the views name must draw something in the asked colour, from the icon theme or,
// when the theme lacks it, from the program's own drawing: a blank box in a row is a fault.
TEST(PanelSymbolsTest, EverySymbolDrawsInItsColour)
{
    const QColor orange(255, 149, 0);
    for (const QString& name : symbolNames) {
        for (const QImage& image : { PanelSymbols::render(name, 15, orange), PanelSymbols::drawn(name, 15, orange) }) {
            ASSERT_FALSE(image.isNull()) << name.toStdString();
            EXPECT_EQ(image.size(), QSize(15, 15)) << name.toStdString();
            QColor solid;
            EXPECT_GT(paintedPixels(image, &solid), 8) << name.toStdString();
            if (solid.isValid()) {
                EXPECT_EQ(solid.red(), 255) << name.toStdString();
                EXPECT_EQ(solid.green(), 149) << name.toStdString();
            }
        }
    }
    EXPECT_TRUE(PanelSymbols::render("no.such.symbol", 15, orange).isNull());
    EXPECT_FALSE(PanelSymbols::themeNames("pin.fill").isEmpty());
}

class ThumbnailTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QImage& image)
    {
        const QString path = dir.path() + u'/' + name;
        image.save(path, "PNG");
        return path;
    }
    static QImage picture(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return image;
    }
    QTemporaryDir dir;
    ThumbnailCache cache;
};

TEST_F(ThumbnailTest, LongestSideAtMost96AndNeverEnlarged)
{
    const auto wide = cache.thumbnail(write("wide.png", picture(1000, 500)));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->size(), QSize(96, 48));
    const auto tall = cache.thumbnail(write("tall.png", picture(300, 1200)));
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->size(), QSize(24, 96));
    const auto small = cache.thumbnail(write("small.png", picture(20, 10)));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(20, 10));
}

// A file that cannot be read yet must not be remembered as broken: once it is there, the next
// drawing shows it.
TEST_F(ThumbnailTest, UnreadableFileIsRetriedLater)
{
    const QString path = dir.path() + QStringLiteral("/later.png");
    EXPECT_FALSE(cache.thumbnail(path));
    testsupport::writeFile(path, "garbage");
    EXPECT_FALSE(cache.thumbnail(path));
    EXPECT_FALSE(cache.contains(path));
    write("later.png", picture(200, 200));
    const auto image = cache.thumbnail(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(96, 96));
    EXPECT_TRUE(cache.contains(path));
}

// A FIFO or /dev/zero in place of an image file: the thumbnail loader answers at once instead of
// waiting for a writer or reading without end.
TEST_F(ThumbnailTest, FifoAndDeviceAreNoThumbnail)
{
    const QString fifo = dir.path() + QStringLiteral("/fifo.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.path() + QStringLiteral("/zero.png");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    EXPECT_FALSE(cache.thumbnail(fifo));
    EXPECT_FALSE(cache.thumbnail(zero));
}

// The provider serves only plain file names of its images folder.
TEST_F(ThumbnailTest, ProviderRefusesPathsOutsideImagesFolder)
{
    QDir(dir.path()).mkdir("images");
    write("images/A.png", picture(50, 50));
    write("outside.png", picture(50, 50));
    ThumbnailImageProvider provider(dir.path() + QStringLiteral("/images"));
    QSize size;
    const QImage tile = provider.requestImage("A.png", &size, QSize(34, 34));
    EXPECT_EQ(tile.size(), QSize(34, 34));
    EXPECT_EQ(size, QSize(34, 34));
    // Rounded corners: the very corner pixel is see-through, the middle is not.
    EXPECT_LT(tile.pixelColor(0, 0).alpha(), 255);
    EXPECT_EQ(tile.pixelColor(17, 17).alpha(), 255);
    EXPECT_TRUE(provider.requestImage("../outside.png", &size, QSize(34, 34)).isNull());
    EXPECT_TRUE(provider.requestImage("..%2Foutside.png", &size, QSize(34, 34)).isNull());
    EXPECT_EQ(ThumbnailImageProvider::sourceFor("A B.png"), "image://thumbnail/A%20B.png");
}
