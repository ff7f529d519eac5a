#pragma once

#include "../ToplevelList.h"

#include <memory>

class QSocketNotifier;

// The top-level windows of a wlroots compositor through its foreign-toplevel list
// (zwlr_foreign_toplevel_manager_v1), on a Wayland connection of its own read on the main loop.
// A window's id, title and state count once the compositor says they are complete ("done"), so a
// window that is half described is never taken for the one in front.
//
// Main thread only.
namespace platform {

class WaylandToplevels final : public ToplevelList {
public:
    // None when there is no compositor or it keeps no such list (KWin, mutter).
    static std::unique_ptr<WaylandToplevels> connect();
    ~WaylandToplevels() override;

    std::optional<Toplevel> activeToplevel() override;
    bool activate(quint32 handle) override;

    struct Connection;

private:
    explicit WaylandToplevels(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace platform
