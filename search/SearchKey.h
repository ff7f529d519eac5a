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

    // Shrinks `initials` to what a search can find in it, for keys kept by the thousand. Only a
    // term of consonant keys alone is looked for in `initials`, and such a term can only lie
    // inside a run of consonant keys; so the runs stay, one space apart, and every other byte
    // goes. Every query matches the compacted key exactly when it matches the whole one, and a
    // text that is mostly not Hangul keeps a few bytes of initials instead of a second copy.
    void compactInitials();

    bool operator==(const SearchKey&) const = default;
};
