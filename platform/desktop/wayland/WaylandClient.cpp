/*
 * Connects to the Wayland compositor and collects the globals it announces. The first seat is
 * bound here at version 1, and every global of another interface goes to bindGlobal. The
 * destructor disconnects.
 */
#include "WaylandClient.h"

#include <wayland-client.h>

#include <cstring>

namespace platform {

namespace {

void globalRemoved(void*, wl_registry*, uint32_t) { }

} // namespace

void WaylandClient::globalAnnounced(void* data, wl_registry* registry, uint32_t name, const char* interface,
                                    uint32_t version)
{
    auto* self = static_cast<WaylandClient*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) != 0)
        self->bindGlobal(name, interface, version);
    else if (!self->seat)
        self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

WaylandClient::~WaylandClient()
{
    disconnect();
}

void WaylandClient::disconnect()
{
    // The proxies belong to the connection, so they are destroyed before it; the nulls set below
    // let this run twice.
    if (seat)
        wl_seat_destroy(seat);
    if (registry)
        wl_registry_destroy(registry);
    if (display) {
        wl_display_flush(display);
        wl_display_disconnect(display);
    }
    seat = nullptr;
    registry = nullptr;
    display = nullptr;
}

bool WaylandClient::connectToCompositor()
{
    display = wl_display_connect(nullptr);
    if (!display)
        return false;
    static constexpr wl_registry_listener listener { globalAnnounced, globalRemoved };
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, this);
    // Waits until the compositor has answered, so the globals present now have reached
    // globalAnnounced on return.
    return wl_display_roundtrip(display) >= 0;
}

} // namespace platform
