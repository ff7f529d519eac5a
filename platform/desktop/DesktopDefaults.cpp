#include "DesktopDefaults.h"

#include "platform/Log.h"
#include "platform/SafeFiles.h"
#include "platform/desktop/freedesktop/DesktopPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace platform {

DesktopDefaults::DesktopDefaults()
    : DesktopDefaults(DesktopPaths().config() + QStringLiteral("/com.tavrilo.app.conf"))
{
}

DesktopDefaults::DesktopDefaults(QString path)
    : m_path(std::move(path))
{
    load();
    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, &m_quitWatch, [this] { flush(); });
}

DesktopDefaults::~DesktopDefaults()
{
    if (!m_writer.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_writer.join();
}

void DesktopDefaults::load()
{
    int error = 0;
    const std::optional<QByteArray> text = readRegularFile(m_path, maximumBytes, &error);
    if (!text) {
        if (error == ENOENT)
            return;
        m_writable = false;
        const QString reason = error == EINVAL ? QStringLiteral("not a regular file")
            : error == EFBIG                   ? QStringLiteral("larger than %1 MB").arg(maximumBytes >> 20)
                                               : QString::fromLocal8Bit(std::strerror(error));
        qCCritical(appLogCategory).noquote()
            << QStringLiteral("preferences could not be read, changes are kept for this run only: %1: %2")
                   .arg(m_path, reason);
        return;
    }
    // Does not call written(): loading never rewrites the file.
    const qsizetype unread = parse(*text);
    m_lastHanded = serialize();
    if (unread > 0)
        qCCritical(appLogCategory).noquote()
            << QStringLiteral("preferences file is damaged: %1 lines could not be read and are kept as they are: %2")
                   .arg(unread)
                   .arg(m_path);
}

void DesktopDefaults::written()
{
    if (!m_writable)
        return;
    QByteArray text = serialize();
    if (text == m_lastHanded)
        return;
    m_lastHanded = text;
    {
        std::lock_guard lock(m_mutex);
        m_pending = std::move(text);
    }
    if (!m_writer.joinable())
        m_writer = std::thread([this] { writeLoop(); });
    m_changed.notify_all();
}

void DesktopDefaults::flush()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_pending && !m_writing; });
}

void DesktopDefaults::writeLoop()
{
    QString lastFailure; // logged once until a write succeeds or fails otherwise
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_pending || m_stopping; });
        if (!m_pending)
            return;
        const QByteArray text = std::move(*m_pending);
        m_pending.reset();
        m_writing = true;
        lock.unlock();

        QDir().mkpath(QFileInfo(m_path).absolutePath());
        // 0600 from the first byte, so the values are never readable by others, not even for a
        // moment.
        const std::optional<QString> failure = replaceFile(m_path, text, 0600);
        if (failure && *failure != lastFailure)
            qCCritical(appLogCategory).noquote()
                << QStringLiteral("preferences could not be saved: %1: %2").arg(m_path, *failure);
        lastFailure = failure.value_or(QString());

        lock.lock();
        m_writing = false;
        m_changed.notify_all();
    }
}

} // namespace platform
