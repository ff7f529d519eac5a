#pragma once

#include "search/SearchQuery.h"

#include <QList>
#include <QString>

// Where a query matched in a text, to show it: spans of UTF-16 positions of the text.
struct TextSpan {
    qsizetype start { 0 };
    qsizetype end { 0 }; // one past the last position

    bool operator==(const TextSpan&) const = default;
};

// Every place where a term of the query occurs in the key of the NFC text, mapped back to the
// text's characters: a half-typed syllable covers its whole syllable, an initials term the
// syllables whose initials it matched, a term of the other layout's keys the characters those
// keys type. Sorted, and overlapping or touching spans joined. Empty when nothing matches there.
QList<TextSpan> matchedSpans(const QString& normalText, const SearchQuery& query);
