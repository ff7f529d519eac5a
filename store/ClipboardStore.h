#pragma once

#include "search/SearchKey.h"
#include "store/ClipItem.h"
#include "store/HistoryDatabase.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <memory>
#include <optional>

namespace platform {
class Platform;
}

// The single owner of the clipboard history: the in-memory list every view shows, the data
// folder, the database, the search-key cache and the timers that drive recording and expiry.
//
// Thread safety: everything here runs on the main thread. Text recognition and the first pass
// of search-key building run elsewhere and hand their results back through queued calls.
class ClipboardStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)

public:
    enum class Period { week = 7, month = 30, quarter = 90, year = 365, forever = 0 };

    // Built on the installed platform at first use.
    static ClipboardStore& shared();

    explicit ClipboardStore(platform::Platform& platform, QObject* parent = nullptr);
    ~ClipboardStore() override;

    const QList<ClipItem>& items() const { return m_items; }
    bool isPaused() const { return m_isPaused; }
    QString baseDir() const { return m_baseDir; }
    QString imagesDir() const { return m_imagesDir; }
    bool hasDatabase() const { return bool(m_database); }
    platform::Platform& platform() const { return m_platform; }

    void start();

    bool copyToPasteboard(const ClipItem& item, bool plainText);

    void togglePin(const QUuid& id);
    void deleteItem(const QUuid& id);
    void clearUnpinned();
    QList<ClipItem> expired(Period text, Period image) const;
    void remove(const QList<ClipItem>& list);

    void pause(std::optional<double> until);

    void prepareSearch();
    const SearchKey& searchKey(const ClipItem& item);
    const QHash<QUuid, SearchKey>& searchKeys() const { return m_searchKeys; }

    // One pasteboard poll, as the 0.4 s timer runs it.
    void poll();

    // The period stored under a preference key, or none when absent or not a period value.
    std::optional<Period> period(const QString& key) const;
    static std::optional<Period> periodFromDays(qint64 days);
    static QList<Period> allPeriods();
    // Whether the period covers the date, measured from now.
    static bool covers(Period period, double date, double now);

signals:
    // Emitted after every change of items(), once per change.
    void itemsChanged();
    void isPausedChanged();

private:
    // Capture, retention and persistence helpers are declared here by ClipboardStore.cpp's owner.

    // The one-time import of the older JSON history (LegacyImport.cpp); called by the constructor
    // right after the database was opened and loaded.
    void importLegacyHistory();
    // Deletes "history-before-1.5.json", ignoring every error.
    void removeLegacyBackup();
    // Text recognition of image entries (ImageTextReading.cpp): readText() right after a new image
    // entry was added, readPendingImages() once from start().
    void readText(const ClipItem& item);
    void readPendingImages();

    platform::Platform& m_platform;
    QList<ClipItem> m_items;
    bool m_isPaused { false };
    QString m_baseDir;
    QString m_imagesDir;
    std::unique_ptr<HistoryDatabase> m_database;
    QHash<QUuid, SearchKey> m_searchKeys;
    qint64 m_lastChangeCount { 0 };
    std::optional<QString> m_lastFrontApp;
    QList<QTimer*> m_timers;
};
