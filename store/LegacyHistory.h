#pragma once

#include "store/ClipItem.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <optional>

// The decoder of "history.json", the whole history of earlier versions in one JSON array of
// records. A pure function of the file's bytes: it opens no file, no database and no
// preference, and knows nothing of the history it may be imported into (LegacyImport does that).
//
// Decoding is strict: one malformed record makes the whole file unreadable, as there is no way to
// tell a damaged record from one whose meaning was misread.
namespace LegacyHistory {

// One record, with the RTF bytes that travel beside the entry to the database.
struct Record {
    ClipItem item; // its date as written in the file; imageText none
    std::optional<QByteArray> rtf;
};

// What the bytes held: the records in file order, or why they are no such file.
struct Decoded {
    std::optional<QList<Record>> records; // none when unreadable
    // Where and why decoding stopped, for tests and diagnostics: the record's position from 0
    // (none for the file as a whole) and the key at fault. Never holds any of the file's content.
    std::optional<qsizetype> failedRecord;
    QString reason;
};

// Accepts canonical hyphenated UUIDs (either case), dates as internet date-times to whole seconds
// ("Z" or a numeric offset), RTF in standard Base64 with its padding. Any other key of a record is
// ignored. An image file name that is not a plain file name (a separator, "." or "..") decodes
// as no file: the name is joined to the images folder later.
Decoded decode(const QByteArray& bytes);
// The same, read from a device a few megabytes at a time, at most maxBytes of it (what lies
// beyond counts as missing), so that a large file is never held whole beside its records.
Decoded decode(QIODevice& input, qint64 maxBytes);

} // namespace LegacyHistory
