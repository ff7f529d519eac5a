#include "store/ClipboardStore.h"

#include "platform/Platform.h"
#include "platform/SafeFiles.h"
#include "store/DataFiles.h"
#include "store/LegacyImport.h"
#include "store/RecordingRules.h"
#include "store/TextRecognizer.h"

#include <QSet>

#include <malloc.h>

namespace {

constexpr std::chrono::hours sweepInterval { 1 };

} // namespace

ClipboardStore::ClipboardStore(platform::Platform& platform, std::chrono::milliseconds busyTimeout, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_preferences(platform.defaults())
    , m_retention(m_preferences, platform.clock())
    , m_folder(platform.paths().applicationSupport() + QStringLiteral("/Tavrilo"), platform.log(), busyTimeout)
    , m_keeper(m_folder, m_list.items(), platform)
    , m_recorder(platform, m_preferences, *this)
{
    m_isPaused = RecordingRules::pausedUntil(platform).has_value();
    m_list.assign(m_keeper.open());
    LegacyImport import(baseDir(), m_preferences, platform.clock(), platform.log());
    mergeImported(import.run(m_list.items(), m_keeper.database()));
    if (import.failed())
        m_keeper.tellHistoryNotKept(HistoryProblem::importFailed);

    // An image held in memory reached its folder: its text is read now that there is a file.
    connect(&m_keeper, &HistoryKeeper::imageWritten, this, [this](const QString& name) {
        for (const ClipItem& item : m_list.items())
            if (item.imageFile == name) {
                readText(item);
                return;
            }
    });
}

void ClipboardStore::mergeImported(const QList<ClipItem>& imported)
{
    if (imported.isEmpty())
        return;
    m_list.merge(imported);
    emit itemsChanged();
}

ClipboardStore::~ClipboardStore() = default;

// MARK: lifecycle

void ClipboardStore::start()
{
    sweep();
    readPendingImages();
    prepareSearch();

    m_sweepTimer = m_platform.timers().repeating(sweepInterval, [this] { sweep(); });

    m_recorder.start();
}

void ClipboardStore::close()
{
    m_recorder.stop();
    m_sweepTimer.reset();
    m_keeper.close();
}

// MARK: capture

void ClipboardStore::poll()
{
    m_recorder.poll();
}

bool ClipboardStore::refreshPause()
{
    setPaused(RecordingRules::pausedUntil(m_platform).has_value());
    return m_isPaused;
}

std::optional<QUuid> ClipboardStore::takeImage(QSize size, const QByteArray& png, const QString& hash,
                                               const QString& encodedHash, const std::optional<QString>& source)
{
    // Entries recorded before images were known by their pixels hold the hash of their PNG file,
    // which this program's encoding still gives for the same pixels: such an entry is the same
    // picture, and takes the pixels' hash from now on.
    if (const std::optional<qsizetype> i = m_list.findImage(hash, encodedHash)) {
        const ClipItem& existing = m_list.at(*i);
        if (existing.imageHash != hash) {
            m_list.setImageHash(*i, hash);
            const QUuid id = existing.id;
            save(QStringLiteral("image hash"), [&](HistoryDatabase& database) { database.setImageHash(hash, id); });
        }
        moveToTop(*i, source);
        return m_list.at(0).id;
    }

    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
    // An image that cannot be written now (the images folder is a link, the disk is full) waits
    // in memory, and the user is told.
    const bool usable = m_folder.imagesFolderUsable();
    int writeError = 0;
    if ((!usable || !m_folder.images().write(name, png, &writeError))
        && !m_keeper.holdImage(name, png, usable ? std::optional(writeError) : std::nullopt))
        return std::nullopt;

    ClipItem item;
    item.id = QUuid::createUuid();
    item.kind = ClipItem::Kind::image;
    item.text = QStringLiteral("이미지 %1×%2").arg(size.width()).arg(size.height());
    item.imageFile = name;
    item.imageHash = hash;
    item.date = m_platform.clock().now();
    item.sourceApp = source;
    take(item, std::nullopt);
    // An image still waiting for its file is read once the file is written.
    if (!m_keeper.isImageHeld(name))
        readText(item);
    return item.id;
}

QUuid ClipboardStore::take(ClipItem item, const std::optional<QByteArray>& rtf)
{
    if (const std::optional<qsizetype> match = m_list.prependUnlessPresent(item)) {
        if (rtf) {
            m_list.setHasRTF(*match);
            const QUuid id = m_list.at(*match).id;
            if (!save(QStringLiteral("formatting"), [&](HistoryDatabase& database) { database.setRTF(*rtf, id); }))
                m_keeper.holdRTF(id, *rtf);
        }
        moveToTop(*match, item.sourceApp);
    } else {
        emit itemsChanged();
        if (!save(QStringLiteral("item"), [&](HistoryDatabase& database) { database.insert(item, rtf); }) && rtf)
            m_keeper.holdRTF(item.id, *rtf);
    }
    return m_list.at(0).id;
}

void ClipboardStore::moveToTop(qsizetype index, const std::optional<QString>& source)
{
    m_list.moveToTop(index, m_platform.clock().now(), source);
    const ClipItem item = m_list.at(0);
    emit itemsChanged();
    save(QStringLiteral("date"), [&](HistoryDatabase& database) { database.update(item); });
}

bool ClipboardStore::copyToPasteboard(const ClipItem& item, PasteForm form)
{
    return m_recorder.write(item, form, Recorder::Use::used);
}

std::optional<QByteArray> ClipboardStore::rtf(const ClipItem& item) const
{
    return m_keeper.rtf(item.id);
}

std::optional<QByteArray> ClipboardStore::png(const ClipItem& item) const
{
    const std::optional<QString> path = imagePath(item);
    if (!path)
        return std::nullopt;
    if (std::optional<QByteArray> held = m_keeper.heldImage(*item.imageFile))
        return held;
    return platform::readRegularFile(*path, DataFiles::maximumImageBytes);
}

void ClipboardStore::used(const QUuid& id)
{
    if (const std::optional<qsizetype> index = m_list.indexOf(id))
        moveToTop(*index, std::nullopt);
}

// MARK: retention

QList<ClipItem> ClipboardStore::expired(Period text, Period image) const
{
    return m_retention.expired(m_list.items(), text, image);
}

void ClipboardStore::remove(const QList<ClipItem>& list)
{
    if (list.isEmpty())
        return;
    QSet<QUuid> ids;
    QList<QUuid> order;
    for (const ClipItem& item : list)
        if (!ids.contains(item.id)) {
            ids.insert(item.id);
            order.append(item.id);
        }

    // Two entries can share one image file (the older history could hold such pairs): a file
    // goes only when no entry that stays still names it.
    QSet<QString> namesInUse;
    for (const ClipItem& item : m_list.items())
        if (item.imageFile && !ids.contains(item.id))
            namesInUse.insert(*item.imageFile);
    std::optional<bool> deletable; // the folder is looked at once, and only when a file is due
    const DataFiles::ImageFolder folder = m_folder.images();
    for (const ClipItem& item : list) {
        m_keeper.forgetRTF(item.id);
        if (!imagePath(item) || namesInUse.contains(*item.imageFile))
            continue;
        if (m_keeper.forgetImage(*item.imageFile))
            continue; // never written
        if (!deletable)
            deletable = m_folder.imagesFolderUsable();
        if (*deletable)
            folder.remove(*item.imageFile);
    }

    if (m_list.remove(ids))
        emit itemsChanged();
    save(QStringLiteral("deletion"), [&](HistoryDatabase& database) { database.deleteIds(order); });
}

void ClipboardStore::deleteItem(const QUuid& id)
{
    QList<ClipItem> matching;
    for (const ClipItem& item : m_list.items())
        if (item.id == id)
            matching.append(item);
    remove(matching);
    LegacyImport::removeBackup(baseDir());
}

void ClipboardStore::clearUnpinned()
{
    bool removed = false;
    {
        // The list shares the entries' texts: they are freed only once it is gone.
        QList<ClipItem> unpinned;
        for (const ClipItem& item : m_list.items())
            if (!item.pinned)
                unpinned.append(item);
        removed = !unpinned.isEmpty();
        remove(unpinned);
    }
    LegacyImport::removeBackup(baseDir());
    if (removed)
        releaseMemory();
}

void ClipboardStore::togglePin(const QUuid& id)
{
    const std::optional<qsizetype> index = m_list.indexOf(id);
    if (!index)
        return;
    m_list.setPinned(*index, !m_list.at(*index).pinned);
    emit itemsChanged();
    const ClipItem item = m_list.at(*index);
    save(QStringLiteral("pin"), [&](HistoryDatabase& database) { database.update(item); });
}

void ClipboardStore::sweep()
{
    bool removed = false;
    {
        // The list shares the entries' texts: they are freed only once it is gone.
        const QList<ClipItem> due = m_retention.due(m_list.items());
        removed = !due.isEmpty();
        remove(due);
    }
    // Hourly, also without a copy, what could not be written is tried again.
    if (!removed)
        m_keeper.catchUpIfBehind(QStringLiteral("history"));
    else
        releaseMemory();
}

void ClipboardStore::releaseMemory()
{
    // What a large removal freed (the entries, their keys, the database's pages it touched) would
    // otherwise stay with the program until something else trims the heap; the hourly sweep may
    // run for days with the panel never opened.
    m_keeper.releaseMemory();
    ::malloc_trim(0);
}

// MARK: recording rules

void ClipboardStore::pause(std::optional<double> until)
{
    m_recorder.poll();
    m_preferences.setPausedUntil(until);
    setPaused(RecordingRules::pausedUntil(m_platform).has_value());
    m_recorder.followPause();
}

void ClipboardStore::setPaused(bool paused)
{
    if (paused == m_isPaused)
        return;
    m_isPaused = paused;
    emit isPausedChanged();
}

// MARK: search keys

void ClipboardStore::prepareSearch()
{
    m_list.searchIndex().prepare(this);
}

// MARK: text in images

// Text recognition of image entries. An entry is pending while its imageText is none; the first
// reading that returns a string (the empty string included) is final and is never redone.

void ClipboardStore::readText(const ClipItem& item)
{
    // No file, or a stored name that is not a plain file name: nothing to read.
    const std::optional<QString> path = imagePath(item);
    if (!path)
        return;

    const QUuid id = item.id;
    // `this` is the context: the completion is dropped once the store is gone.
    TextRecognizer::read(m_platform, *path, this, [this, id](std::optional<QString> text) {
        // A failed reading keeps the entry pending, so the next start tries again.
        if (!text)
            return;
        // The list may have changed while the image was read: find the entry again.
        const std::optional<qsizetype> index = m_list.indexOf(id);
        if (!index)
            return;
        m_list.setImageText(*index, *text);
        const ClipItem updated = m_list.at(*index);
        emit itemsChanged();
        save(QStringLiteral("image text"), [&](HistoryDatabase& database) { database.update(updated); });
    });
}

void ClipboardStore::readPendingImages()
{
    QList<ClipItem> pending;
    for (const ClipItem& item : m_list.items())
        if (item.kind == ClipItem::Kind::image && !item.imageText)
            pending.append(item);
    for (const ClipItem& item : std::as_const(pending))
        readText(item);
}
