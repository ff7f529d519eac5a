#pragma once

#include "platform/desktop/KeyInjection.h"

#include <QString>
#include <QtGlobal>

class QDBusConnection;

// Synthetic keys through mutter's RemoteDesktop service on the session bus, the one way an
// ordinary program can type into Wayland windows on GNOME (XTest reaches only XWayland's own
// windows there).
//
// A remote-desktop session gives the compositor a keyboard of its own; GNOME Shell shows that a
// session is running while one is open, so each key sequence opens one (open), types (key) and
// closes it (close). Keys go by key symbol; mutter finds them in the current layout. Modifiers
// the user holds on the real keyboard stay as they are: the keys of another keyboard cannot be
// released from here (mutter drops a release of a key its device never pressed).
//
// Main thread only; every call is bounded by a short time-out.
namespace platform {

class MutterKeyInjection final : public KeyInjection {
public:
    MutterKeyInjection();
    ~MutterKeyInjection() override;
    MutterKeyInjection(const MutterKeyInjection&) = delete;
    MutterKeyInjection& operator=(const MutterKeyInjection&) = delete;

    // Whether this is a Wayland session (of any compositor).
    static bool isWaylandSession();
    // Whether mutter's service is on the bus now.
    bool isAvailable() const override;

    // Opens a session (if none is open); false when mutter refused or did not answer.
    bool open() override;
    // Presses or releases the key of this X11 key symbol in the open session.
    bool key(quint32 keysym, KeyAction action) override;
    // Ends the open session; its keys still down come up.
    void close() override;
    bool isOpen() const override { return !m_session.isEmpty(); }

private:
    QString m_session; // the session's object path
};

} // namespace platform
