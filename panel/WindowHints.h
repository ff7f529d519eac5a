#pragma once

class QWindow;

// Window-manager hints that Qt's window flags do not cover. Without a window system that
// understands them (the offscreen platform in tests) they do nothing.
namespace WindowHints {

// Puts a window that is about to be shown on every desktop and keeps it out of the task bar
// and the pager. Must run before each showing: window managers drop the state of a window
// once it is hidden.
void keepOnAllDesktops(QWindow& window);

} // namespace WindowHints
