#pragma once

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <functional>
#include <ostream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Things other than a file of the user's own, made under a file's name for a test, and only in a
// temporary folder of that test: a FIFO, a device node, a folder, another user's file, links to
// them and to nothing. Links never lead out of the test's folder.
namespace testsupport {

// An owner that is not the user running the tests.
inline constexpr uid_t strangerId = 54321;

struct OddFile {
    const char* name;
    // Makes it at path; scratch is a folder of the test for whatever a link leads to.
    std::function<bool(const QString& path, const QString& scratch)> make;
    bool regular { false }; // a regular file, which a reader may read (only a writer must not replace it)
};
inline void PrintTo(const OddFile& odd, std::ostream* out)
{
    *out << odd.name;
}

inline bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}
// A character device with the numbers of /dev/zero: read, it would never end.
inline bool makeDevice(const QString& path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
}
inline bool makeStrangersFile(const QString& path)
{
    return writeFile(path, "another user's\n")
        && ::chown(QFile::encodeName(path).constData(), strangerId, strangerId) == 0;
}
inline bool linkTo(const QString& path, const QString& target)
{
    return QFile::link(target, path);
}

// Everything a write must leave as it is.
inline const QList<OddFile>& oddFiles()
{
    static const QList<OddFile> odd {
        { "FIFO", [](const QString& path, const QString&) { return makeFifo(path); } },
        { "Device", [](const QString& path, const QString&) { return makeDevice(path); } },
        { "Folder", [](const QString& path, const QString&) { return QDir().mkpath(path); } },
        { "StrangersFile", [](const QString& path, const QString&) { return makeStrangersFile(path); }, true },
        { "LinkToFIFO",
          [](const QString& path, const QString& scratch) {
              return makeFifo(scratch + "/fifo") && linkTo(path, scratch + "/fifo");
          } },
        { "LinkToDevice",
          [](const QString& path, const QString& scratch) {
              return makeDevice(scratch + "/zero") && linkTo(path, scratch + "/zero");
          } },
        { "LinkToFolder",
          [](const QString& path, const QString& scratch) {
              return QDir().mkpath(scratch + "/folder") && linkTo(path, scratch + "/folder");
          } },
        { "LinkToStrangersFile",
          [](const QString& path, const QString& scratch) {
              return makeStrangersFile(scratch + "/theirs") && linkTo(path, scratch + "/theirs");
          },
          true },
        { "LinkToNothing",
          [](const QString& path, const QString& scratch) { return linkTo(path, scratch + "/missing"); } },
    };
    return odd;
}

// What stands at a name, and where a link there leads, in every detail a replacement changes.
inline QByteArray stateOf(const QString& path)
{
    QByteArray out;
    for (const QString& name : { path, QFileInfo(path).canonicalFilePath() }) {
        struct stat info { };
        if (name.isEmpty() || ::lstat(QFile::encodeName(name).constData(), &info) != 0) {
            out += "none;";
            continue;
        }
        out += QByteArray::number(qulonglong(info.st_ino)) + ' ' + QByteArray::number(info.st_mode, 8) + ' '
            + QByteArray::number(info.st_uid) + ' ' + QByteArray::number(qlonglong(info.st_size)) + ' '
            + QByteArray::number(qlonglong(info.st_mtim.tv_nsec)) + ';';
    }
    return out;
}

} // namespace testsupport
