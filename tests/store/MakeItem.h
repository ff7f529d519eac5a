#pragma once

#include "store/ClipItem.h"

#include <QUuid>

// An entry of the given kind with a fresh id, the rest left as a new entry has it.
inline ClipItem makeItem(ClipItem::Kind kind, const QString& text, double date)
{
    ClipItem item;
    item.id = QUuid::createUuid();
    item.kind = kind;
    item.text = text;
    item.date = date;
    return item;
}
