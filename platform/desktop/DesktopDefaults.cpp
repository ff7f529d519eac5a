#include "DesktopDefaults.h"

#include "DesktopPaths.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

DesktopDefaults::DesktopDefaults()
    : DesktopDefaults(DesktopPaths().config() + QStringLiteral("/com.tavrilo.app.conf"))
{
}

DesktopDefaults::DesktopDefaults(QString path)
    : m_path(std::move(path))
{
    load();
}

void DesktopDefaults::load()
{
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_writable = false;
        qCCritical(appLogCategory).noquote()
            << QStringLiteral("preferences could not be read, changes are kept for this run only: %1: %2")
                   .arg(m_path, file.errorString());
        return;
    }
    const QByteArray text = file.readAll();
    parse(text); // does not call written(): loading never rewrites the file

    qsizetype lines = 0;
    for (const QByteArray& line : text.split('\n'))
        if (!line.trimmed().isEmpty() && !line.startsWith('#'))
            ++lines;
    const qsizetype kept = serialize().count('\n');
    if (kept < lines)
        qCCritical(appLogCategory).noquote()
            << QStringLiteral("preferences file is damaged: %1 of %2 lines could not be read and are dropped: %3")
                   .arg(lines - kept).arg(lines).arg(m_path);
}

void DesktopDefaults::written()
{
    if (!m_writable)
        return;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    bool ok = file.open(QIODevice::WriteOnly);
    // The temporary file gets the mode before any byte is in it, so the values are never
    // readable by others, not even for a moment.
    ok = ok && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray text = serialize();
    ok = ok && file.write(text) == text.size();
    ok = ok && file.commit();
    if (!ok)
        qCCritical(appLogCategory).noquote()
            << QStringLiteral("preferences could not be saved: %1: %2").arg(m_path, file.errorString());
}

} // namespace platform
