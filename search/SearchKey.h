#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <utility>

// The Unicode White_Space property, all of whose characters are in the Basic Multilingual Plane:
// what splits a query into terms and collapses to one space in a key. Written out rather than
// asked of QChar so that the rule cannot drift with Qt's categories.
constexpr bool isUnicodeWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
        || c == 0x3000;
}

// The key form of a text that the search matches against: every Hangul letter is written as
// the keys that type it on the 2-set Korean keyboard, everything else as lower-cased UTF-8.
// Pure and callable on any thread. Knows nothing of the history.
//
// Both forms live in one array, the initials after the full form unless they are the same
// bytes: there is a key for every entry of the history for the whole run, and each array of its
// own would cost a header and an allocation more.
class SearchKey {
public:
    SearchKey() = default;
    explicit SearchKey(const QString& text);

    // Every Hangul syllable as all of its keys.
    QByteArrayView full() const
    {
        return QByteArrayView(m_bytes.constData(), m_initials < 0 ? m_bytes.size() : m_initials);
    }
    // Every Hangul syllable as the key of its initial consonant only.
    QByteArrayView initials() const { return m_initials < 0 ? full() : QByteArrayView(m_bytes).sliced(m_initials); }

    // Both forms of the key of an NFC text (not compacted, kept apart) and, for each of their
    // bytes, the UTF-16 positions [start, end) of the character of the text it was written for:
    // what shows a match in the text itself.
    struct Traced {
        QByteArray full;
        QByteArray initials;
        QList<std::pair<qsizetype, qsizetype>> fullOrigin;
        QList<std::pair<qsizetype, qsizetype>> initialsOrigin;
    };
    static Traced traced(const QString& normalText);

    // Shrinks `initials` to what a search can find in it, for keys kept by the thousand. Only a
    // term of consonant keys alone is looked for in `initials`, and such a term can only lie
    // inside a run of consonant keys; so the runs stay, one space apart, and every other byte
    // goes. Every query matches the compacted key exactly when it matches the whole one, and a
    // text that is mostly not Hangul keeps a few bytes of initials instead of a second copy.
    void compactInitials();

    friend bool operator==(const SearchKey& a, const SearchKey& b)
    {
        return a.full() == b.full() && a.initials() == b.initials();
    }

private:
    // Keeps the two forms in one array of their exact size.
    void keep(QByteArrayView full, QByteArrayView initials);

    QByteArray m_bytes;
    qsizetype m_initials { -1 }; // where the initials start in m_bytes; -1: they are the full form
};
