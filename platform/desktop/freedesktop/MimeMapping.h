#pragma once

#include "platform/Pasteboard.h"
#include "platform/desktop/freedesktop/ClipboardRead.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QMimeData;

// Which MIME types (and X targets) the program's clipboard types are read from and written as,
// for every road to the desktop's clipboard: X11 through QClipboard and the selection reader,
// Wayland's data-control. Knows nothing of who owns the clipboard or when it changed.
//
// text/plain (UTF-8) is the string type; text/rtf and application/rtf the RTF type; image/png
// the PNG type; image/tiff and any other bitmap type Qt decodes the TIFF type; text/uri-list
// with file: URIs the file URLs (written together with x-special/gnome-copied-files and their
// paths as text);
// x-kde-passwordManagerHint = "secret" reads as the concealed type; any other MIME type is
// reported under its own name, except the X bookkeeping targets and Qt's in-process image.
//
// Stateless; callable on any thread.
namespace platform::MimeMapping {

inline const QString passwordHint = QStringLiteral("x-kde-passwordManagerHint");
inline const QString uriList = QStringLiteral("text/uri-list");
inline const QString gnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");

// The MIME types a type identifier is written as and read from, most preferred first.
QStringList mimeTypesFor(const QString& type);
// The text that goes with a file list written to the clipboard, for text fields: one path a
// line (a URL that names no local file as it is), as file managers offer it.
QString textOfFileURLs(const QList<QUrl>& urls);

// Whether the password managers' hint says "secret", as its writers spell it.
bool isSecretHint(QByteArray hint);
// The program's type identifiers of what an owner offers under these targets (or Qt formats);
// hint gives the password hint's bytes, asked for only when it is on offer.
QStringList typesOffered(const QStringList& formats, const std::function<QByteArray()>& hint);
// The target a type is read from, of those offered; empty when none serves.
QString targetFor(const QString& type, const QStringList& offered);
// The formats to fetch for the types wanted, the password hint first when offered.
QStringList formatsToFetch(const QStringList& wanted, const QStringList& offered);
// What a read of the selection brought back, in the program's types.
PasteboardContent contentOfRead(const ClipboardReadResult& result, const QStringList& wanted);

// The same for content held in a QMimeData (this process's own clipboard).
QStringList typesOf(const QMimeData& mime);
std::optional<QByteArray> dataOf(const QMimeData& mime, const QString& type);
QList<QUrl> fileURLsOf(const QMimeData& mime);

} // namespace platform::MimeMapping
