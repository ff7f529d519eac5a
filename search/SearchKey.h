#pragma once

#include <QByteArray>
#include <QString>

// The key form of a text that the search matches against: every Hangul letter is written as
// the keys that type it on the 2-set Korean keyboard, everything else as lower-cased UTF-8.
// Pure and callable on any thread. Knows nothing of the history.
struct SearchKey {
    SearchKey() = default;
    explicit SearchKey(const QString& text);

    QByteArray full;     // every Hangul syllable as all of its keys
    QByteArray initials; // every Hangul syllable as the key of its initial consonant only

    bool operator==(const SearchKey&) const = default;
};
