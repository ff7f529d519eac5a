#include "store/HistoryKeeper.h"

#include "platform/Platform.h"
#include "store/DataFiles.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

#include <cerrno>
#include <cstring>

namespace {

// RTF and PNG bytes that only the database or the images folder would hold, kept in memory
// while they cannot be written. Beyond this, a new copy's bytes are not held.
constexpr qsizetype maximumPendingBytes = 256LL * 1024 * 1024;

struct Notice {
    QString identifier;
    QString title;
    QString body;
};

Notice noticeFor(HistoryKeeper::Problem problem)
{
    using Problem = HistoryKeeper::Problem;
    switch (problem) {
    case Problem::readOnly:
        return { QStringLiteral("history-read-only"), QStringLiteral("클립보드 기록을 저장할 수 없습니다"),
                 QStringLiteral(
                     "데이터 폴더에 쓸 수 없어 지금까지의 기록을 읽기 전용으로 열었습니다. 새로 복사한 항목은 "
                     "메모리에 보관되며, 폴더에 다시 쓸 수 있게 되면 저장됩니다. 그 전에 종료하면 사라집니다.") };
    case Problem::diskFull:
        return { QStringLiteral("history-disk-full"), QStringLiteral("디스크 공간이 부족합니다"),
                 QStringLiteral("복사한 항목을 기록에 저장하지 못해 메모리에 보관하고 있습니다. 공간이 생기면 다음에 "
                                "복사할 때 함께 저장됩니다. 그 전에 종료하면 사라집니다.") };
    case Problem::notAHistory:
        return { QStringLiteral("history-not-a-history"), QStringLiteral("클립보드 기록 파일을 쓸 수 없습니다"),
                 QStringLiteral("데이터 폴더의 history.sqlite가 이 프로그램의 기록 파일이 아니어서 그대로 두었습니다. "
                                "복사한 항목은 메모리에 보관되며, 그 자리를 비우면 새 기록 파일에 저장됩니다. 그 전에 "
                                "종료하면 사라집니다.") };
    case Problem::newerHistory:
        return { QStringLiteral("history-newer"), QStringLiteral("클립보드 기록 파일을 쓸 수 없습니다"),
                 QStringLiteral("데이터 폴더의 history.sqlite는 이 프로그램의 더 새로운 버전이 만든 기록 파일이어서 "
                                "그대로 두었습니다. 복사한 항목은 메모리에 보관되며, 그 자리를 비우면 새 기록 파일에 "
                                "저장됩니다. 그 전에 종료하면 사라집니다.") };
    case Problem::imagesRefused:
        return { QStringLiteral("history-images-refused"), QStringLiteral("복사한 이미지를 저장할 수 없습니다"),
                 QStringLiteral(
                     "데이터 폴더의 images가 실제 폴더가 아니어서(링크이거나 없음) 복사한 이미지를 메모리에 "
                     "보관하고 있습니다. 실제 폴더가 되면 다음에 복사할 때 함께 저장됩니다. 그 전에 종료하면 "
                     "사라집니다.") };
    case Problem::importFailed:
        return { QStringLiteral("history-import-failed"), QStringLiteral("이전 기록을 가져오지 못했습니다"),
                 QStringLiteral("데이터 폴더의 history.json을 읽거나 가져올 수 없어 파일을 그대로 두었습니다. 이전 "
                                "버전의 기록은 목록에 들어오지 않았으며, 지금의 기록과 새로 복사한 항목은 그대로 "
                                "저장됩니다.") };
    case Problem::notOpened:
        return { QStringLiteral("history-not-opened"), QStringLiteral("클립보드 기록을 열 수 없습니다"),
                 QStringLiteral(
                     "기록 파일을 열지 못해 파일은 그대로 두었습니다. 이번 실행에서 복사한 항목은 메모리에만 "
                     "보관되며 종료하면 사라집니다.") };
    case Problem::writeFailed:
        break;
    }
    return { QStringLiteral("history-write-failed"), QStringLiteral("클립보드 기록을 저장하지 못했습니다"),
             QStringLiteral(
                 "복사한 항목을 기록 파일에 쓰지 못해 메모리에 보관하고 있습니다. 다시 쓸 수 있게 되면 다음에 "
                 "복사할 때 함께 저장됩니다. 그 전에 종료하면 사라집니다.") };
}

// An image file that could not be written: logged, and the user told why.
HistoryKeeper::Problem imageProblem(platform::Log& log, int error)
{
    log.error(QStringLiteral("could not save image: %1").arg(QString::fromLocal8Bit(std::strerror(error))));
    return error == ENOSPC || error == EDQUOT ? HistoryKeeper::Problem::diskFull : HistoryKeeper::Problem::writeFailed;
}

bool differs(const ClipItem& memory, const ClipItem& stored)
{
    return memory.date != stored.date || memory.pinned != stored.pinned || memory.sourceApp != stored.sourceApp
        || memory.imageText != stored.imageText;
}

} // namespace

HistoryKeeper::HistoryKeeper(HistoryFolder& folder, const QList<ClipItem>& items, platform::Platform& platform,
                             QObject* parent)
    : QObject(parent)
    , m_folder(folder)
    , m_items(items)
    , m_platform(platform)
{
}

HistoryKeeper::~HistoryKeeper() = default;

QList<ClipItem> HistoryKeeper::open()
{
    HistoryFolder::Opened opened = m_folder.open(m_platform.clock().now());
    m_database = std::move(opened.database);
    m_waitingForFreePath = opened.waitingForFreePath;
    // Whatever memory comes to hold is ahead of the new file that is to be made: the hourly try
    // and the end of the run write it there, also when nothing is copied after the name is freed.
    m_behind = m_waitingForFreePath;
    if (opened.problem)
        tellHistoryNotKept(*opened.problem);
    return std::move(opened.items);
}

void HistoryKeeper::close()
{
    // A last chance for what could not be written during the run.
    if (m_behind)
        catchUp(QStringLiteral("history"));
    m_database.reset();
}

bool HistoryKeeper::save(const QString& action, const std::function<void(HistoryDatabase&)>& work)
{
    // Memory already holds the change: catching up writes it together with all that came before.
    if (m_behind || m_waitingForFreePath || (m_database && m_database->isReadOnly()))
        return catchUp(action);
    if (!m_database)
        return false;
    try {
        work(*m_database);
        return true;
    } catch (const HistoryDatabase::Failure& failure) {
        m_platform.log().error(QStringLiteral("could not save %1: %2").arg(action, failure.text()));
        fellBehind(problemFor(failure.code));
    } catch (const std::exception& error) {
        m_platform.log().error(QStringLiteral("could not save %1: %2").arg(action, QString::fromUtf8(error.what())));
    }
    return false;
}

void HistoryKeeper::releaseMemory()
{
    if (m_database)
        m_database->releaseMemory();
}

void HistoryKeeper::catchUpIfBehind(const QString& action)
{
    if (m_behind)
        catchUp(action);
}

std::optional<QByteArray> HistoryKeeper::rtf(const QUuid& id) const
{
    if (const auto held = m_pendingRTF.constFind(id); held != m_pendingRTF.constEnd())
        return *held;
    if (!m_database)
        return std::nullopt;
    try {
        return m_database->rtf(id);
    } catch (const HistoryDatabase::Failure&) {
        return std::nullopt;
    }
}

std::optional<QByteArray> HistoryKeeper::heldImage(const QString& name) const
{
    if (const auto held = m_pendingImages.constFind(name); held != m_pendingImages.constEnd())
        return *held;
    return std::nullopt;
}

void HistoryKeeper::forgetRTF(const QUuid& id)
{
    if (const auto held = m_pendingRTF.constFind(id); held != m_pendingRTF.constEnd()) {
        m_pendingBytes -= held->size();
        m_pendingRTF.erase(held);
    }
}

bool HistoryKeeper::forgetImage(const QString& name)
{
    const auto held = m_pendingImages.constFind(name);
    if (held == m_pendingImages.constEnd())
        return false;
    m_pendingBytes -= held->size();
    m_pendingImages.erase(held);
    return true;
}

HistoryKeeper::Problem HistoryKeeper::problemFor(int sqliteCode)
{
    switch (sqliteCode & 0xFF) {
    case 13: // SQLITE_FULL
        return Problem::diskFull;
    case 8: // SQLITE_READONLY
        return Problem::readOnly;
    default:
        return Problem::writeFailed;
    }
}

void HistoryKeeper::fellBehind(Problem problem)
{
    m_behind = true;
    tellHistoryNotKept(problem);
}

bool HistoryKeeper::catchUp(const QString& action)
{
    if (!m_database) {
        // Only a name that was taken by something else is tried again, and only once it is free:
        // a file that could not be opened (locked, unreadable) is left alone for this run.
        if (!m_waitingForFreePath || !m_folder.isDatabasePathFree())
            return false;
        try {
            m_database = m_folder.openWritable();
        } catch (const HistoryDatabase::Failure& failure) {
            m_platform.log().error(QStringLiteral("could not save %1: %2").arg(action, failure.text()));
            return false;
        }
        m_waitingForFreePath = false;
        m_behind = true;
    } else if (m_database->isReadOnly()) {
        m_behind = true; // memory is ahead of the file from now on
        try {
            m_database = m_folder.openWritable();
        } catch (const HistoryDatabase::Failure&) {
            return false; // still not writable; said once already
        }
    }

    // Entries whose image still waits for its file are left out of the database until it is
    // written; everything else is written now, so a text copied meanwhile is not lost with them.
    const bool imagesWritten = writePendingImages();
    try {
        writeBack();
    } catch (const HistoryDatabase::Failure& failure) {
        m_platform.log().error(QStringLiteral("could not save %1: %2").arg(action, failure.text()));
        tellHistoryNotKept(problemFor(failure.code));
        return false;
    } catch (const std::exception& error) {
        m_platform.log().error(QStringLiteral("could not save %1: %2").arg(action, QString::fromUtf8(error.what())));
        return false;
    }
    m_behind = !imagesWritten;
    return imagesWritten;
}

void HistoryKeeper::writeBack()
{
    // Memory is the history: every entry it holds is written as it is, every row it no longer
    // holds is deleted. Rows the loader skips (another tool's malformed rows) are not seen and
    // stay untouched.
    QHash<QUuid, ClipItem> stored;
    for (ClipItem& row : m_database->load())
        stored.insert(row.id, std::move(row));
    QSet<QUuid> inMemory;
    inMemory.reserve(m_items.size());
    m_database->transaction([&] {
        for (const ClipItem& item : std::as_const(m_items)) {
            inMemory.insert(item.id);
            if (item.imageFile && m_pendingImages.contains(*item.imageFile))
                continue;
            const auto held = m_pendingRTF.constFind(item.id);
            const auto row = stored.constFind(item.id);
            if (row == stored.constEnd()) {
                m_database->insert(item, held != m_pendingRTF.constEnd() ? std::optional(*held) : std::nullopt);
                continue;
            }
            if (differs(item, *row))
                m_database->update(item);
            if (held != m_pendingRTF.constEnd())
                m_database->setRTF(*held, item.id);
        }
    });
    QList<QUuid> gone;
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
        if (!inMemory.contains(it.key()))
            gone.append(it.key());
    if (!gone.isEmpty())
        m_database->deleteIds(gone);
    for (const QByteArray& rtf : std::as_const(m_pendingRTF))
        m_pendingBytes -= rtf.size();
    m_pendingRTF.clear();
}

bool HistoryKeeper::writePendingImages()
{
    if (m_pendingImages.isEmpty())
        return true;
    if (!m_folder.imagesFolderUsable())
        return false;
    const DataFiles::ImageFolder folder = m_folder.images();
    for (auto it = m_pendingImages.begin(); it != m_pendingImages.end();) {
        int error = 0;
        if (!folder.write(it.key(), it.value(), &error)) {
            tellHistoryNotKept(imageProblem(m_platform.log(), error));
            return false;
        }
        const QString name = it.key();
        m_pendingBytes -= it.value().size();
        it = m_pendingImages.erase(it);
        // Its text is read now that there is a file to read it from.
        emit imageWritten(name);
    }
    return true;
}

bool HistoryKeeper::holdRTF(const QUuid& id, const QByteArray& rtf)
{
    // Without a database to come back to, nothing held would ever be written.
    if (!m_database && !m_waitingForFreePath)
        return false;
    if (m_pendingBytes + rtf.size() > maximumPendingBytes)
        return false;
    if (const auto previous = m_pendingRTF.constFind(id); previous != m_pendingRTF.constEnd())
        m_pendingBytes -= previous->size();
    m_pendingRTF.insert(id, rtf);
    m_pendingBytes += rtf.size();
    return true;
}

bool HistoryKeeper::holdImage(const QString& name, const QByteArray& png, std::optional<int> error)
{
    tellHistoryNotKept(error ? imageProblem(m_platform.log(), *error) : Problem::imagesRefused);
    if (m_pendingBytes + png.size() > maximumPendingBytes)
        return false;
    m_pendingImages.insert(name, png);
    m_pendingBytes += png.size();
    m_behind = true;
    return true;
}

void HistoryKeeper::tellHistoryNotKept(Problem problem)
{
    const quint32 bit = 1u << unsigned(problem);
    if (m_toldProblems & bit)
        return;
    m_toldProblems |= bit;

    // From the event loop: the store may be under construction, and an alert is modal.
    const Notice notice = noticeFor(problem);
    QPointer<HistoryKeeper> self(this);
    QTimer::singleShot(0, this, [self, notice] {
        if (!self)
            return;
        // The answer may arrive on any thread; only the granted flag counts.
        self->m_platform.notifications().requestAuthorization([self, notice](bool granted) {
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, notice, granted] {
                    if (!self)
                        return;
                    if (granted) {
                        platform::Notification notification;
                        notification.identifier = notice.identifier;
                        notification.title = notice.title;
                        notification.body = notice.body;
                        self->m_platform.notifications().add(notification);
                        return;
                    }
                    platform::Alert alert;
                    alert.message = notice.title;
                    alert.informative = notice.body;
                    alert.buttons = { QStringLiteral("확인") };
                    self->m_platform.dialogs().run(alert);
                },
                Qt::QueuedConnection);
        });
    });
}
