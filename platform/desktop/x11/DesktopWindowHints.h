#pragma once

#include "platform/WindowHints.h"

// The EWMH hints on Qt's own X connection: _NET_WM_STATE (sticky, out of the task bar and the
// pager) and _NET_WM_DESKTOP, the compositor's selection _NET_WM_CM_S0, and the docks'
// _NET_WM_STRUT(_PARTIAL) where the root has no _NET_WORKAREA. Without an X session (another
// Qt platform) nothing is set, a compositor is taken to run, and there are no struts.
// Main thread only.
namespace platform {

class X11Session;

class DesktopWindowHints final : public WindowHints {
public:
    explicit DesktopWindowHints(X11Session& session);

    void keepOnAllDesktops(QWindow& window) override;
    bool compositorRunning() override;
    std::optional<QList<ScreenStrut>> strutsWithoutWorkArea() override;

private:
    X11Session& m_session;
};

} // namespace platform
