#pragma once

#include <QImage>
#include <QRect>

#include <vector>

// Where the text is in a screenshot, found without Tesseract: the image is cut into lines and
// columns at the gaps between glyphs, so that each piece can be read on its own thread, scaled
// to the height Tesseract reads best and turned dark on light.
//
// Tesseract's own page analysis misses whole lines of Hangul (it takes the separate strokes of
// large syllables for pictures) and reads a screenshot on one thread only.
namespace TextRegions {

struct Region {
    QRect box;          // the glyphs of the piece, without margin
    int lineHeight = 0; // the height of one of its text lines, in pixels
    QImage image;       // where the box is when not in the image searched: a levelled copy of a
                        // turned part of it
    bool block = false; // several lines that could not be told apart here: their lines are
                        // found by the reader
};

// The pieces of text in an 8-bit grey image, in reading order: top to bottom, and within a row
// of columns left to right. Glyphs of either polarity count: a glyph is where neighbouring pixels
// differ strongly. Long rules, frames around labels, large areas of texture and shapes far taller
// than text are not text. A block of lines turned by up to 6° (a photographed page) is levelled.
std::vector<Region> find(const QImage& grey);

// The region, with a margin, as dark text on a light background, scaled so that its lines are
// `targetLineHeight` pixels high, on a white border. An 8-bit grey image.
QImage prepared(const QImage& grey, const Region& region, int targetLineHeight);

// Scales an 8-bit grey image by area averaging (down) or bilinear interpolation (up), on the
// calling thread (QImage::scaled hands large images to Qt's shared threads).
QImage scaled(const QImage& grey, int width, int height);

} // namespace TextRegions
