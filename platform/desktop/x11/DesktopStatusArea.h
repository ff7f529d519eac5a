#pragma once

#include "platform/ColorScheme.h"
#include "platform/StatusArea.h"

#include <QByteArray>
#include <QObject>

namespace platform {

class X11Session;

// The system tray of the X screen (the owner of the _NET_SYSTEM_TRAY_Sn selection), judged
// with the desktop's colour scheme where the tray itself tells nothing.
//
// The mark's colour comes from the tray's own hint first: _NET_SYSTEM_TRAY_COLORS on the
// selection owner's window, the foreground colour the tray asks its icons to use (set by the
// GNOME, MATE and Xfce panels, for a dark panel as for a light one). A tray that gives no hint
// (trayer, tint2) is judged by its own pixels around the docked icon: a dark background asks
// for the light mark, a light one for the dark mark. Where neither tells (the icon not docked
// yet, a translucent tray whose pixels are not its look), a dark colour scheme asks for a light
// mark and a light scheme for a dark one. A status-notifier host (KDE) takes
// the icon over D-Bus and tells nothing of its background: the colour scheme speaks for it.
//
// Follows the tray coming and going (the MANAGER announcement on the root window, the owner's
// window being destroyed), changes of its hint (property changes on that window) and not of the
// colour scheme, which the owner hears from the ColorScheme itself. Main thread only.
class DesktopStatusArea final : public QObject, public StatusArea {
    Q_OBJECT
public:
    DesktopStatusArea(X11Session& session, ColorScheme& scheme);
    ~DesktopStatusArea() override;

    bool isAvailable() override;
    std::optional<QColor> markColor() override;
    void setChangeHandler(std::function<void()> handler) override;

    // The "normal" colour of a _NET_SYSTEM_TRAY_COLORS value (twelve 32-bit cardinals: normal,
    // error, warning and success as red, green, blue from 0 to 65535); none when malformed.
    static std::optional<QColor> colorFromTrayHint(const QByteArray& property);
    // The mark for the desktop's scheme; none when it tells none.
    static std::optional<QColor> colorFromScheme(std::optional<ColorScheme::Scheme> scheme);
    // The mark for a tray background of these pixels (ARGB), by their median luminance; none
    // without pixels.
    static std::optional<QColor> colorForBackground(const QList<QRgb>& pixels);

private:
    void findTray();
    void watchOwner();
    // Tells the handler again a few times over the next seconds, as the docked icon settles.
    void judgeSoon();
    // The pixels of the tray just around the docked icon; empty when it is not docked or the
    // tray is translucent.
    QList<QRgb> backgroundAroundIcon();
    bool handleEvent(void* event);
    void changed();

    X11Session& m_session;
    ColorScheme& m_scheme;
    quint32 m_selection { 0 };
    quint32 m_manager { 0 };
    quint32 m_colors { 0 };
    quint32 m_owner { 0 };
    int m_listener { 0 };
    std::function<void()> m_handler;
};

} // namespace platform
