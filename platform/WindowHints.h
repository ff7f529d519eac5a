#pragma once

#include <QList>

#include <optional>

class QWindow;

// Window-manager hints that Qt's window flags do not cover, for the history panel: on every
// desktop and out of the task bar, whether transparent parts of a window can show, and the
// docks that the usable area of a screen leaves out. Abstract so that the panel runs without a
// window manager; the memory implementation answers what a test sets.
namespace platform {

// What a dock or panel keeps at one edge of the whole screen area (the window manager's
// _NET_WM_STRUT_PARTIAL of its window on X11): a thickness from that edge and the span along
// the edge it covers, first and last pixel included.
struct ScreenStrut {
    enum class Edge { left, right, top, bottom };
    Edge edge;
    int thickness { 0 };
    int start { 0 };
    int end { 0 };

    bool operator==(const ScreenStrut&) const = default;
};

class WindowHints {
public:
    virtual ~WindowHints() = default;

    // Puts a window that is about to be shown on every desktop and keeps it out of the task bar
    // and the pager. Must run before each showing: window managers drop the state of a window
    // once it is hidden.
    virtual void keepOnAllDesktops(QWindow& window) = 0;
    // Whether a compositing manager draws the screen: without one, the transparent parts of a
    // window show as black.
    virtual bool compositorRunning() = 0;
    // The struts of the docks and panels on the screen, when the window manager publishes no
    // work area that already leaves them out; none when it does.
    virtual std::optional<QList<ScreenStrut>> strutsWithoutWorkArea() = 0;
};

} // namespace platform
