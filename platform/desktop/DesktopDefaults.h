#pragma once

#include "platform/ValueDefaults.h"

#include <QString>

namespace platform {

// The preferences of com.tavrilo.app, kept in one file, $XDG_CONFIG_HOME/com.tavrilo.app.conf,
// readable by the user alone. The file is read once at construction and written whole after
// every change, through a temporary file renamed over it, so a crash mid-write leaves the old
// file and never half of a new one.
//
// A damaged file loses only the lines that cannot be read (one log line says how many). A file
// that exists but cannot be read at all is never overwritten: the preferences then live in
// memory for this run, so nothing the user kept is replaced by defaults.
//
// Main thread only, like every user of the defaults.
class DesktopDefaults final : public ValueDefaults {
public:
    DesktopDefaults(); // the file in the user's configuration folder
    explicit DesktopDefaults(QString path);

    QString path() const { return m_path; }

protected:
    void written() override;

private:
    void load();

    QString m_path;
    bool m_writable { true };
};

} // namespace platform
