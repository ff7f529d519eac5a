#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The files of the data folder are read only when they are what they should be: regular files
// of a size that fits their purpose (read through platform/SafeFiles.h with the sizes below).
// A FIFO in their place would block the reader forever, a device such as /dev/zero would feed it
// without end.
namespace DataFiles {

// A PNG of the images folder: Qt decodes at most 256 MB of pixels, and a PNG is never much
// larger than its pixels, so anything beyond this is no image the program wrote.
inline constexpr qint64 maximumImageBytes = 320LL * 1024 * 1024;
// "history.json" of earlier versions: texts, file lists and RTF in Base64, images by name only.
inline constexpr qint64 maximumLegacyHistoryBytes = 512LL * 1024 * 1024;

// Whether a name taken from the database or the older history may be joined to the images
// folder: not empty, no separator, not "." or "..", no NUL. Anything else could reach outside it.
bool isPlainFileName(const QString& name);

// The images folder, reached only as a real folder of the data folder: every operation opens it
// without following a link, so a folder replaced by a symbolic link makes it refuse, instead of
// writing or deleting files wherever the link points.
class ImageFolder {
public:
    explicit ImageFolder(QString path) : m_path(std::move(path)) { }

    // Whether it is a real folder now (not a link, not missing).
    bool isUsable() const;
    // Writes the file whole under a temporary name and renames it into place, readable by the
    // user alone; a name that exists is never replaced. False when it could not be written, with
    // errno's reason in *error (nothing is left behind, unless the process ended in the middle:
    // see tidy()).
    bool write(const QString& name, const QByteArray& bytes, int* error = nullptr) const;
    // Deletes one file; false when the folder is refused or the file could not be deleted.
    bool remove(const QString& name) const;
    // Start-up housekeeping: deletes what an interrupted write left (temporary files) and makes
    // every file readable by the user alone.
    void tidy() const;

    // The temporary name of a file being written; no entry ever names such a file.
    static QString partialName(const QString& name);
    static bool isPartialName(const QString& name);

private:
    int open() const;

    QString m_path;
};

} // namespace DataFiles
