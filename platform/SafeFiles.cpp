#include "SafeFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <variant>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

void report(int* error, int value)
{
    if (error)
        *error = value;
}

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What may be replaced at name (as lstat saw it): nothing yet, or a regular file of this user.
std::optional<QString> refusal(const QByteArray& name, const struct stat& info)
{
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("%1 is not a regular file, left as it is").arg(QFile::decodeName(name));
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user, left as it is").arg(QFile::decodeName(name));
    return std::nullopt;
}

// The file that a write to path replaces, or why there is none.
std::variant<QByteArray, QString> replacedName(const QByteArray& path)
{
    struct stat info { };
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT ? std::variant<QByteArray, QString>(path) : reason(errno);
    if (!S_ISLNK(info.st_mode)) {
        if (std::optional<QString> no = refusal(path, info))
            return *no;
        return path;
    }
    char resolved[PATH_MAX];
    if (!::realpath(path.constData(), resolved))
        return QStringLiteral("%1 is a link that leads to no file (%2), left as it is")
            .arg(QFile::decodeName(path), reason(errno));
    const QByteArray target(resolved);
    if (::lstat(target.constData(), &info) != 0)
        return reason(errno);
    if (std::optional<QString> no = refusal(target, info))
        return *no;
    return target;
}

} // namespace

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

std::unique_ptr<QFile> openRegularFile(const QString& path, qint64 maxBytes, int* error)
{
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened, so that no device is ever opened (some act on an open).
    struct stat info { };
    if (::stat(name.constData(), &info) != 0) {
        report(error, errno);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        report(error, EINVAL);
        return nullptr;
    }
    // Non-blocking, so that a FIFO put there since returns at once; looked at again once open.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        report(error, errno);
        return nullptr;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes) {
        report(error, S_ISREG(info.st_mode) ? EFBIG : EINVAL);
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        report(error, EIO);
        ::close(fd);
        return nullptr;
    }
    return file;
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, int* error)
{
    const std::unique_ptr<QFile> file = openRegularFile(path, maxBytes, error);
    if (!file)
        return std::nullopt;
    // Read as it comes rather than into a buffer of the largest size allowed, which would take
    // hundreds of megabytes for a file of a few kilobytes. One byte more than allowed tells a
    // file that grew since it was looked at.
    QByteArray bytes;
    bytes.reserve(qsizetype(std::clamp<qint64>(file->size(), 0, maxBytes) + 1));
    char chunk[1 << 16];
    while (bytes.size() <= maxBytes) {
        const qint64 read = file->read(chunk, std::min<qint64>(sizeof chunk, maxBytes + 1 - bytes.size()));
        if (read <= 0)
            break;
        bytes.append(chunk, qsizetype(read));
    }
    if (file->error() != QFileDevice::NoError) {
        report(error, EIO);
        return std::nullopt;
    }
    if (bytes.size() > maxBytes) {
        report(error, EFBIG);
        return std::nullopt;
    }
    return bytes;
}

std::optional<QString> replaceFile(const QString& path, const QByteArray& bytes, mode_t mode)
{
    const std::variant<QByteArray, QString> replaced = replacedName(QFile::encodeName(path));
    if (const QString* no = std::get_if<QString>(&replaced))
        return *no;
    const QByteArray target = std::get<QByteArray>(replaced);

    // Beside the file replaced, so that the rename stays on one file system; mkostemp makes it
    // 0600 and never follows or reuses a name.
    QByteArray temporary = target;
    const qsizetype slash = temporary.lastIndexOf('/');
    temporary.insert(slash + 1, '.');
    temporary += ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return reason(errno);
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok) {
        // What stands at the name now, a moment before it is replaced.
        struct stat info { };
        if (::lstat(target.constData(), &info) == 0) {
            if (std::optional<QString> no = refusal(target, info)) {
                ::unlink(temporary.constData());
                return *no;
            }
        } else if (errno != ENOENT) {
            ok = false;
            error = errno;
        }
    }
    if (ok && ::rename(temporary.constData(), target.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return reason(error);
    }
    return std::nullopt;
}

} // namespace platform
