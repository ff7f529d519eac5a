#pragma once

#include "platform/ValueDefaults.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

// The preferences of com.tavrilo.app, kept in one file, $XDG_CONFIG_HOME/com.tavrilo.app.conf,
// readable by the user alone. The file is read once at construction and written whole after
// a change, through a temporary file renamed over it, so a crash mid-write leaves the old file
// and never half of a new one. The writing happens on a thread of its own: a change (every copy
// moves the change count) never waits for the disk, and changes made while a write is under
// way are written together once it is done. Storing a value a key has already writes nothing.
//
// Lines that cannot be read (a damaged line, a hand edit, a value of a later version) are kept
// as they are and written back after the values (one log line says how many). A file that
// exists but cannot be read at all (also a FIFO, a device, a folder, or one beyond 64 MB) is
// never overwritten: the preferences then live in memory for this run, so nothing the user
// kept is replaced by defaults. A write replaces only a regular file of the user's own, also
// through a link to one (see replaceFile); anything else is logged as a failed save.
//
// Main thread only, like every user of the defaults.
class DesktopDefaults final : public ValueDefaults {
public:
    DesktopDefaults(); // the file in the user's configuration folder
    explicit DesktopDefaults(QString path);
    // Writes what is pending first.
    ~DesktopDefaults() override;

    QString path() const { return m_path; }
    // Returns once every change made so far is written (or its write failed). The application's
    // end waits for this too.
    void flush();

    static constexpr qint64 maximumBytes = 64LL * 1024 * 1024;

protected:
    void written() override;

private:
    void load();
    void writeLoop();

    QString m_path;
    bool m_writable { true };
    std::optional<QByteArray> m_lastHanded; // the text last handed to the writer (or read)
    QObject m_quitWatch;                    // the connection to the application's end

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<QByteArray> m_pending; // the newest text not yet written
    bool m_writing { false };
    bool m_stopping { false };
    std::thread m_writer; // started by the first write
};

} // namespace platform
