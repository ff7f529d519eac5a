#include "DesktopStatusArea.h"

#include "X11Session.h"
#include "XcbReply.h"

#include <QGuiApplication>
#include <QRect>
#include <QSystemTrayIcon>
#include <QWindow>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>

namespace platform {

DesktopStatusArea::DesktopStatusArea(X11Session& session, ColorScheme& scheme)
    : m_session(session)
    , m_scheme(scheme)
{
    if (m_session.isValid()) {
        int screen = 0;
        const xcb_setup_t* setup = xcb_get_setup(m_session.connection());
        int index = 0;
        for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it), ++index)
            if (it.data->root == m_session.root())
                screen = index;
        m_selection = m_session.atom(QByteArray("_NET_SYSTEM_TRAY_S" + QByteArray::number(screen)).constData());
        m_manager = m_session.atom("MANAGER");
        m_colors = m_session.atom("_NET_SYSTEM_TRAY_COLORS");
        // A new tray announces itself to the root window's structure listeners.
        m_session.addEventMask(m_session.root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        m_listener = m_session.addListener([this](void* event) { return handleEvent(event); });
        findTray();
    }
}

DesktopStatusArea::~DesktopStatusArea()
{
    if (m_listener)
        m_session.removeListener(m_listener);
}

bool DesktopStatusArea::isAvailable()
{
    // A status-notifier host counts too: Qt then hands the icon to it over D-Bus.
    return m_owner != 0 || QSystemTrayIcon::isSystemTrayAvailable();
}

std::optional<QColor> DesktopStatusArea::markColor()
{
    if (m_owner) {
        if (const std::optional<QByteArray> hint = m_session.rawProperty(m_owner, m_colors, XCB_ATOM_CARDINAL))
            if (const std::optional<QColor> color = colorFromTrayHint(*hint))
                return color;
        if (const std::optional<QColor> color = colorForBackground(backgroundAroundIcon()))
            return color;
    }
    return colorFromScheme(m_scheme.preferred());
}

void DesktopStatusArea::setChangeHandler(std::function<void()> handler)
{
    m_handler = std::move(handler);
    // Set once the icon is up, which is when Qt took the owner's events over; by then the icon
    // is docked too and the tray's pixels beside it can be judged.
    for (int delay : { 0, 1000 })
        QTimer::singleShot(delay, this, &DesktopStatusArea::watchOwner);
    judgeSoon();
}

void DesktopStatusArea::judgeSoon()
{
    // The tray maps, sizes and paints the icon's socket in its own time; a look too early
    // finds no pixels yet, so it is looked at a few times.
    for (int delay : { 300, 1000, 2500 })
        QTimer::singleShot(delay, this, &DesktopStatusArea::changed);
}

std::optional<QColor> DesktopStatusArea::colorFromTrayHint(const QByteArray& property)
{
    if (property.size() < 12 * 4)
        return std::nullopt;
    quint32 words[3];
    std::memcpy(words, property.constData(), sizeof words);
    for (quint32 word : words)
        if (word > 0xffff)
            return std::nullopt;
    return QColor::fromRgba64(quint16(words[0]), quint16(words[1]), quint16(words[2]));
}

std::optional<QColor> DesktopStatusArea::colorFromScheme(std::optional<ColorScheme::Scheme> scheme)
{
    if (!scheme)
        return std::nullopt;
    return *scheme == ColorScheme::Scheme::dark ? markColorOnDark() : markColorOnLight();
}

std::optional<QColor> DesktopStatusArea::colorForBackground(const QList<QRgb>& pixels)
{
    if (pixels.isEmpty())
        return std::nullopt;
    QList<int> lightness;
    lightness.reserve(pixels.size());
    for (QRgb pixel : pixels)
        lightness.append(qGray(pixel));
    std::nth_element(lightness.begin(), lightness.begin() + lightness.size() / 2, lightness.end());
    // Below mid-grey the light mark has the stronger contrast, above it the dark one.
    return lightness[lightness.size() / 2] < 118 ? markColorOnDark() : markColorOnLight();
}

QList<QRgb> DesktopStatusArea::backgroundAroundIcon()
{
    xcb_connection_t* c = m_session.connection();
    // A translucent tray is composited: its window's pixels are not what the user sees.
    const quint32 visualAtom = m_session.atom("_NET_SYSTEM_TRAY_VISUAL");
    const std::optional<QByteArray> visualProperty = m_session.rawProperty(m_owner, visualAtom, XCB_ATOM_VISUALID);
    if (visualProperty && visualProperty->size() >= 4) {
        quint32 visual = 0;
        std::memcpy(&visual, visualProperty->constData(), sizeof visual);
        const xcb_setup_t* setup = xcb_get_setup(c);
        for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
            for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
                for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                    if (v.data->visual_id == visual && d.data->depth == 32)
                        return {};
    }

    // The docked icon is Qt's tray window of this process.
    quint32 icon = 0;
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->isVisible() && window->objectName().startsWith(QLatin1String("QSystemTrayIconSys")))
            icon = quint32(window->winId());
    if (!icon)
        return {};

    // Up the tree to the first window that is larger than the icon: its pixels beside the icon
    // are the tray's background.
    quint32 child = icon;
    for (int level = 0; level < 4; ++level) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, child), nullptr));
        Reply<xcb_get_geometry_reply_t> own(xcb_get_geometry_reply(c, xcb_get_geometry(c, child), nullptr));
        if (!tree || !own || !tree->parent || tree->parent == m_session.root())
            return {};
        // The child's place in its parent's coordinates.
        const QRect inner(own->x, own->y, own->width + 2 * own->border_width, own->height + 2 * own->border_width);
        const quint32 parent = tree->parent;
        Reply<xcb_get_geometry_reply_t> outer(xcb_get_geometry_reply(c, xcb_get_geometry(c, parent), nullptr));
        if (!outer)
            return {};
        const QRect area(0, 0, outer->width, outer->height);
        if (area.width() > inner.width() + 1 || area.height() > inner.height() + 1) {
            Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
                c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, parent, 0, 0, area.width(), area.height(), ~0u), nullptr));
            if (!image || (image->depth != 24 && image->depth != 32))
                return {};
            const int length = xcb_get_image_data_length(image.get());
            if (length < area.width() * area.height() * 4)
                return {};
            const auto* data = reinterpret_cast<const quint32*>(xcb_get_image_data(image.get()));
            QList<QRgb> pixels;
            // A ring two pixels wide around the icon, inside the parent.
            const QRect ring = inner.adjusted(-2, -2, 2, 2).intersected(area);
            for (int y = ring.top(); y <= ring.bottom(); ++y)
                for (int x = ring.left(); x <= ring.right(); ++x)
                    if (!inner.contains(x, y))
                        pixels.append(QRgb(data[y * area.width() + x]) | 0xff000000u);
            return pixels;
        }
        child = parent;
    }
    return {};
}

void DesktopStatusArea::findTray()
{
    Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        m_session.connection(), xcb_get_selection_owner(m_session.connection(), m_selection), nullptr));
    m_owner = reply ? reply->owner : 0;
    watchOwner();
    // Qt's tray icon selects its own events on the same window over the same connection when it
    // docks, which replaces this client's selection: ask again once it has done so.
    for (int delay : { 0, 1000 })
        QTimer::singleShot(delay, this, &DesktopStatusArea::watchOwner);
}

void DesktopStatusArea::watchOwner()
{
    // Its hint may change, and it goes away with its window.
    if (m_owner)
        m_session.addEventMask(m_owner, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
}

bool DesktopStatusArea::handleEvent(void* event)
{
    const auto* generic = static_cast<xcb_generic_event_t*>(event);
    switch (generic->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto* message = static_cast<xcb_client_message_event_t*>(event);
        if (message->type == m_manager && message->format == 32 && message->data.data32[1] == m_selection) {
            findTray();
            changed();
            // Again once Qt has docked the icon in the new tray.
            judgeSoon();
        }
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto* property = static_cast<xcb_property_notify_event_t*>(event);
        if (m_owner && property->window == m_owner && property->atom == m_colors)
            changed();
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        // One of this program's windows moved into another: the tray icon docking (or a window
        // manager framing a window). Qt has just taken the owner's events over for the icon, and
        // the tray's pixels beside it are there to be judged.
        const auto* reparent = static_cast<xcb_reparent_notify_event_t*>(event);
        if (m_owner && reparent->parent != m_session.root()) {
            QTimer::singleShot(0, this, &DesktopStatusArea::watchOwner);
            judgeSoon();
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* destroyed = static_cast<xcb_destroy_notify_event_t*>(event);
        if (m_owner && destroyed->window == m_owner) {
            m_owner = 0;
            findTray(); // a successor may already hold the selection
            changed();
        }
        break;
    }
    default:
        break;
    }
    return false; // Qt's own tray icon watches the same events
}

void DesktopStatusArea::changed()
{
    // Later on the main loop: the handler may redraw the icon, which talks to the X server.
    QTimer::singleShot(0, this, [this] {
        if (m_handler)
            m_handler();
    });
}

} // namespace platform
