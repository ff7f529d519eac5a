#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>
#include <sys/types.h>

// Reading and replacing the program's files so that whatever stands under their names cannot
// hang it, feed it without end, or have it overwrite something that is not the user's file.
namespace platform {

// The file opened for reading when it is a regular file of at most maxBytes, else none, with
// the reason in *error when asked (an errno value: ENOENT for a missing file, EINVAL for
// anything that is not a regular file, EFBIG for a larger one). A link is followed. Never
// blocks on opening: a FIFO without a writer or a device is refused before it is read.
std::unique_ptr<QFile> openRegularFile(const QString& path, qint64 maxBytes, int* error = nullptr);
// The whole file under the same conditions; none also when reading fails.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, int* error = nullptr);

// Writes all of bytes to the descriptor, again after an interruption; false on an error.
bool writeAll(int fd, const QByteArray& bytes);

// Replaces the file at path with bytes, whole: they are written to a temporary file beside the
// file replaced, on disk before the rename, so a crash leaves the old file or the new one.
// Only what is the user's own is ever replaced: a missing file, a regular file of this user,
// or, through a symbolic link (as dotfile managers keep them), the regular file of this user
// it leads to, the link kept. Anything else there (a FIFO, a device, a folder, another user's
// file, a link to any of these or to nothing) is left as it is. A new file gets mode, an
// existing one too. None when done, else why not (for a log line or a message).
std::optional<QString> replaceFile(const QString& path, const QByteArray& bytes, mode_t mode = 0600);

} // namespace platform
