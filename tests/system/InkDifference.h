#pragma once

#include <QImage>

#include <cstdlib>

// How much of `reference` is drawn (its summed alpha) and how far `other`, of the same size,
// strays from it (the summed alpha difference, pixel by pixel).
struct InkDifference {
    long long ink { 0 };
    long long difference { 0 };
};

inline InkDifference inkDifference(const QImage& reference, const QImage& other)
{
    InkDifference out;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x) {
            out.difference += std::abs(qAlpha(reference.pixel(x, y)) - qAlpha(other.pixel(x, y)));
            out.ink += qAlpha(reference.pixel(x, y));
        }
    return out;
}
