#include "DesktopWindowHints.h"

#include "X11Session.h"
#include "XcbReply.h"

#include <QWindow>

#include <xcb/xcb.h>

#include <array>
#include <cstring>

namespace platform {

DesktopWindowHints::DesktopWindowHints(X11Session& session)
    : m_session(session)
{
}

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

void DesktopWindowHints::keepOnAllDesktops(QWindow& window)
{
    xcb_connection_t* connection = m_session.connection();
    if (!connection)
        return;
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
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // Qt merges its own states (above, …) into what it finds here when it maps the window.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atoms[3], XCB_ATOM_ATOM, 32, 3, atoms.data());
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atoms[4], XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // wlroots compositors other than sway (phoc) never give the keyboard to an XWayland window
    // typed as a utility window, as Qt types a tool window: in a Wayland session it is a dialog,
    // which they focus and float as well.
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")) {
        const xcb_atom_t type = internAtom(connection, "_NET_WM_WINDOW_TYPE");
        const xcb_atom_t dialog = internAtom(connection, "_NET_WM_WINDOW_TYPE_DIALOG");
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, type, XCB_ATOM_ATOM, 32, 1, &dialog);
    }
    xcb_flush(connection);
}

bool DesktopWindowHints::compositorRunning()
{
    xcb_connection_t* connection = m_session.connection();
    if (!connection)
        return true; // nothing to shape
    const xcb_atom_t selection = internAtom(connection, "_NET_WM_CM_S0");
    const Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    return !reply || reply->owner != XCB_NONE;
}

std::optional<QList<ScreenStrut>> DesktopWindowHints::strutsWithoutWorkArea()
{
    xcb_connection_t* connection = m_session.connection();
    if (!connection)
        return std::nullopt;
    const xcb_window_t root = m_session.root();
    const xcb_atom_t workArea = internAtom(connection, "_NET_WORKAREA");
    const Reply<xcb_get_property_reply_t> area(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, workArea, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (area && area->type != XCB_NONE && xcb_get_property_value_length(area.get()) >= 16)
        return std::nullopt;

    const xcb_atom_t partial = internAtom(connection, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t plain = internAtom(connection, "_NET_WM_STRUT");
    const auto children = [connection](const QList<xcb_window_t>& parents) {
        QList<xcb_query_tree_cookie_t> cookies;
        for (xcb_window_t parent : parents)
            cookies.append(xcb_query_tree(connection, parent));
        QList<xcb_window_t> out;
        for (const xcb_query_tree_cookie_t& cookie : cookies) {
            const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, cookie, nullptr));
            if (!tree)
                continue;
            const xcb_window_t* ids = xcb_query_tree_children(tree.get());
            out.append(QList<xcb_window_t>(ids, ids + xcb_query_tree_children_length(tree.get())));
        }
        return out;
    };
    // Docks are children of the root or, where the window manager frames them (i3), of their
    // frame: two levels of the tree, each asked at once.
    const QList<xcb_window_t> topLevel = children({ root });
    QList<xcb_window_t> windows = topLevel;
    windows.append(children(topLevel));

    QList<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
    for (xcb_window_t window : std::as_const(windows))
        cookies.append({ xcb_get_property(connection, 0, window, partial, XCB_ATOM_CARDINAL, 0, 12),
                         xcb_get_property(connection, 0, window, plain, XCB_ATOM_CARDINAL, 0, 4) });
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    const int width = screen ? screen->width_in_pixels : 0;
    const int height = screen ? screen->height_in_pixels : 0;

    using Edge = ScreenStrut::Edge;
    QList<ScreenStrut> struts;
    for (const auto& [partialCookie, plainCookie] : cookies) {
        const Reply<xcb_get_property_reply_t> full(xcb_get_property_reply(connection, partialCookie, nullptr));
        const Reply<xcb_get_property_reply_t> simple(xcb_get_property_reply(connection, plainCookie, nullptr));
        std::array<uint32_t, 12> v {};
        if (full && xcb_get_property_value_length(full.get()) >= 48) {
            std::memcpy(v.data(), xcb_get_property_value(full.get()), 48);
        } else if (simple && xcb_get_property_value_length(simple.get()) >= 16) {
            // The older form reserves each edge along its whole length.
            std::memcpy(v.data(), xcb_get_property_value(simple.get()), 16);
            v[4] = 0, v[5] = uint32_t(height - 1), v[6] = 0, v[7] = uint32_t(height - 1);
            v[8] = 0, v[9] = uint32_t(width - 1), v[10] = 0, v[11] = uint32_t(width - 1);
        } else {
            continue;
        }
        const Edge edges[] { Edge::left, Edge::right, Edge::top, Edge::bottom };
        for (int i = 0; i < 4; ++i)
            if (v[i] > 0)
                struts.append({ edges[i], int(v[i]), int(v[4 + 2 * i]), int(v[5 + 2 * i]) });
    }
    return struts;
}

} // namespace platform
