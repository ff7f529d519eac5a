#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QString>

// The program's own name and its mark, in one place so that no other part writes them out.
// Holds no state: both are computed on each use.
namespace AppInfo {

// The display name compiled into the program, or "소르벨" when none was given.
QString name();

// The name an information value gives: the value itself, or "소르벨" when it is missing or empty.
QString nameFrom(const char* displayName);

// The monochrome clipboard mark, black on transparent, size × size device-independent pixels
// drawn at the given device pixel ratio. Meant to be tinted by whoever shows it (a mask icon).
// Its "Description" text is name().
QImage mark(qreal size, qreal devicePixelRatio = 1.0);
// The same mark in one colour.
QImage mark(qreal size, const QColor& color, qreal devicePixelRatio = 1.0);

// The mark as one shape to fill (winding rule) in a size × size square, y pointing down: the
// strokes turned into their outlines, for drawings that are not pixels (the scalable icon).
QPainterPath markOutline(qreal size);

// The mark at the sizes trays and menus ask for, flagged as a mask.
QIcon markIcon();

} // namespace AppInfo
