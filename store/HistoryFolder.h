#pragma once

#include "store/ClipItem.h"
#include "store/DataFiles.h"
#include "store/HistoryDatabase.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace platform {
class Log;
}

// The data folder and what lives in it: "history.sqlite", the "images" folder and what was set
// aside. Keeps them readable by the user alone, reaches the images only through a real folder,
// and opens the database, setting a damaged one aside for a fresh one and falling back to reading
// a history it cannot write. Knows nothing of what the history holds or of keeping it written.
//
// Main thread only.
class HistoryFolder {
public:
    // Why the history on disk is not keeping up with memory; the user is told once per cause
    // and run, in a notification (an alert when notifications are not available).
    enum class Problem {
        readOnly,      // the data folder or the file cannot be written: the history is shown read-only
        diskFull,      // a write found no space
        notAHistory,   // something else stands under the database's name (another schema, a folder)
        newerHistory,  // the history of a later version of this program, which this one cannot write
        imagesRefused, // the images folder is a link or missing: copied images wait in memory
        importFailed,  // the older history.json could not be read or imported; it is left as it is
        notOpened,     // the file could not be opened for another reason (locked, unreadable)
        writeFailed,   // any other failed write
    };

    // What opening found: the database (none when it could not be opened at all), the entries it
    // holds, newest first, and the problem the user is to be told of, if any.
    struct Opened {
        std::unique_ptr<HistoryDatabase> database;
        QList<ClipItem> items;
        std::optional<Problem> problem;
        // Something that is no file stands under the database's name: a database is made there
        // once the name is free (see openWhereFree()).
        bool waitingForFreePath { false };
    };

    // Makes the folder and its images folder private (an existing one is tightened, as earlier
    // versions made them 0755), the files in it the user's alone, and clears what an interrupted
    // image write left behind. The database's statements wait up to busyTimeout for a lock
    // another connection holds.
    HistoryFolder(QString baseDir, platform::Log& log,
                  std::chrono::milliseconds busyTimeout = HistoryDatabase::defaultBusyTimeout);

    const QString& baseDir() const { return m_baseDir; }
    const QString& imagesDir() const { return m_imagesDir; }
    QString databasePath() const;

    // The PNG of an image entry, or none when the entry has no file or the stored name is not a
    // plain file name, so that a name taken from the database never reaches outside the folder.
    std::optional<QString> imagePath(const ClipItem& item) const;
    DataFiles::ImageFolder images() const { return DataFiles::ImageFolder(m_imagesDir); }
    // Whether images may be written into or deleted from the images folder now: only while it is
    // a real folder (one deleted meanwhile is made again). The refusal is logged once.
    bool imagesFolderUsable();

    // Opens "history.sqlite" and loads it. A file that holds another program's database or the
    // history of a later version is recognised before anything is written and left byte for byte;
    // a new database is made once the name is free. A damaged file (SQLITE_CORRUPT, SQLITE_NOTADB) is moved
    // aside, with its journal, as "history-damaged-<seconds>.sqlite" and a fresh database made; a
    // file that cannot be written is opened for reading. Failures are logged with the lines the
    // history has always used; `now` names the set-aside file.
    Opened open(double now);
    // A writable database under the name, made private first; throws HistoryDatabase::Failure.
    std::unique_ptr<HistoryDatabase> openWritable() const;
    // Whether nothing at all stands under the database's name now.
    bool isDatabasePathFree() const;

private:
    void tidy();
    bool openReadOnly(Opened& opened, Problem problem) const;

    QString m_baseDir;
    QString m_imagesDir;
    platform::Log& m_log;
    std::chrono::milliseconds m_busyTimeout;
    bool m_imagesFolderRefused { false };
};
