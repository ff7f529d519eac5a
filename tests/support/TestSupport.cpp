/*
 * Pumps the event loop for tests that wait on a result, and gives them small file helpers, a
 * folder that refuses new files and a colour measure for rendered pictures. The waits share one
 * pattern, processing events until a condition or a deadline, and waitForQueuedWork is built on
 * waitFor. ReadOnlyFolder changes the real folder, so its destructor runs undo.
 */
#include "TestSupport.h"

#include <QHash>

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>

namespace testsupport {

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        // The condition is asked once more at the deadline, as the last events may have fulfilled
        // it.
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

bool waitForQueuedWork(int timeoutMs)
{
    // Zero-delay timers fire, and queued calls arrive, in the order they were made: a marker
    // made last, timer then queued call, comes through after everything made before it.
    bool done = false;
    QTimer::singleShot(0, qApp, [&done] {
        QMetaObject::invokeMethod(
            qApp, [&done] { done = true; }, Qt::QueuedConnection);
    });
    return waitFor([&done] { return done; }, timeoutMs);
}

void spin(int ms)
{
    QDeadlineTimer deadline(ms);
    // The body runs before the deadline is checked, so spin(0) still makes one pass.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
    } while (!deadline.hasExpired());
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as failure; an existing file is truncated.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

unsigned fileMode(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // The mask drops the file type: a regular file of mode 0100600 gives 0600.
    return info.st_mode & 0777;
}

namespace {

bool runCommand(const QString& program, const QStringList& arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

bool canCreateFileIn(const QString& folder)
{
    // Creating a file asks the kernel itself, which also covers root and read-only mounts.
    QFile probe(folder + QStringLiteral("/.probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.remove();
    return true;
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(QString folder) : m_folder(std::move(folder))
{
    ::chmod(QFile::encodeName(m_folder).constData(), 0500);
    if (!canCreateFileIn(m_folder)) {
        ok = true;
        return;
    }
    // Binding the folder onto itself gives it its own mount, so the remount leaves the rest of the
    // file system writable. m_mounted is set before the remount, so undo unmounts even if that
    // fails.
    m_mounted = runCommand(QStringLiteral("mount"), { QStringLiteral("--bind"), m_folder, m_folder });
    ok = m_mounted
        && runCommand(QStringLiteral("mount"), { QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), m_folder })
        && !canCreateFileIn(m_folder);
}

ReadOnlyFolder::~ReadOnlyFolder() { undo(); }

void ReadOnlyFolder::undo()
{
    // Unmounting comes first, because a read-only mount refuses the chmod.
    if (m_mounted)
        runCommand(QStringLiteral("umount"), { QStringLiteral("-l"), m_folder });
    m_mounted = false;
    ::chmod(QFile::encodeName(m_folder).constData(), 0700);
}

std::pair<QRgb, double> backgroundAndTextContrast(const QImage& picture,
                                                  const std::function<double(const QColor&, const QColor&)>& contrast)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    // Every second pixel each way is sampled: 100 by 40 gives 1000 samples.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    // An empty picture yields background 0 and contrast 1.
    double strongest = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        strongest = std::max(strongest, contrast(QColor(background), QColor(it.key())));
    return { background, strongest };
}

} // namespace testsupport
