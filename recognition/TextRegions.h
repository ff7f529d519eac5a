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

// The height of a text line, ascenders to descenders, that pieces are scaled to for Tesseract:
// of 24, 32, 40 and 48 pixels, 32 read the most words, with the least noise, and is quick.
constexpr int readLineHeight = 32;
// Images of more pixels are searched at half the size.
constexpr qint64 largestArea = 16 * 1024 * 1024;

struct Region {
    QRect box;          // the glyphs of the piece, without margin
    int lineHeight = 0; // the height of one of its text lines, in pixels
    QImage image;       // where the box is when not in the image searched: a levelled copy of a
                        // turned part of it
    bool block = false; // several lines that could not be told apart here: their lines are
                        // found by the reader
};

// The image as its text is searched: eight-bit grey on white, so that transparent parts of a
// screenshot become white and dark text on a transparent background stays readable (colour gave
// Tesseract nothing more than grey); larger than a 5K screen, a photograph, whose text is large,
// at half the size, so that finding the text costs a fraction of the memory. A null image when
// there is no memory for it.
//
// Converted pixel by pixel rather than with QPainter or convertToFormat(): those hand large
// images to Qt's shared image-conversion threads, which would then be started from the calling
// worker and inherit its lowered priority for the whole program.
QImage searched(const QImage& image);

// The pieces of text in an 8-bit grey image, in reading order: top to bottom, and within a row
// of columns left to right. Glyphs of either polarity count: a glyph is where neighbouring pixels
// differ strongly. Long rules, frames around labels, large areas of texture and shapes far taller
// than text are not text. A block of lines turned by up to 6° (a photographed page) is levelled.
std::vector<Region> find(const QImage& grey);

// The region, with a margin, as dark text on a light background, scaled so that its lines are
// `targetLineHeight` pixels high, on a white border. An 8-bit grey image.
QImage prepared(const QImage& grey, const Region& region, int targetLineHeight);

// One line of a prepared block, as its reader found it (`line`, in the block's pixels): cut out
// with a margin onto the block's paper; a null image when it is too small to be a line.
QImage lineOfBlock(const QImage& block, const QRect& line);

// Scales an 8-bit grey image by area averaging (down) or bilinear interpolation (up), on the
// calling thread (QImage::scaled hands large images to Qt's shared threads).
QImage scaled(const QImage& grey, int width, int height);

} // namespace TextRegions
