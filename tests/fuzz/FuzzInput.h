#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>

// The fuzzer's bytes read as a sequence of choices. Past the end every read gives zeros (or
// nothing), so any input, however short, describes a complete case.
struct FuzzInput {
    const uint8_t* data;
    size_t size;

    uint8_t byte() { return size ? (--size, *data++) : 0; }
    bool flag() { return byte() & 1; }
    QByteArray bytes(size_t n)
    {
        n = std::min(n, size);
        QByteArray out(reinterpret_cast<const char*>(data), qsizetype(n));
        data += n;
        size -= n;
        return out;
    }
    QByteArray rest() { return bytes(size); }
    // Fewer than bound bytes, their count read first.
    QByteArray chunk(int bound) { return bytes(byte() % bound); }
    // Text as any program hands it over: decoded from UTF-8, so never a lone surrogate.
    QString text(int bound) { return QString::fromUtf8(chunk(bound)); }
    // The bytes of a number as they lie in memory; missing bytes are zero.
    template<typename T>
    T number()
    {
        T value {};
        const QByteArray raw = bytes(sizeof(T));
        std::memcpy(&value, raw.constData(), size_t(raw.size()));
        return value;
    }
};
