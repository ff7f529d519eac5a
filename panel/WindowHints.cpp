#include "panel/WindowHints.h"

#include <QGuiApplication>
#include <QWindow>

#if __has_include(<xcb/xcb.h>) && QT_CONFIG(xcb)
#define SORVEL_HAS_XCB 1
#include "platform/desktop/XcbReply.h"
#include <xcb/xcb.h>
#endif

#include <array>
#include <cstring>

namespace WindowHints {

#ifdef SORVEL_HAS_XCB

void keepOnAllDesktops(QWindow& window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t id = xcb_window_t(window.winId());

    // Runs at every opening of the panel: the five names are asked for at once, one round trip.
    // The three states first, then the two properties they and the desktop go into.
    const char* const names[] { "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                                "_NET_WM_STATE", "_NET_WM_DESKTOP" };
    std::array<xcb_intern_atom_cookie_t, std::size(names)> cookies;
    for (std::size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_intern_atom(connection, 0, uint16_t(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, std::size(names)> atoms;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const platform::Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // Qt merges its own states (above, …) into what it finds here when it maps the window.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atoms[3], XCB_ATOM_ATOM, 32, 3, atoms.data());
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atoms[4], XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    xcb_flush(connection);
}

#else

void keepOnAllDesktops(QWindow&) { }

#endif

} // namespace WindowHints
