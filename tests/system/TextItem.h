#pragma once

#include "store/MakeItem.h"

// A text entry as the history holds one after a copy.
inline ClipItem textItem(const QString& text)
{
    return makeItem(ClipItem::Kind::text, text, 1'767'000'000.0);
}
