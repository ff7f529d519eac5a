#pragma once

#include "panel/PanelGeometry.h"

#include <QList>

#include <optional>

class QWindow;

// Window-manager hints that Qt's window flags do not cover. Without a window system that
// understands them (the offscreen platform in tests) they do nothing.
namespace WindowHints {

// Puts a window that is about to be shown on every desktop and keeps it out of the task bar
// and the pager. Must run before each showing: window managers drop the state of a window
// once it is hidden.
void keepOnAllDesktops(QWindow& window);

// Whether a compositing manager draws the screen (owns _NET_WM_CM_S0): without one, the
// transparent parts of a window show as black.
bool compositorRunning();

// The struts of the docks and panels on the screen, when the window manager publishes no work
// area (_NET_WORKAREA) that already leaves them out; none when it does, or without X.
std::optional<QList<PanelGeometry::Strut>> strutsWithoutWorkArea();

} // namespace WindowHints
