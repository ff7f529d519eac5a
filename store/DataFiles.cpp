#include "store/DataFiles.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DataFiles {

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

namespace {

const QString partialSuffix = QStringLiteral(".partial");

void report(int* error, int value)
{
    if (error)
        *error = value;
}

// Closes the descriptor when the scope ends.
struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) { }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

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

} // namespace

std::unique_ptr<QFile> openRegularFile(const QString& path, qint64 maxBytes, int* error)
{
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        report(error, errno);
        return nullptr;
    }
    struct stat info {};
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

int ImageFolder::open() const
{
    return ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool ImageFolder::isUsable() const
{
    const Descriptor folder(open());
    return folder.fd >= 0;
}

QString ImageFolder::partialName(const QString& name)
{
    return name + partialSuffix;
}

bool ImageFolder::isPartialName(const QString& name)
{
    return name.endsWith(partialSuffix);
}

bool ImageFolder::write(const QString& name, const QByteArray& bytes, int* error) const
{
    const Descriptor folder(open());
    if (folder.fd < 0) {
        report(error, errno);
        return false;
    }
    const QByteArray finalName = QFile::encodeName(name);
    const QByteArray temporary = QFile::encodeName(partialName(name));
    bool ok;
    {
        const Descriptor file(::openat(folder.fd, temporary.constData(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (file.fd < 0) {
            report(error, errno);
            return false;
        }
        // On disk before it gets its name: after a power cut the name never stands for less.
        ok = writeAll(file.fd, bytes) && ::fdatasync(file.fd) == 0;
    }
    if (ok) {
        ok = ::renameat2(folder.fd, temporary.constData(), folder.fd, finalName.constData(), RENAME_NOREPLACE) == 0;
        // File systems without the flag: the names are fresh UUIDs, a plain rename is as good.
        if (!ok && (errno == EINVAL || errno == ENOSYS))
            ok = ::faccessat(folder.fd, finalName.constData(), F_OK, AT_SYMLINK_NOFOLLOW) != 0
                && ::renameat(folder.fd, temporary.constData(), folder.fd, finalName.constData()) == 0;
    }
    if (!ok) {
        report(error, errno);
        ::unlinkat(folder.fd, temporary.constData(), 0);
    }
    return ok;
}

bool ImageFolder::remove(const QString& name) const
{
    const Descriptor folder(open());
    if (folder.fd < 0)
        return false;
    return ::unlinkat(folder.fd, QFile::encodeName(name).constData(), 0) == 0;
}

void ImageFolder::tidy() const
{
    const int fd = open();
    if (fd < 0)
        return;
    // fdopendir takes the descriptor over; closedir closes it.
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (isPartialName(name))
            ::unlinkat(fd, entry->d_name, 0);
        else if ((info.st_mode & 0077) != 0 && ::fchmodat(fd, entry->d_name, info.st_mode & 0700, 0) != 0)
            continue; // left as it is; the next tidy tries again
    }
    ::closedir(listing);
}

} // namespace DataFiles
