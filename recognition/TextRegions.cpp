#include "TextRegions.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numeric>

namespace TextRegions {

namespace {

// Neighbouring pixels that differ by more than this are the edge of a glyph. Anti-aliased
// strokes of 10-pixel text still differ by 60 and more from their background; JPEG ringing and
// gradients stay below 30.
constexpr int edgeContrast = 44;
// Taller shapes are panels, pictures and borders: text of 80 pixels has glyphs of about 100.
constexpr int tallestGlyph = 160;
// A piece whose box is mostly ink is a filled shape (a dot, a bar, a picture), not text.
constexpr double mostInk = 0.5;
// Shorter lines are specks, dotted rules or text too small to read.
constexpr int lowestLine = 6;
// A block of lines is read when its shapes are at least this tall: dust is smaller.
constexpr int smallestBlockGlyph = 8;

struct Box {
    int left, top, right, bottom; // inclusive
    int pixels;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool contains(const Box& other) const
    {
        return other.left > left && other.right < right && other.top > top && other.bottom < bottom;
    }
};

// Pixels whose 3×3 neighbourhood spans more than the edge contrast: the outlines of glyphs, of
// either polarity, and of every other shape.
std::vector<uchar> edgeMask(const QImage& grey)
{
    const int w = grey.width(), h = grey.height();
    std::vector<uchar> mask(size_t(w) * h, 0);
    // The horizontal extremes of three rows at a time: the one above, this one and the one below.
    std::vector<uchar> rowMax(size_t(w) * 3), rowMin(size_t(w) * 3);
    const auto extremes = [&](int y) {
        const uchar* in = grey.constScanLine(y);
        uchar* mx = &rowMax[size_t(y % 3) * w];
        uchar* mn = &rowMin[size_t(y % 3) * w];
        for (int x = 0; x < w; ++x) {
            const uchar a = in[std::max(0, x - 1)], b = in[x], c = in[std::min(w - 1, x + 1)];
            mx[x] = std::max({ a, b, c });
            mn[x] = std::min({ a, b, c });
        }
    };
    extremes(0);
    if (h > 1)
        extremes(1);
    for (int y = 0; y < h; ++y) {
        if (y + 1 < h && y >= 1)
            extremes(y + 1);
        const size_t up = size_t(std::max(0, y - 1) % 3) * w, here = size_t(y % 3) * w,
                     down = size_t(std::min(h - 1, y + 1) % 3) * w;
        uchar* out = &mask[size_t(y) * w];
        for (int x = 0; x < w; ++x) {
            const int high = std::max({ rowMax[up + x], rowMax[here + x], rowMax[down + x] });
            const int low = std::min({ rowMin[up + x], rowMin[here + x], rowMin[down + x] });
            out[x] = high - low > edgeContrast ? 1 : 0;
        }
    }
    return mask;
}

// Connected shapes of the mask (8-neighbourhood), found run by run with a union-find.
std::vector<Box> components(const std::vector<uchar>& mask, int w, int h)
{
    struct Run {
        int x0, x1, label;
    };
    std::vector<int> parent;
    const auto find = [&](int a) {
        while (parent[a] != a)
            a = parent[a] = parent[parent[a]];
        return a;
    };
    std::vector<std::vector<Run>> rows(h);
    for (int y = 0; y < h; ++y) {
        const uchar* m = &mask[size_t(y) * w];
        std::vector<Run>& runs = rows[y];
        for (int x = 0; x < w;) {
            if (!m[x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < w && m[x])
                ++x;
            const int label = int(parent.size());
            parent.push_back(label);
            runs.push_back({ start, x - 1, label });
        }
        if (y == 0)
            continue;
        // Runs of the row above that touch this one, diagonals included.
        const std::vector<Run>& above = rows[y - 1];
        size_t j = 0;
        for (const Run& run : runs) {
            while (j < above.size() && above[j].x1 < run.x0 - 1)
                ++j;
            for (size_t k = j; k < above.size() && above[k].x0 <= run.x1 + 1; ++k) {
                const int a = find(run.label), b = find(above[k].label);
                if (a != b)
                    parent[std::max(a, b)] = std::min(a, b);
            }
        }
    }
    std::vector<int> index(parent.size(), -1);
    std::vector<Box> boxes;
    for (int y = 0; y < h; ++y) {
        for (const Run& run : rows[y]) {
            const int root = find(run.label);
            if (index[root] < 0) {
                index[root] = int(boxes.size());
                boxes.push_back({ run.x0, y, run.x1, y, 0 });
            }
            Box& b = boxes[index[root]];
            b.left = std::min(b.left, run.x0);
            b.right = std::max(b.right, run.x1);
            b.bottom = y;
            b.pixels += run.x1 - run.x0 + 1;
        }
    }
    return boxes;
}

bool isRule(const Box& b)
{
    return (b.width() > 20 * b.height() && b.width() > 60) || (b.height() > 20 * b.width() && b.height() > 60);
}

// Shapes that may be glyphs: not specks, rules, panels or the frames drawn around labels.
// Whether the shape's outline runs along most of its box's top and bottom edges, as a drawn
// rectangle's does, rounded corners and all (a glyph touches them only briefly).
bool isRectangular(const Box& b, const std::vector<uchar>& mask, int w)
{
    int on = 0;
    for (const int y : { b.top, b.bottom }) {
        const uchar* row = &mask[size_t(y) * w];
        for (int x = b.left; x <= b.right; ++x)
            on += row[x];
    }
    return on * 100 >= 2 * b.width() * 55;
}

// Straight edges at least this long are rules, frames and panel borders, never a glyph's stroke.
constexpr int longestStroke = 100;

// The shapes that touch a rule, a frame or a panel's border (a text view's frame right above its
// first line, a bar's edge): its long straight runs taken out of the mask within its box, the rest
// is labelled again. Shapes found before, inside the box without touching it, are not
// found twice.
std::vector<Box> freedFromEdges(const std::vector<Box>& boxes, const std::vector<uchar>& mask, int w)
{
    std::vector<Box> freed;
    std::vector<std::array<int, 4>> known;
    for (const Box& b : boxes)
        known.push_back({ b.left, b.top, b.right, b.bottom });
    std::sort(known.begin(), known.end());
    std::vector<uchar> part;
    for (const Box& b : boxes) {
        const bool panel = b.width() >= longestStroke && b.height() >= longestStroke;
        if (!(panel || b.height() > tallestGlyph || isRule(b)) || std::max(b.width(), b.height()) < longestStroke)
            continue;
        const int bw = b.width(), bh = b.height();
        part.assign(size_t(bw) * bh, 0);
        for (int y = 0; y < bh; ++y)
            std::copy_n(&mask[size_t(b.top + y) * w + b.left], bw, &part[size_t(y) * bw]);
        const auto erase = [&](int count, int length, auto at) {
            for (int line = 0; line < count; ++line) {
                for (int i = 0; i < length;) {
                    if (!*at(line, i)) {
                        ++i;
                        continue;
                    }
                    const int start = i;
                    while (i < length && *at(line, i))
                        ++i;
                    if (i - start >= longestStroke)
                        for (int k = start; k < i; ++k)
                            *at(line, k) = 2; // kept apart from the glyphs, taken out below
                }
            }
        };
        erase(bh, bw, [&](int y, int x) { return &part[size_t(y) * bw + x]; });
        erase(bw, bh, [&](int x, int y) { return &part[size_t(y) * bw + x]; });
        for (uchar& m : part)
            m = m == 1 ? 1 : 0;
        for (Box inner : components(part, bw, bh)) {
            inner.left += b.left;
            inner.right += b.left;
            inner.top += b.top;
            inner.bottom += b.top;
            // What is left of the sides of a frame is a sliver, no glyph.
            const bool sliver = inner.width() <= 3 || inner.height() <= 3 || inner.height() > 5 * inner.width();
            if (!sliver
                && !std::binary_search(known.begin(), known.end(),
                                       std::array<int, 4> { inner.left, inner.top, inner.right, inner.bottom }))
                freed.push_back(inner);
        }
    }
    return freed;
}

std::vector<Box> glyphs(std::vector<Box> boxes, const std::vector<uchar>& mask, int w)
{
    const std::vector<Box> freed = freedFromEdges(boxes, mask, w);
    boxes.insert(boxes.end(), freed.begin(), freed.end());
    std::erase_if(boxes, [](const Box& b) {
        return (b.width() <= 3 && b.height() <= 3) || b.height() > tallestGlyph || isRule(b);
    });
    // A frame is a drawn rectangle (its corners may be rounded) that encloses its label: three or
    // more shapes, or two that fill less than 60 % of its height (a glyph such as B or 8 encloses
    // its holes, which are taller), or one that fills less than 60 % of it (a label whose glyphs
    // touch; the hole of ㅁ fills two thirds). The strokes of a word whose glyphs touch can
    // enclose parts of it as well, but they never run along its edges.
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.left < b.left; });
    std::vector<bool> frame(boxes.size(), false);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& outer = boxes[i];
        if (outer.width() < 12 || outer.height() < 12)
            continue;
        int inside = 0, top = outer.bottom, bottom = outer.top;
        for (size_t k = i + 1; k < boxes.size() && boxes[k].left < outer.right; ++k) {
            if (outer.contains(boxes[k])) {
                ++inside;
                top = std::min(top, boxes[k].top);
                bottom = std::max(bottom, boxes[k].bottom);
            }
        }
        const int span = bottom - top + 1;
        if ((inside >= 3 || (inside == 2 && span * 10 < outer.height() * 6)
             || (inside == 1 && span * 10 < outer.height() * 6))
            && isRectangular(outer, mask, w))
            frame[i] = true;
    }
    std::vector<Box> kept;
    kept.reserve(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i)
        if (!frame[i])
            kept.push_back(boxes[i]);
    return kept;
}

Box bounds(const std::vector<Box>& boxes)
{
    Box all = boxes.front();
    for (const Box& b : boxes) {
        all.left = std::min(all.left, b.left);
        all.top = std::min(all.top, b.top);
        all.right = std::max(all.right, b.right);
        all.bottom = std::max(all.bottom, b.bottom);
        all.pixels += b.pixels;
    }
    return all;
}

int medianHeight(std::vector<Box> boxes)
{
    const auto middle = boxes.begin() + boxes.size() / 2;
    std::nth_element(boxes.begin(), middle, boxes.end(),
                     [](const Box& a, const Box& b) { return a.height() < b.height(); });
    return middle->height();
}

int overlap(int top, int bottom, const Box& b)
{
    return std::min(bottom, b.bottom) - std::max(top, b.top) + 1;
}

struct Row {
    int top, bottom;
    std::vector<Box> boxes;
    int height() const { return bottom - top + 1; }
};

// The row a shape belongs to: the one it overlaps by half of its own height or of the row's,
// whichever is less. A descender reaching into the next line's ascenders, as in closely set
// lines, overlaps that line only by a little.
Row* rowFor(std::vector<Row>& rows, const Box& b)
{
    Row* best = nullptr;
    int most = 0;
    for (auto it = rows.rbegin(); it != rows.rend() && it->bottom >= b.top - tallestGlyph; ++it) {
        const int shared = overlap(it->top, it->bottom, b);
        if (shared * 2 >= std::min(b.height(), it->height()) && shared > most) {
            most = shared;
            best = &*it;
        }
    }
    return best;
}

void addTo(std::vector<Row>& rows, const Box& b)
{
    if (Row* row = rowFor(rows, b)) {
        row->top = std::min(row->top, b.top);
        row->bottom = std::max(row->bottom, b.bottom);
        row->boxes.push_back(b);
    } else {
        rows.push_back({ b.top, b.bottom, { b } });
    }
}

// Rows of shapes. Each shape joins the row it overlaps well; shapes far taller than the rest are
// placed after the others: one that reaches across two or more rows is either glyphs of
// neighbouring lines that touch (narrow: cut at the rows' edges, each part read with its line) or
// an icon beside them (no text). The separate strokes of one line of Hangul (the consonant over
// the vowel of a syllable) can leave a thin gap across a short word: two neighbouring rows of
// the same extent join when close and one is far lower than the other, or when they almost touch;
// each row is compared with its own neighbour only, so a merge never makes the next one likelier.
std::vector<std::vector<Box>> rowsOf(std::vector<Box> boxes)
{
    if (boxes.empty())
        return {};
    const int typical = medianHeight(boxes);
    const int tallest = std::max(typical * 8 / 5, typical + 4);
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.top < b.top; });
    std::vector<Row> rows;
    std::vector<Box> tall;
    for (const Box& b : boxes) {
        if (b.height() > tallest)
            tall.push_back(b);
        else
            addTo(rows, b);
    }
    const auto byTop = [](const Row& a, const Row& b) { return a.top < b.top; };
    std::sort(rows.begin(), rows.end(), byTop);
    std::vector<Box> alone;
    for (const Box& b : tall) {
        std::vector<Row*> crossed;
        for (Row& row : rows)
            if (overlap(row.top, row.bottom, b) * 2 >= row.height())
                crossed.push_back(&row);
        if (crossed.size() < 2) {
            alone.push_back(b);
            continue;
        }
        // Glyphs of neighbouring lines that touch fill their box with the edges of strokes (half
        // of it and more); a filled or framed icon has edges at its outline only (a third).
        if (b.pixels * 5 < b.width() * b.height() * 2)
            continue; // an icon beside lines of text
        for (size_t i = 0; i < crossed.size(); ++i) {
            Row& row = *crossed[i];
            Box part = b;
            part.top = i == 0 ? b.top : (crossed[i - 1]->bottom + row.top + 1) / 2;
            part.bottom = i + 1 == crossed.size() ? b.bottom : (row.bottom + crossed[i + 1]->top) / 2;
            part.pixels = int(qint64(b.pixels) * part.height() / b.height());
            if (part.height() > 0)
                row.boxes.push_back(part);
        }
    }
    for (const Box& b : alone)
        addTo(rows, b);
    std::sort(rows.begin(), rows.end(), byTop);

    std::vector<Box> extents;
    for (const Row& row : rows)
        extents.push_back(bounds(row.boxes));
    std::vector<std::vector<Box>> merged;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            const Box &a = extents[i - 1], &b = extents[i];
            const int gap = b.top - a.bottom - 1;
            const int high = std::max(a.height(), b.height()), low = std::min(a.height(), b.height());
            const int width = std::max(a.right, b.right) - std::min(a.left, b.left) + 1;
            const int shared = std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
            const bool sameExtent = shared * 10 >= width * 7;
            // The vowels and final consonants of a syllable sit under its initial consonant, about
            // as wide as it; the words of a line below another run across its glyphs.
            const bool lowerFirst = a.height() < b.height();
            const std::vector<Box>& lower = lowerFirst ? rows[i - 1].boxes : rows[i].boxes;
            const std::vector<Box>& upper = lowerFirst ? rows[i].boxes : rows[i - 1].boxes;
            const auto under = std::count_if(lower.begin(), lower.end(), [&](const Box& g) {
                return std::any_of(upper.begin(), upper.end(), [&](const Box& u) {
                    return u.width() <= 2 * u.height() && g.left >= u.left - u.width() / 3
                        && g.right <= u.right + u.width() / 3;
                });
            });
            const bool strokes = size_t(under) * 10 >= lower.size() * 7;
            if (sameExtent && strokes && width <= 8 * high
                && ((gap * 10 <= 3 * high && low * 10 < high * 6) || gap <= std::max(1, high / 8))) {
                merged.back().insert(merged.back().end(), rows[i].boxes.begin(), rows[i].boxes.end());
                continue;
            }
        }
        merged.push_back(rows[i].boxes);
    }
    return merged;
}

// Columns of one row, split where the gap is far wider than a space between words.
std::vector<std::vector<Box>> columnsOf(std::vector<Box> boxes)
{
    const int gapWidth = std::max(8, medianHeight(boxes) * 5 / 2);
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.left < b.left; });
    std::vector<std::vector<Box>> columns;
    int right = -1;
    for (const Box& b : boxes) {
        if (columns.empty() || b.left > right + gapWidth)
            columns.emplace_back();
        columns.back().push_back(b);
        right = std::max(right, b.right);
    }
    return columns;
}

// Cuts rows, then columns, then rows again within each column, until a piece is one row.
void cut(std::vector<Box> boxes, std::vector<std::vector<Box>>& pieces, int depth)
{
    std::vector<std::vector<Box>> rows = rowsOf(std::move(boxes));
    for (std::vector<Box>& row : rows) {
        std::vector<std::vector<Box>> columns = columnsOf(std::move(row));
        if (columns.size() > 1 && depth < 8) {
            for (std::vector<Box>& column : columns)
                cut(std::move(column), pieces, depth + 1);
            continue;
        }
        for (std::vector<Box>& column : columns) {
            // One column, but it may hold several rows again (lines beside a taller column).
            if (rows.size() == 1 || depth >= 8)
                pieces.push_back(std::move(column));
            else
                cut(std::move(column), pieces, depth + 1);
        }
    }
}

// Whether a slope is taken as soon as it beats level, or only when it clearly does (scattered
// shapes are about as full at every angle; the lines of a turned page twice as full and more).
enum class Slope { best, clearlyBetter };

// The slope of the lines of a piece, in degrees, between -6 and 6: the angle at which the
// centres of its shapes fall into the fewest, fullest rows, or level when `wanted` asks for a
// clearly better angle and there is none.
double slopeOf(const std::vector<Box>& boxes, Slope wanted)
{
    double best = 0.0;
    long bestScore = -1, levelScore = 0;
    std::vector<int> bins, keys;
    keys.reserve(boxes.size());
    for (int step = -24; step <= 24; ++step) {
        const double angle = step * 0.25;
        const double slope = std::tan(angle * M_PI / 180.0);
        bins.clear();
        keys.clear();
        int low = INT_MAX;
        for (const Box& b : boxes) {
            const double cx = (b.left + b.right) / 2.0, cy = (b.top + b.bottom) / 2.0;
            const int key = int(std::floor((cy - cx * slope) / 3.0));
            keys.push_back(key);
            low = std::min(low, key);
        }
        for (const int key : keys) {
            const size_t at = size_t(key - low);
            if (at >= bins.size())
                bins.resize(at + 1, 0);
            ++bins[at];
        }
        long score = 0;
        for (const int count : bins)
            score += long(count) * count;
        if (step == 0)
            levelScore = score;
        // The level reading wins a tie.
        if (score > bestScore || (score == bestScore && std::abs(angle) < std::abs(best))) {
            bestScore = score;
            best = angle;
        }
    }
    return wanted == Slope::best || bestScore * 5 >= levelScore * 8 ? best : 0.0;
}

// The box of the grey image turned so that lines of the given slope become level; the corners
// that come from outside are filled with the background.
QImage levelled(const QImage& grey, const QRect& box, double angle, uchar background)
{
    const double a = angle * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    const int w = int(std::ceil(box.width() * std::abs(c) + box.height() * std::abs(s)));
    const int h = int(std::ceil(box.width() * std::abs(s) + box.height() * std::abs(c)));
    QImage out(w, h, QImage::Format_Grayscale8);
    if (out.isNull())
        return out;
    const double cx = box.left() + box.width() / 2.0, cy = box.top() + box.height() / 2.0;
    for (int v = 0; v < h; ++v) {
        uchar* o = out.scanLine(v);
        const double dv = v - h / 2.0;
        for (int u = 0; u < w; ++u) {
            const double du = u - w / 2.0;
            const double sx = cx + du * c - dv * s, sy = cy + du * s + dv * c;
            const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
            if (x0 < box.left() || y0 < box.top() || x0 + 1 > box.right() || y0 + 1 > box.bottom()) {
                o[u] = background;
                continue;
            }
            const double fx = sx - x0, fy = sy - y0;
            const uchar* r0 = grey.constScanLine(y0) + x0;
            const uchar* r1 = grey.constScanLine(y0 + 1) + x0;
            const double top = r0[0] * (1 - fx) + r0[1] * fx, bottom = r1[0] * (1 - fx) + r1[1] * fx;
            o[u] = uchar(std::lround(top * (1 - fy) + bottom * fy));
        }
    }
    return out;
}

uchar medianOfRing(const QImage& grey, const QRect& box)
{
    std::vector<uchar> ring;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = box.left(); x <= box.right(); ++x)
            if (y == box.top() || y == box.bottom() || x == box.left() || x == box.right())
                ring.push_back(row[x]);
    }
    std::nth_element(ring.begin(), ring.begin() + ring.size() / 2, ring.end());
    return ring[ring.size() / 2];
}

// The grey most of the box has: the background of text, which covers less than half of it.
uchar medianOfBox(const QImage& grey, const QRect& box)
{
    std::vector<uchar> pixels;
    pixels.reserve(size_t(box.width()) * box.height());
    for (int y = box.top(); y <= box.bottom(); ++y)
        pixels.insert(pixels.end(), grey.constScanLine(y) + box.left(), grey.constScanLine(y) + box.right() + 1);
    std::nth_element(pixels.begin(), pixels.begin() + pixels.size() / 2, pixels.end());
    return pixels[pixels.size() / 2];
}

// The share of the box, in per cent, that differs clearly from the background: strokes of text
// cover a fifth to a third of their line's box, even in bold; a filled shape covers most of its own.
int shareDiffering(const QImage& grey, const Box& b, int background)
{
    long ink = 0;
    for (int y = b.top; y <= b.bottom; ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = b.left; x <= b.right; ++x)
            ink += std::abs(row[x] - background) > edgeContrast ? 1 : 0;
    }
    return int(ink * 100 / (qint64(b.width()) * b.height()));
}

// Whether the piece's box is mostly ink against the background around it, and not text on a
// plate of its own colour (a coloured bar's label, whose margin reaches past the bar): a filled
// shape, with hardly anything of another grey inside it.
bool isFilled(const QImage& grey, const Box& b, int margin)
{
    const QRect box =
        QRect(b.left, b.top, b.width(), b.height()).adjusted(-margin, -margin, margin, margin).intersected(grey.rect());
    if (shareDiffering(grey, b, medianOfRing(grey, box)) <= mostInk * 100)
        return false;
    const int onPlate = shareDiffering(grey, b, medianOfBox(grey, QRect(b.left, b.top, b.width(), b.height())));
    return onPlate < 5 || onPlate > mostInk * 100;
}

// Whether found() may turn the picture or parts of it level first: not again in a picture it
// has already levelled.
enum class Levelling { allowed, done };

std::vector<Region> found(const QImage& grey, Levelling levelling)
{
    std::vector<Region> regions;
    const std::vector<uchar> mask = edgeMask(grey);
    std::vector<Box> boxes = glyphs(components(mask, grey.width(), grey.height()), mask, grey.width());
    if (boxes.empty())
        return regions;
    // A turned picture (a photographed page): all its lines share one slope. Levelled, they
    // come apart as in a screenshot.
    if (levelling == Levelling::allowed && boxes.size() >= 8) {
        const double angle = slopeOf(boxes, Slope::clearlyBetter);
        if (std::abs(angle) >= 0.5) {
            const QImage level = levelled(grey, grey.rect(), angle, medianOfRing(grey, grey.rect()));
            if (!level.isNull()) {
                for (Region region : found(level, Levelling::done)) {
                    region.image = level;
                    regions.push_back(std::move(region));
                }
                return regions;
            }
        }
    }
    std::vector<std::vector<Box>> pieces;
    cut(std::move(boxes), pieces, 0);
    for (size_t p = 0; p < pieces.size(); ++p) {
        const std::vector<Box> piece = pieces[p];
        const Box b = bounds(piece);
        const int glyphHeight = medianHeight(piece);
        // Far taller than its glyphs: lines that run into each other because this part of the
        // picture is turned (a photograph inside a screenshot). Levelled, the lines come apart.
        if (levelling == Levelling::allowed && b.height() > 3 * glyphHeight && piece.size() >= 8) {
            const double angle = slopeOf(piece, Slope::best);
            if (std::abs(angle) >= 0.5) {
                const int margin = glyphHeight;
                const QRect box = QRect(b.left, b.top, b.width(), b.height())
                                      .adjusted(-margin, -margin, margin, margin)
                                      .intersected(grey.rect());
                const QImage level = levelled(grey, box, angle, medianOfRing(grey, box));
                if (!level.isNull()) {
                    for (Region region : found(level, Levelling::done)) {
                        region.image = level;
                        regions.push_back(std::move(region));
                    }
                    continue;
                }
            }
        }
        // An icon beside a title and its subtitle holds the two lines together: without up to
        // three shapes much taller than the rest, the piece falls apart into lines of several
        // shapes each, which are read in its place (the icon on its own is no text).
        if (b.height() > 2 * glyphHeight && piece.size() >= 4) {
            std::vector<Box> rest = piece;
            std::sort(rest.begin(), rest.end(), [](const Box& x, const Box& y) { return x.height() > y.height(); });
            bool split = false;
            for (int removed = 1; removed <= 3 && !split && rest.size() > 1; ++removed) {
                // A heading's capitals are taller than the body text below it, but do not reach
                // down into it as an icon beside both lines does.
                if (rest.front().height() * 2 <= glyphHeight * 3 || rest.front().height() * 10 < b.height() * 7)
                    break;
                rest.erase(rest.begin());
                const std::vector<std::vector<Box>> lines = rowsOf(rest);
                split = lines.size() > 1 && std::all_of(lines.begin(), lines.end(), [](const std::vector<Box>& line) {
                            return line.size() >= 3;
                        });
            }
            if (split) {
                std::vector<std::vector<Box>> parts;
                cut(std::move(rest), parts, 0);
                pieces.insert(pieces.begin() + qsizetype(p) + 1, parts.begin(), parts.end());
                continue;
            }
        }
        // Glyphs are a good part of the height of their line; a piece of mostly tiny shapes is
        // grain, dust or dotted lines. A piece far taller than its glyphs of text size that did
        // not come apart into rows is still read, as a block of lines of its glyphs' height.
        if (b.height() < lowestLine || isFilled(grey, b, std::max(3, b.height() / 4)))
            continue;
        const QRect box(b.left, b.top, b.width(), b.height());
        if (glyphHeight * 5 >= b.height())
            regions.push_back({ box, b.height(), {} });
        else if (glyphHeight >= smallestBlockGlyph && piece.size() >= 4)
            regions.push_back({ box, glyphHeight * 5 / 4, {}, true });
    }
    return regions;
}

} // namespace

QImage searched(const QImage& image)
{
    QImage grey(image.size(), QImage::Format_Grayscale8);
    if (grey.isNull())
        return grey;
    const bool direct = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = direct ? in[x] : image.pixel(x, y);
            const int alpha = qAlpha(pixel);
            out[x] = uchar((qGray(pixel) * alpha + 255 * (255 - alpha) + 127) / 255);
        }
    }
    if (qint64(grey.width()) * grey.height() > largestArea)
        grey = scaled(grey, grey.width() / 2, grey.height() / 2);
    return grey;
}

std::vector<Region> find(const QImage& grey)
{
    if (grey.isNull() || grey.format() != QImage::Format_Grayscale8)
        return {};
    return found(grey, Levelling::allowed);
}

QImage scaled(const QImage& grey, int width, int height)
{
    QImage out(std::max(1, width), std::max(1, height), QImage::Format_Grayscale8);
    if (out.isNull())
        return out;
    const int sw = grey.width(), sh = grey.height();
    const double fx = double(sw) / out.width(), fy = double(sh) / out.height();
    if (fx >= 1.0 && fy >= 1.0) {
        // Area average: every source pixel counts, so thin strokes do not vanish.
        for (int y = 0; y < out.height(); ++y) {
            const int y0 = int(y * fy), y1 = std::max(y0 + 1, std::min(sh, int((y + 1) * fy)));
            uchar* o = out.scanLine(y);
            for (int x = 0; x < out.width(); ++x) {
                const int x0 = int(x * fx), x1 = std::max(x0 + 1, std::min(sw, int((x + 1) * fx)));
                int sum = 0;
                for (int yy = y0; yy < y1; ++yy) {
                    const uchar* row = grey.constScanLine(yy);
                    for (int xx = x0; xx < x1; ++xx)
                        sum += row[xx];
                }
                o[x] = uchar(sum / ((y1 - y0) * (x1 - x0)));
            }
        }
        return out;
    }
    for (int y = 0; y < out.height(); ++y) {
        const double sy = std::clamp((y + 0.5) * fy - 0.5, 0.0, double(sh - 1));
        const int y0 = int(sy), y1 = std::min(sh - 1, y0 + 1);
        const double wy = sy - y0;
        const uchar* r0 = grey.constScanLine(y0);
        const uchar* r1 = grey.constScanLine(y1);
        uchar* o = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            const double sx = std::clamp((x + 0.5) * fx - 0.5, 0.0, double(sw - 1));
            const int x0 = int(sx), x1 = std::min(sw - 1, x0 + 1);
            const double wx = sx - x0;
            const double top = r0[x0] * (1 - wx) + r0[x1] * wx;
            const double bottom = r1[x0] * (1 - wx) + r1[x1] * wx;
            o[x] = uchar(std::lround(top * (1 - wy) + bottom * wy));
        }
    }
    return out;
}

QImage prepared(const QImage& image, const Region& region, int targetLineHeight)
{
    const QImage& grey = region.image.isNull() ? image : region.image;
    const int margin = std::max(3, region.lineHeight / 4);
    const QRect box = region.box.adjusted(-margin, -margin, margin, margin).intersected(grey.rect());
    // The background is what surrounds the glyphs: the median of the margin's outer ring.
    std::vector<uchar> ring;
    long sum = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = box.left(); x <= box.right(); ++x) {
            sum += row[x];
            if (y == box.top() || y == box.bottom() || x == box.left() || x == box.right())
                ring.push_back(row[x]);
        }
    }
    std::nth_element(ring.begin(), ring.begin() + ring.size() / 2, ring.end());
    // Text on a plate of its own (a coloured bar) is read against the plate.
    int background = ring[ring.size() / 2];
    const uchar plate = medianOfBox(grey, region.box.intersected(grey.rect()));
    if (std::abs(plate - background) > edgeContrast)
        background = plate;
    const bool invert = background * long(box.width()) * box.height() < sum;

    // The margin above and below the glyphs is blank: parts of neighbouring lines that reach into
    // it (descenders of the line above, closely set) or the frame the text touches would be read
    // as glyphs of this one.
    QImage crop(box.size(), QImage::Format_Grayscale8);
    const uchar blank = uchar(invert ? 255 - background : background);
    const int top = region.box.top() - box.top(), bottom = region.box.bottom() - box.top();
    const int left = region.box.left() - box.left(), right = region.box.right() - box.left();
    for (int y = 0; y < box.height(); ++y) {
        const uchar* in = grey.constScanLine(box.top() + y) + box.left();
        uchar* out = crop.scanLine(y);
        for (int x = 0; x < box.width(); ++x)
            out[x] = y < top || y > bottom ? blank : invert ? uchar(255 - in[x]) : in[x];
    }
    // So is a frame's side beside them: a column of the margin that is ink all along the line.
    for (int x = 0; x < box.width(); ++x) {
        if (x >= left && x <= right)
            continue;
        int ink = 0;
        for (int y = top; y <= bottom; ++y)
            ink += std::abs(crop.constScanLine(y)[x] - blank) > edgeContrast ? 1 : 0;
        if (ink * 10 >= (bottom - top + 1) * 9)
            for (int y = 0; y < box.height(); ++y)
                crop.scanLine(y)[x] = blank;
    }
    double factor = double(targetLineHeight) / std::max(1, region.lineHeight);
    factor = std::clamp(factor, 0.25, 4.0);
    if (std::abs(factor - 1.0) > 0.15)
        crop = scaled(crop, int(std::lround(box.width() * factor)), int(std::lround(box.height() * factor)));

    // Tesseract finds the edges of a line more surely with some blank paper around it.
    const int border = 10;
    const uchar paper = uchar(invert ? 255 - background : background);
    QImage page(crop.width() + 2 * border, crop.height() + 2 * border, QImage::Format_Grayscale8);
    page.fill(paper);
    for (int y = 0; y < crop.height(); ++y)
        std::copy_n(crop.constScanLine(y), crop.width(), page.scanLine(y + border) + border);
    return page;
}

QImage lineOfBlock(const QImage& block, const QRect& line)
{
    const QRect box = line.adjusted(-4, -4, 4, 4).intersected(block.rect());
    if (box.height() < 8 || box.width() < 8)
        return {};
    const uchar paper = block.constScanLine(0)[0];
    QImage piece(box.width() + 20, box.height() + 20, QImage::Format_Grayscale8);
    piece.fill(paper);
    for (int y = 0; y < box.height(); ++y)
        std::copy_n(block.constScanLine(box.top() + y) + box.left(), box.width(), piece.scanLine(y + 10) + 10);
    return piece;
}

} // namespace TextRegions
