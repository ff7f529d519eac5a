#pragma once

#include <QtGlobal>

#include <cstddef>

// A small fixed generator (xorshift64), so that synthetic histories are the same on every
// machine: the standard distributions differ between libraries.
struct BenchRandom {
    quint64 state;
    quint64 next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    int below(int n) { return int(next() % quint64(n)); }
    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N]) { return items[below(int(N))]; }
};
