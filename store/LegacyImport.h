#pragma once

#include "store/ClipItem.h"

#include <QList>
#include <QString>

class HistoryDatabase;
class Preferences;
namespace platform {
class Clock;
class Log;
}

// The one-time import of "history.json", the history of earlier versions, from the data folder
// into the SQLite history. Decoding is LegacyHistory's; this applies what it decoded: skips what
// the history already holds, orders the dates, widens a retention period the user never chose so
// that the imported entries survive the sweep at start, writes all or nothing, and only once
// every entry is seen in the database moves the file aside as "history-before-1.5.json" (deleted
// a week later). Any failure is logged and leaves "history.json" for the next start.
//
// Runs on the main thread during the store's construction, before anything else uses the store.
class LegacyImport {
public:
    LegacyImport(QString baseDir, Preferences& preferences, platform::Clock& clock, platform::Log& log);

    // Imports the file if there is one, beside the loaded history `existing`, and returns the
    // entries for memory to take in (none when nothing was imported). With a database they are
    // in it already; without one (it could not be opened) they live in memory for this run.
    QList<ClipItem> run(const QList<ClipItem>& existing, HistoryDatabase* database);

    // Whether the last run found a file whose history did not come in at all: unreadable, or
    // refused by the database (the user is to be told; the log says which).
    bool failed() const { return m_failed; }

    // Deletes "history-before-1.5.json", ignoring every error (also a missing file).
    static void removeBackup(const QString& baseDir);

private:
    void couldNotImport(const QString& description) const;
    void couldNotRead();

    QString m_baseDir;
    Preferences& m_preferences;
    platform::Clock& m_clock;
    platform::Log& m_log;
    bool m_failed { false };
};
