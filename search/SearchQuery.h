#pragma once

#include "search/SearchKey.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A typed search in the key form of SearchKey: one term per white-space separated piece, each
// matched as a plain byte run inside an entry's key, so that a half-typed Korean word, initial
// consonants alone and Latin text are all one substring test. Also reads a query as if it had
// been typed in the other keyboard layout. Pure value type; knows nothing of the history.
struct SearchQuery {
    struct Term {
        QByteArray bytes;          // the term in key form
        bool initialsOnly { false }; // matched against SearchKey::initials instead of full

        bool operator==(const Term&) const = default;
    };

    QList<Term> terms; // never empty

    // None when the text holds no term (empty or white space only).
    static std::optional<SearchQuery> parse(const QString& text);

    // The text read in the other layout: Hangul as the Latin letters of its keys, Latin letters
    // as the Hangul keys they type. None when nothing changes or when any piece typed in Latin
    // letters cannot begin a syllable (a consonant key followed by a vowel key).
    static std::optional<SearchQuery> otherLayout(const QString& text);

    // Every term occurs somewhere in the key; terms are independent and may overlap.
    bool matches(const SearchKey& key) const;

    bool operator==(const SearchQuery&) const = default;
};

// Whether `needle` occurs as one contiguous run inside `haystack`. An empty needle occurs
// everywhere.
bool containsBytes(const char* haystack, qsizetype haystackSize, const char* needle, qsizetype needleSize);

// A query prepared for matching many keys: the terms as raw views, the longest first since a long
// term is the likeliest to fail early. Borrows the query's bytes, so the query must outlive it.
class SearchMatcher {
public:
    explicit SearchMatcher(const SearchQuery& query);

    bool matches(const SearchKey& key) const
    {
        for (const Piece& piece : m_pieces) {
            const QByteArrayView target = piece.initialsOnly ? key.initials() : key.full();
            if (!containsBytes(target.data(), target.size(), piece.data, piece.size))
                return false;
        }
        return true;
    }

private:
    struct Piece {
        const char* data;
        qsizetype size;
        bool initialsOnly;
    };
    QList<Piece> m_pieces;
};
