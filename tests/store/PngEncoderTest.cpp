#include "store/PngEncoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>

#include <gtest/gtest.h>

namespace {

QImage sample(QImage::Format format, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 37) % 256, (y * 53) % 256, (x * y) % 256, format == QImage::Format_RGB32 ? 255 : (x + y) % 256));
    return image.convertToFormat(format);
}

// Whatever the source format, decoding the stored PNG gives back exactly the same pixels, and
// the same pixels always give the same bytes (the hash that finds duplicates depends on it).
TEST(PngEncoderTest, LosslessAndDeterministic)
{
    const QList<std::pair<QImage::Format, QSize>> cases {
        { QImage::Format_RGB32, { 64, 48 } },
        { QImage::Format_ARGB32, { 33, 17 } },
        { QImage::Format_ARGB32_Premultiplied, { 20, 20 } },
        { QImage::Format_RGB888, { 1, 1 } },
        { QImage::Format_Grayscale8, { 40, 3 } },
        { QImage::Format_Indexed8, { 9, 70 } },
        { QImage::Format_RGBA64, { 12, 12 } },
    };
    for (const auto& [format, size] : cases) {
        const QImage image = sample(format, size.width(), size.height());
        const std::optional<QByteArray> png = PngEncoder::encode(image);
        ASSERT_TRUE(png) << format;
        EXPECT_EQ(PngEncoder::encode(image), png) << format;
        const QImage decoded = QImage::fromData(*png, "png");
        ASSERT_FALSE(decoded.isNull()) << format;
        const QImage::Format compare = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        EXPECT_EQ(decoded.convertToFormat(compare), image.convertToFormat(compare)) << format;
        EXPECT_EQ(PngEncoder::pixelHash(decoded), PngEncoder::pixelHash(image)) << format;
    }
    EXPECT_EQ(PngEncoder::encode(QImage()), std::nullopt);
}

// The hash that finds copies of a picture is of its pixels, not of any file's bytes: a PNG of
// other bytes (Qt's own writer, another compression) or another format gives the same hash, an
// alpha channel that is opaque throughout counts for nothing, and a change of one pixel or of the
// size gives another.
TEST(PngEncoderTest, PixelHashIsOfThePixelsAlone)
{
    const QImage translucent = sample(QImage::Format_ARGB32, 30, 20);
    const QImage opaque = sample(QImage::Format_RGB32, 30, 20);
    for (const auto& [format, image] : { std::pair { "png", translucent }, std::pair { "bmp", opaque },
                                         std::pair { "tiff", opaque }, std::pair { "png", opaque } }) {
        const QString hash = PngEncoder::pixelHash(image);
        EXPECT_EQ(hash.size(), 64);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setCompression(9);
        ASSERT_TRUE(writer.write(image)) << format;
        ASSERT_NE(bytes, PngEncoder::encode(image)) << format;
        EXPECT_EQ(PngEncoder::pixelHash(QImage::fromData(bytes, format)), hash) << format;
    }
    QImage changed = translucent;
    changed.setPixel(3, 4, qRgba(1, 2, 3, 4));
    EXPECT_NE(PngEncoder::pixelHash(changed), PngEncoder::pixelHash(translucent));
    EXPECT_NE(PngEncoder::pixelHash(opaque.copy(0, 0, 20, 30)), PngEncoder::pixelHash(opaque.copy(0, 0, 30, 20)));
    EXPECT_EQ(PngEncoder::pixelHash(opaque), PngEncoder::pixelHash(opaque.convertToFormat(QImage::Format_ARGB32)));
    EXPECT_EQ(PngEncoder::pixelHash(QImage()), QString());
}

} // namespace
