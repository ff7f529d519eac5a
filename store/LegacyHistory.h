#pragma once

#include "store/ClipItem.h"

#include <QByteArray>
#include <QList>

#include <optional>

// One record of "history.json", the whole history of earlier versions in one JSON array, with
// the RTF bytes that travel beside the entry to the database.
struct LegacyRecord {
    ClipItem item;
    std::optional<QByteArray> rtf;
};

// The records in file order, with their dates as written; none when the bytes are not such a
// file (invalid UTF-8 included): one malformed record makes the whole file unreadable.
std::optional<QList<LegacyRecord>> decodeLegacyHistory(const QByteArray& bytes);
