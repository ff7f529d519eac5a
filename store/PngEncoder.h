#pragma once

#include <QByteArray>
#include <QImage>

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

} // namespace PngEncoder
