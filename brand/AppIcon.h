#pragma once

#include <QImage>

// The program's icon: the mark on a light rounded tile, so it reads on dark and light
// backgrounds alike (the bare mark is black on transparent and meant for tinting). Shown in the
// settings window's header and installed as the desktop entry's icon.
QImage appIcon(int size);

// The same icon as an SVG document, for the icon theme's scalable size: the tile and the mark's
// outline as vector shapes, on a 256 × 256 canvas.
QByteArray appIconSvg();
