#pragma once

#include "store/ClipItem.h"

#include <QUuid>

// A text entry as the history holds one after a copy.
inline ClipItem textItem(const QString& text)
{
    ClipItem item;
    item.id = QUuid::createUuid();
    item.kind = ClipItem::Kind::text;
    item.text = text;
    item.date = 1'767'000'000.0;
    return item;
}
