#pragma once

#include <QColor>

#include <functional>
#include <optional>

// Where the tray icon lives: the desktop's system tray or status-notifier host, whether there is
// one, and the colour it asks its icons to be drawn in.
namespace platform {

class StatusArea {
public:
    virtual ~StatusArea() = default;

    // Whether a tray is there to show the icon.
    virtual bool isAvailable() = 0;
    // The colour a monochrome mark should take to stand out on the tray's background: the
    // tray's own hint where it gives one, else what the desktop's colour scheme (light or dark)
    // implies; none when neither tells.
    virtual std::optional<QColor> markColor() = 0;
    // Called on the main thread whenever either answer may have changed: a tray came or went,
    // its hint changed, or the desktop switched between its light and dark scheme.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};

// The marks for the two schemes: near-white on a dark tray, near-black on a light one.
inline QColor markColorOnDark() { return QColor(0xf2, 0xf2, 0xf2); }
inline QColor markColorOnLight() { return QColor(0x1d, 0x1d, 0x1f); }

} // namespace platform
