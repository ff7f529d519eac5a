#pragma once

#include "store/OptionalString.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

class SearchKey;

// How an entry goes back on the clipboard: in every form the history keeps (RTF with its text,
// PNG with TIFF, file references), or as its unformatted text alone.
enum class PasteForm { asCopied, plainText };

// One history entry: a plain value with no behaviour beyond its two derived texts.
struct ClipItem {
    enum class Kind : quint8 { text, image, files };

    // The order of the fields is the entry's, except that the three small ones sit together:
    // the whole history lives in a list of these.
    QUuid id;
    Kind kind { Kind::text };
    bool hasRTF { false };
    bool pinned { false };
    QString text;
    OptionalString imageFile;
    OptionalString imageHash;
    QStringList filePaths;
    double date { 0 }; // seconds since 1970: the last use
    OptionalString sourceApp;
    OptionalString imageText;

    // The unformatted text of the entry: for an image its recognised text when there is some,
    // else none; for text and files their text.
    std::optional<QString> plainText() const;
    // The one-line summary shown in a row and in the status menu.
    QString preview() const;
    // The key the search matches against (the image's recognised text included).
    SearchKey searchKey() const;

    // All eleven fields; strings by canonical equivalence.
    bool operator==(const ClipItem& other) const;

    // Whether two file lists are one copy of files, for capture and import alike: the same
    // paths in the same order, compared exactly. Unlike texts, paths are not compared by
    // canonical equivalence: on Linux file systems an NFC and an NFD spelling are two files.
    static bool sameFileList(const QStringList& a, const QStringList& b) { return a == b; }

    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString& raw);
};

// Every member is relocatable (Qt's implicitly shared strings and lists, the UUID, optionals of
// them), so lists of entries grow and reorder by moving bytes instead of element by element.
Q_DECLARE_TYPEINFO(ClipItem, Q_RELOCATABLE_TYPE);
