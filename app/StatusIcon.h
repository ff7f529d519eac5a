#pragma once

#include <QColor>
#include <QIcon>

// The tray icon's picture: the mark tinted for the panel it sits on, dimmed while recording is
// paused, and with the orange warning sign in its lower right corner while the accessibility
// permission is off (a tray slot is square, so the sign sits on the mark, not beside it).
namespace StatusIcon {

QIcon icon(bool paused, bool trusted, const QColor& tint);
// The tray's tool tip for the trust state.
QString toolTip(bool trusted);

} // namespace StatusIcon
