#include "store/ClipboardStore.h"

#include "platform/Platform.h"
#include "store/DataFiles.h"
#include "store/LegacyImport.h"
#include "store/RecordingRules.h"
#include "store/TextRecognizer.h"

#include <QSet>

#include <algorithm>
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
    , m_keeper(m_folder, m_items, platform)
    , m_recorder(platform, m_preferences, *this)
{
    m_isPaused = RecordingRules::pausedUntil(platform).has_value();
    m_items = m_keeper.open();
    LegacyImport import(baseDir(), m_preferences, platform.clock(), platform.log());
    mergeImported(import.run(m_items, m_keeper.database()));
    if (import.failed())
        m_keeper.tellHistoryNotKept(HistoryProblem::importFailed);
    m_searchIndex.reset();

    // An image held in memory reached its folder: its text is read now that there is a file.
    connect(&m_keeper, &HistoryKeeper::imageWritten, this, [this](const QString& name) {
        for (const ClipItem& item : std::as_const(m_items))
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
    for (const ClipItem& item : imported) {
        m_items.append(item);
        indexText(item);
    }
    // Stable: on equal dates an entry that was already there stays before an imported one.
    std::stable_sort(m_items.begin(), m_items.end(), [](const ClipItem& a, const ClipItem& b) { return a.date > b.date; });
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
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        ClipItem& existing = m_items[i];
        if (existing.kind != ClipItem::Kind::image || (existing.imageHash != hash && existing.imageHash != encodedHash))
            continue;
        if (existing.imageHash != hash) {
            existing.imageHash = hash;
            const QUuid id = existing.id;
            save(QStringLiteral("image hash"), [&](HistoryDatabase& database) { database.setImageHash(hash, id); });
        }
        moveToTop(i, source);
        return m_items.first().id;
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
    std::optional<qsizetype> match;
    // A copied text can be megabytes: it is normalised once, for the index and the comparison.
    std::optional<size_t> textKey;
    switch (item.kind) {
    case ClipItem::Kind::text: {
        ensureTextIndex();
        const QString normalized = item.text.normalized(QString::NormalizationForm_C);
        textKey = qHash(normalized);
        const QList<QUuid> candidates = m_textIndex.values(*textKey);
        if (candidates.isEmpty())
            break;
        for (qsizetype i = 0; i < m_items.size() && !match; ++i) {
            const ClipItem& existing = m_items[i];
            if (existing.kind == ClipItem::Kind::text && candidates.contains(existing.id)
                && (existing.text == item.text || existing.text.normalized(QString::NormalizationForm_C) == normalized))
                match = i;
        }
        break;
    }
    case ClipItem::Kind::image:
        for (qsizetype i = 0; i < m_items.size() && !match; ++i)
            if (m_items[i].kind == ClipItem::Kind::image && m_items[i].imageHash && item.imageHash
                && *m_items[i].imageHash == *item.imageHash)
                match = i;
        break;
    case ClipItem::Kind::files:
        for (qsizetype i = 0; i < m_items.size() && !match; ++i)
            if (m_items[i].kind == ClipItem::Kind::files && ClipItem::sameFileList(m_items[i].filePaths, item.filePaths))
                match = i;
        break;
    }

    if (match) {
        if (rtf) {
            m_items[*match].hasRTF = true;
            const QUuid id = m_items[*match].id;
            if (!save(QStringLiteral("formatting"), [&](HistoryDatabase& database) { database.setRTF(*rtf, id); }))
                m_keeper.holdRTF(id, *rtf);
        }
        moveToTop(*match, item.sourceApp);
    } else {
        m_items.prepend(item);
        m_searchIndex.inserted(0);
        if (textKey)
            m_textIndex.insert(*textKey, item.id);
        emit itemsChanged();
        if (!save(QStringLiteral("item"), [&](HistoryDatabase& database) { database.insert(item, rtf); }) && rtf)
            m_keeper.holdRTF(item.id, *rtf);
    }
    return m_items.first().id;
}

void ClipboardStore::moveToTop(qsizetype index, const std::optional<QString>& source)
{
    m_items.move(index, 0);
    m_searchIndex.moved(index, 0);
    ClipItem& moved = m_items.first();
    moved.date = m_platform.clock().now();
    if (source)
        moved.sourceApp = source;
    const ClipItem item = moved;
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
    return DataFiles::readRegularFile(*path, DataFiles::maximumImageBytes);
}

void ClipboardStore::used(const QUuid& id)
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i].id == id) {
            moveToTop(i, std::nullopt);
            return;
        }
}

bool ClipboardStore::isPlainFileName(const QString& name)
{
    return DataFiles::isPlainFileName(name);
}

// MARK: retention

QList<ClipItem> ClipboardStore::expired(Period text, Period image) const
{
    return m_retention.expired(m_items, text, image);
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
    for (const ClipItem& item : std::as_const(m_items))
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

    const qsizetype before = m_items.size();
    m_searchIndex.removing(ids);
    m_items.removeIf([&](const ClipItem& item) {
        if (!ids.contains(item.id))
            return false;
        unindexText(item);
        return true;
    });
    if (m_items.size() != before)
        emit itemsChanged();
    save(QStringLiteral("deletion"), [&](HistoryDatabase& database) { database.deleteIds(order); });
}

void ClipboardStore::deleteItem(const QUuid& id)
{
    QList<ClipItem> matching;
    for (const ClipItem& item : std::as_const(m_items))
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
        for (const ClipItem& item : std::as_const(m_items))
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
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id != id)
            continue;
        m_items[i].pinned = !m_items[i].pinned;
        emit itemsChanged();
        const ClipItem item = m_items[i];
        save(QStringLiteral("pin"), [&](HistoryDatabase& database) { database.update(item); });
        return;
    }
}

void ClipboardStore::sweep()
{
    bool removed = false;
    {
        // The list shares the entries' texts: they are freed only once it is gone.
        const QList<ClipItem> due = m_retention.due(m_items);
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
    m_searchIndex.prepare(this);
}

SearchKey ClipboardStore::searchKey(const ClipItem& item)
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).id == item.id)
            return m_searchIndex.key(i);
    SearchKey key = item.searchKey();
    key.compactInitials();
    return key;
}

// MARK: duplicate index

size_t ClipboardStore::textHash(const QString& text)
{
    return qHash(text.normalized(QString::NormalizationForm_C));
}

void ClipboardStore::ensureTextIndex()
{
    if (m_textIndexReady)
        return;
    m_textIndex.clear();
    m_textIndexReady = true;
    for (const ClipItem& item : std::as_const(m_items))
        indexText(item);
}

void ClipboardStore::indexText(const ClipItem& item)
{
    if (item.kind == ClipItem::Kind::text && m_textIndexReady)
        m_textIndex.insert(textHash(item.text), item.id);
}

void ClipboardStore::unindexText(const ClipItem& item)
{
    if (item.kind == ClipItem::Kind::text && m_textIndexReady)
        m_textIndex.remove(textHash(item.text), item.id);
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
        auto it = std::find_if(m_items.begin(), m_items.end(), [&](const ClipItem& entry) { return entry.id == id; });
        if (it == m_items.end())
            return;
        it->imageText = *text;
        // The indexed key lacks the image's words; the next search builds it again with them.
        m_searchIndex.changed(it - m_items.begin());
        const ClipItem updated = *it;
        emit itemsChanged();
        save(QStringLiteral("image text"), [&](HistoryDatabase& database) { database.update(updated); });
    });
}

void ClipboardStore::readPendingImages()
{
    QList<ClipItem> pending;
    for (const ClipItem& item : std::as_const(m_items))
        if (item.kind == ClipItem::Kind::image && !item.imageText)
            pending.append(item);
    for (const ClipItem& item : std::as_const(pending))
        readText(item);
}
