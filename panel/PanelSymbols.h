#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// The small pictures of the panel by the names the views use ("magnifyingglass", "pin.fill",
// …). Each name maps, here and nowhere else, to icons of the desktop's icon theme; when the
// theme has none of them the picture is drawn by the program itself, so the panel never shows
// a gap. Pictures are single-coloured and tinted with the colour asked for. Main thread or the
// image loader's thread; holds no state.
namespace PanelSymbols {

// The theme icon names tried in order for a symbol name; empty for an unknown name.
QStringList themeNames(const QString& symbol);

// The symbol as a size × size (device-independent) picture in the given colour. "mark" is the
// program's mark. An unknown name gives a null image.
QImage render(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio = 1.0);

// The program's own drawing of a symbol, used when the theme has no icon for it.
QImage drawn(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio = 1.0);

} // namespace PanelSymbols
