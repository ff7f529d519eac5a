#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// Encodes the PNG that the history stores for an image entry: 8 bits per channel, RGB or RGBA,
// no metadata chunks. The same pixels always give the same bytes, so equal images hash equally.
//
// Qt's own writer tries every row filter on every row and spends most of a 4K screenshot's
// capture on that; one fixed filter ("Up") with zlib's fastest level encodes the same
// screenshot about three times faster for a file some 20 % larger. Images deeper than 8 bits per channel go
// through Qt's writer so that their precision is kept. Pure; callable on any thread.
namespace PngEncoder {

// None when the image is null or compression fails.
std::optional<QByteArray> encode(const QImage& image);

// The SHA-256, in lower-case hexadecimal, of the pixels that encode() stores: the image's size
// and its rows as 8-bit R, G, B (and A where any pixel is not opaque), or as 16-bit RGBA
// for deeper images. It finds copies of one picture whatever form they came in, and decoding a
// stored PNG gives back the same hash, so it does not change with the way the file is compressed.
// The empty string for a null image.
QString pixelHash(const QImage& image);

} // namespace PngEncoder
