#pragma once

#include "platform/Timers.h"
#include "store/ClipItem.h"
#include "store/HistoryDatabase.h"
#include "store/HistoryFolder.h"
#include "store/HistoryKeeper.h"
#include "store/HistoryList.h"
#include "store/Preferences.h"
#include "store/Recorder.h"
#include "store/Retention.h"
#include "store/SearchIndex.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

namespace platform {
class Platform;
}

// The single owner of the clipboard history: the in-memory list every view shows, and the
// façade through which the rest of the program reaches it. The list and its changes are the
// store's own (new entries, moves to the top, pins, removals), made through the list and its
// indexes (HistoryList); the rest it hands to one class per concept: the data folder (HistoryFolder), keeping the
// database written (HistoryKeeper), the clipboard (Recorder), the retention periods (Retention), the search keys
// (SearchIndex), the preferences (Preferences) and the one-time import of the older history (LegacyImport).
//
// Thread safety: everything here runs on the main thread. Text recognition and the first pass
// of search-key building run elsewhere and hand their results back through queued calls.
class ClipboardStore : public QObject, private Recorder::History {
    Q_OBJECT
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)

public:
    using Period = Retention::Period;
    using HistoryProblem = HistoryFolder::Problem;

    // busyTimeout: how long a write waits for a lock another program holds on the database
    // (tests that hold one on purpose wait not at all).
    explicit ClipboardStore(platform::Platform& platform,
                            std::chrono::milliseconds busyTimeout = HistoryDatabase::defaultBusyTimeout,
                            QObject* parent = nullptr);
    ~ClipboardStore() override;

    const QList<ClipItem>& items() const { return m_list.items(); }
    bool isPaused() const { return m_isPaused; }
    QString baseDir() const { return m_folder.baseDir(); }
    QString imagesDir() const { return m_folder.imagesDir(); }
    bool hasDatabase() const { return m_keeper.hasDatabase(); }
    // Whether memory holds changes that are not in the database yet (they are written by the
    // next change once writing works again, and at the end of the run).
    bool isBehind() const { return m_keeper.isBehind(); }
    platform::Platform& platform() const { return m_platform; }

    // The PNG of an image entry: imagesDir joined with its file name, or none when the entry has
    // no file or the stored name is not a plain file name (a separator, "." or ".."), so that a
    // name taken from the database can never reach outside the images folder.
    std::optional<QString> imagePath(const ClipItem& item) const { return m_folder.imagePath(item); }

    void start();
    // The end of the run: closes the database. Every change was written when it was made, so
    // there is nothing left to write; later changes stay in memory.
    void close();

    bool copyToPasteboard(const ClipItem& item, PasteForm form);

    void togglePin(const QUuid& id);
    void deleteItem(const QUuid& id);
    void clearUnpinned();
    QList<ClipItem> expired(Period text, Period image) const;
    void remove(const QList<ClipItem>& list);
    // Removes what the stored periods have expired: hourly, and when the settings change them.
    void sweep();

    void pause(std::optional<double> until);

    // The search keys of items() in the same order, kept in step with every change of the list:
    // the one index the panel searches. prepareSearch() builds them in the background.
    SearchIndex& searchIndex() { return m_list.searchIndex(); }
    void prepareSearch();

    // One pasteboard poll, as the 0.4 s timer runs it.
    void poll();

    // The per-user preferences the store reads and writes, the retention periods among them.
    Preferences& preferences() { return m_preferences; }

signals:
    // Emitted after every change of items(), once per change.
    void itemsChanged();
    void isPausedChanged();

private:
    // Writes a change through the keeper, which logs a failure under the action's name.
    bool save(const QString& action, const std::function<void(HistoryDatabase&)>& work)
    {
        return m_keeper.save(action, work);
    }

    // What the recorder hands over and asks for.
    const QList<ClipItem>& entries() const override { return m_list.items(); }
    bool refreshPause() override;
    bool recordingPaused() const override { return m_isPaused; }
    QUuid take(ClipItem item, const std::optional<QByteArray>& rtf) override;
    std::optional<QUuid> takeImage(QSize size, const QByteArray& png, const QString& hash, const QString& encodedHash,
                                   const std::optional<QString>& source) override;
    std::optional<QByteArray> rtf(const ClipItem& item) const override;
    std::optional<QByteArray> png(const ClipItem& item) const override;
    void used(const QUuid& id) override;

    void moveToTop(qsizetype index, const std::optional<QString>& source);
    // Gives the memory a large removal freed back to the system.
    void releaseMemory();
    void setPaused(bool paused);

    // Takes in what the one-time import of the older history brought, in date order.
    void mergeImported(const QList<ClipItem>& imported);
    // Text recognition of image entries: readText() right after a new image entry was added,
    // readPendingImages() once from start().
    void readText(const ClipItem& item);
    void readPendingImages();

    platform::Platform& m_platform;
    Preferences m_preferences;
    Retention m_retention;
    HistoryList m_list;
    bool m_isPaused { false };
    HistoryFolder m_folder;
    HistoryKeeper m_keeper;
    std::unique_ptr<platform::Timer> m_sweepTimer;

    Recorder m_recorder;
};
