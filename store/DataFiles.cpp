/*
 * Writes, deletes and tidies the files of one folder, addressing them relative to an open
 * descriptor of that folder instead of by full path. Writing, removing and tidying each open the
 * folder anew and keep that descriptor to the end, so replacing the path midway cannot redirect
 * the remaining steps. A write passes through a temporary name, and tidying recognises leftovers
 * by the same suffix. Names are used as given; isPlainFileName is a separate check.
 */
#include "store/DataFiles.h"

#include "platform/SafeFiles.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DataFiles {

// NUL is refused because the system calls take C strings: "a", NUL, "b" would arrive there as "a".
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

} // namespace

// O_NOFOLLOW covers the last component of the path only; links in its parents are still followed.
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
        // O_EXCL makes a leftover of the same temporary name fail with EEXIST. That return deletes
        // nothing, since this call did not create the file.
        const Descriptor file(::openat(folder.fd, temporary.constData(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (file.fd < 0) {
            report(error, errno);
            return false;
        }
        // On disk before it gets its name: after a power cut the name never stands for less.
        ok = platform::writeAll(file.fd, bytes) && ::fdatasync(file.fd) == 0;
    }
    if (ok) {
        // A name already taken fails with EEXIST, which skips the fallback: the existing file
        // stays and the temporary one goes.
        ok = ::renameat2(folder.fd, temporary.constData(), folder.fd, finalName.constData(), RENAME_NOREPLACE) == 0;
        // File systems without the flag: the names are fresh UUIDs, a plain rename is as good.
        if (!ok && (errno == EINVAL || errno == ENOSYS))
            ok = ::faccessat(folder.fd, finalName.constData(), F_OK, AT_SYMLINK_NOFOLLOW) != 0
                && ::renameat(folder.fd, temporary.constData(), folder.fd, finalName.constData()) == 0;
    }
    if (!ok) {
        // Reported before the unlinkat, which may overwrite errno.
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

// Must not run during a write, whose temporary file it would delete.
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
        // For mode 0644, the test gives 0044, so the file becomes 0600.
        if (isPartialName(name))
            ::unlinkat(fd, entry->d_name, 0);
        else if ((info.st_mode & 0077) != 0 && ::fchmodat(fd, entry->d_name, info.st_mode & 0700, 0) != 0)
            continue; // left as it is; the next tidy tries again
    }
    ::closedir(listing);
}

} // namespace DataFiles
