#include "settings/StorageSettings.h"

#include "platform/Platform.h"
#include "store/ClipboardStore.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

StorageSettings::StorageSettings(ClipboardStore& store, platform::Platform& platform, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_platform(platform)
{
}

qint64 StorageSettings::folderSize(const QString& folder)
{
    // Files only: a folder has no size of its own. Links are not followed, so a link out of the
    // data folder cannot make the history look bigger than it is.
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isSymLink())
            total += qMax<qint64>(0, info.size());
    }
    return total;
}

void StorageSettings::measure()
{
    updateUsage();
    // A history of many images is a walk of thousands of files: not on the thread that draws.
    const quint64 walk = ++m_walks;
    const QString folder = m_store.baseDir();
    QPointer<StorageSettings> guard(this);
    QThreadPool::globalInstance()->start([walk, folder, guard] {
        const qint64 bytes = folderSize(folder);
        // Handed back through the application object, which outlives every settings model; the
        // guard is only looked at on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [walk, bytes, guard] {
                if (guard)
                    guard->sized(walk, bytes);
            },
            Qt::QueuedConnection);
    });
}

void StorageSettings::sized(quint64 walk, qint64 bytes)
{
    // An older walk that ends after a newer one began would show a stale size.
    if (walk != m_walks)
        return;
    m_bytes = bytes;
    updateUsage();
}

void StorageSettings::updateUsage()
{
    QString usage = QString::number(m_store.items().size()) + QStringLiteral("개");
    if (m_bytes)
        usage += QStringLiteral(", ") + QLocale().formattedDataSize(*m_bytes, 1, QLocale::DataSizeSIFormat);
    if (usage == m_usage)
        return;
    m_usage = usage;
    emit usageChanged();
}

void StorageSettings::openHistoryFolder()
{
    m_platform.workspace().openURL(QUrl::fromLocalFile(m_store.baseDir()));
}

void StorageSettings::clearHistory()
{
    platform::Alert alert;
    alert.message = QStringLiteral("클립보드 기록을 지우시겠습니까?");
    alert.informative = QStringLiteral("고정한 항목은 남기고 나머지를 모두 지웁니다.\n되돌릴 수 없습니다.");
    alert.buttons = { QStringLiteral("지우기"), QStringLiteral("취소") };
    alert.destructiveButton = 0;
    if (m_platform.dialogs().run(alert) != platform::alertFirstButton)
        return;
    m_store.clearUnpinned();
    measure();
}
