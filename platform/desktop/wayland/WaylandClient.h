#pragma once

#include <cstdint>

struct wl_display;
struct wl_registry;
struct wl_seat;

// What every Wayland service of the platform starts with: a connection of its own to the
// compositor of WAYLAND_DISPLAY, its registry and the first seat. A service's connection
// derives from it and binds the other globals it needs in bindGlobal(); it destroys its own
// objects in its destructor, before this one lets go of the seat, the registry and the
// connection.
//
// Used on one thread at a time: the one that connected, or the one it is handed to.
namespace platform {

struct WaylandClient {
    wl_display* display { nullptr };
    wl_registry* registry { nullptr };
    wl_seat* seat { nullptr };

    WaylandClient() = default;
    WaylandClient(const WaylandClient&) = delete;
    WaylandClient& operator=(const WaylandClient&) = delete;
    virtual ~WaylandClient();

    // Connects and hears of every global once (one round trip); false without a compositor or
    // when the round trip fails.
    bool connectToCompositor();
    // Lets go of the seat, the registry and the connection (the derived objects must be gone
    // first), so that connectToCompositor() may start again.
    void disconnect();

protected:
    // Each global but the seat, as the compositor announces it.
    virtual void bindGlobal(uint32_t name, const char* interface, uint32_t version) = 0;

private:
    static void globalAnnounced(void* data, wl_registry* registry, uint32_t name, const char* interface,
                                uint32_t version);
};

} // namespace platform
