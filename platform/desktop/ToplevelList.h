#pragma once

#include <QString>

#include <optional>

// The compositor's list of top-level windows in a Wayland session, where X11 sees only
// XWayland's windows: which one has the keyboard, and a way to give it back. Windows go by
// handles of the list's own, never reused during the run.
//
// Main thread only.
namespace platform {

class ToplevelList {
public:
    struct Toplevel {
        quint32 handle { 0 };
        QString appId; // the application's id as the window gives it (a desktop-file id, mostly)
        QString title;
    };

    virtual ~ToplevelList() = default;
    // The window that has the keyboard, as of the compositor's latest word; none when no window
    // has it (the bare desktop).
    virtual std::optional<Toplevel> activeToplevel() = 0;
    // Asks the compositor to give the window the keyboard; false when it is gone.
    virtual bool activate(quint32 handle) = 0;
};

} // namespace platform
