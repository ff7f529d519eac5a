/*
 * Turns an image into the bytes of a PNG and, separately, into a hash of its pixels. For up to 32
 * bits per pixel, encode() filters one row at a time against the row above, feeds it to a single
 * zlib stream and wraps the result in three chunks; deeper images go to Qt's writer. pixelHash()
 * shares the row conversion with encode() but skips filtering and compression, so its result
 * depends on the picture alone. Nothing is kept between calls.
 */
#include "store/PngEncoder.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageWriter>

#include <zlib.h>

#include <cstring>

namespace PngEncoder {

namespace {

constexpr int compressionLevel = 1;
constexpr uchar filterUp = 2;

// PNG integers are big-endian, so the bytes are shifted out by hand whatever the machine's order:
// 1920 (0x780) becomes 00 00 07 80.
void append32(QByteArray& out, quint32 value)
{
    const char bytes[4] = { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
    out.append(bytes, 4);
}

// A chunk is length, type, data, checksum. The length counts the data alone, while the CRC covers
// type and data, which is why the start is noted after the length has been written.
void appendChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    append32(out, quint32(data.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    append32(out, quint32(crc32(0, reinterpret_cast<const Bytef*>(out.constData() + start), uInt(out.size() - start))));
}

std::optional<QByteArray> encodeWithQt(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return std::nullopt;
    return png;
}

// One row of an 8-bit image converted to ARGB32 or RGB32, as R, G, B (and A) bytes.
void channelBytes(const QImage& image, int y, bool alpha, uchar* row)
{
    // The row buffer must hold three bytes per pixel, or four with alpha; nothing here checks it.
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (qsizetype x = 0; x < image.width(); ++x) {
        const QRgb pixel = pixels[x];
        *row++ = uchar(qRed(pixel));
        *row++ = uchar(qGreen(pixel));
        *row++ = uchar(qBlue(pixel));
        if (alpha)
            *row++ = uchar(qAlpha(pixel));
    }
}

} // namespace

QString pixelHash(const QImage& source)
{
    if (source.isNull())
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const bool deep = source.depth() > 32;
    // One common layout first, so that equal pixels hash equally whichever format the image
    // arrived in.
    QImage image = source.convertToFormat(deep ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
    // An alpha channel that is opaque throughout is no part of the picture: the same screenshot
    // comes as RGB from one program and as RGBA from another.
    bool alpha = deep || image.hasAlphaChannel();
    // One pixel that is not fully opaque settles it, and both loops stop there. Deep images skip
    // the scan and are always hashed with alpha.
    if (!deep && alpha) {
        alpha = false;
        for (int y = 0; y < image.height() && !alpha; ++y) {
            const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width() && !alpha; ++x)
                alpha = qAlpha(pixels[x]) != 255;
        }
    }
    // Size and layout go in ahead of the pixels, as in "pixels 1920x1080 8 rgb". Without them a
    // 2x3 and a 3x2 image with the same run of bytes would share a hash. Changing this text
    // changes every hash and breaks the match with those computed before.
    hash.addData(QStringLiteral("pixels %1x%2 %3 %4\n")
                     .arg(image.width())
                     .arg(image.height())
                     .arg(deep ? 16 : 8)
                     .arg(alpha ? QStringLiteral("rgba") : QStringLiteral("rgb"))
                     .toLatin1());
    if (deep) {
        // R, G, B, A in 16 bits each, in a fixed byte order.
        QByteArray row(qsizetype(image.width()) * 8, '\0');
        for (int y = 0; y < image.height(); ++y) {
            const auto* pixels = reinterpret_cast<const QRgba64*>(image.constScanLine(y));
            auto* out = reinterpret_cast<uchar*>(row.data());
            for (int x = 0; x < image.width(); ++x)
                for (const quint16 channel :
                     { pixels[x].red(), pixels[x].green(), pixels[x].blue(), pixels[x].alpha() }) {
                    *out++ = uchar(channel >> 8);
                    *out++ = uchar(channel);
                }
            hash.addData(row);
        }
    } else {
        // Sized to exactly what channelBytes() writes, since the whole buffer is hashed: 100
        // opaque pixels give 300 bytes.
        QByteArray row(qsizetype(image.width()) * (alpha ? 4 : 3), '\0');
        for (int y = 0; y < image.height(); ++y) {
            channelBytes(image, y, alpha, reinterpret_cast<uchar*>(row.data()));
            hash.addData(row);
        }
    }
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<QByteArray> encode(const QImage& source)
{
    if (source.isNull())
        return std::nullopt;
    if (source.depth() > 32)
        return encodeWithQt(source);

    // Decided by the format, not by the pixels: an opaque RGBA image is stored with its alpha
    // bytes, though pixelHash() treats it like its RGB twin. Their PNG bytes differ while their
    // pixel hashes agree.
    const bool alpha = source.hasAlphaChannel();
    const QImage image = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int channels = alpha ? 4 : 3;
    const qsizetype width = image.width();
    const qsizetype rowBytes = width * channels;

    z_stream stream {};
    if (deflateInit(&stream, compressionLevel) != Z_OK)
        return std::nullopt;
    QByteArray idat;
    // Room for the worst case of all filtered rows, each one byte longer than its pixels for the
    // filter type, so the loop needs no second output buffer.
    idat.resize(qsizetype(deflateBound(&stream, uLong((rowBytes + 1) * image.height()))));
    stream.next_out = reinterpret_cast<Bytef*>(idat.data());
    stream.avail_out = uInt(idat.size());

    // Starts as zeros because PNG defines the row above the first one as zero; the first row is
    // thus stored unchanged.
    QByteArray previous(rowBytes, '\0');
    QByteArray current(rowBytes, '\0');
    QByteArray filtered(rowBytes + 1, '\0');
    bool ok = true;
    for (int y = 0; y < image.height() && ok; ++y) {
        channelBytes(image, y, alpha, reinterpret_cast<uchar*>(current.data()));
        const auto* cur = reinterpret_cast<const uchar*>(current.constData());
        const auto* up = reinterpret_cast<const uchar*>(previous.constData());
        auto* out = reinterpret_cast<uchar*>(filtered.data());
        // Each row starts with its filter type, then the differences to the row above, modulo 256:
        // 3 below 5 is stored as 254, and the decoder gets 3 back from 254 + 5.
        out[0] = filterUp;
        for (qsizetype i = 0; i < rowBytes; ++i)
            out[i + 1] = uchar(cur[i] - up[i]);
        // The row just read becomes the one above for the next turn, without copying; the older
        // buffer is overwritten then. The pointers are fetched anew in each turn because of this.
        std::swap(previous, current);

        stream.next_in = reinterpret_cast<Bytef*>(filtered.data());
        stream.avail_in = uInt(filtered.size());
        // The last row alone closes the stream. The earlier ones let zlib hold input back, so
        // repeats are found across rows.
        const int result = deflate(&stream, y + 1 == image.height() ? Z_FINISH : Z_NO_FLUSH);
        ok = result == Z_OK || result == Z_STREAM_END;
    }
    // Without rows the loop never finishes a stream, so there is nothing valid to store.
    if (image.height() == 0)
        ok = false;
    const qsizetype compressed = qsizetype(stream.total_out);
    // Comes before the failure check so that zlib's state is freed on both paths.
    deflateEnd(&stream);
    if (!ok)
        return std::nullopt;
    idat.truncate(compressed);

    QByteArray header;
    append32(header, quint32(image.width()));
    append32(header, quint32(image.height()));
    header.append(char(8));                  // bits per channel
    header.append(char(alpha ? 6 : 2));      // RGBA or RGB
    header.append(char(0));                  // deflate
    header.append(char(0));                  // adaptive filtering, one filter type per row
    header.append(char(0));                  // not interlaced

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The rest takes 57 bytes: 8 of signature, 25 for IHDR, and 12 each around the IDAT data and
    // for IEND. So 64 spares a reallocation.
    png.reserve(idat.size() + 64);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", idat);
    appendChunk(png, "IEND", QByteArray());
    return png;
}

} // namespace PngEncoder
