#pragma once

#include "platform/Timers.h"

#include <chrono>
#include <functional>
#include <memory>

// When a row's tool tip is due: the pointer came to rest on a row of a column, and after the
// delay, unless the rest was cancelled or started over first, the column's tip is due. One rest
// at a time, as there is one pointer. Shows no tip itself. Main thread only.
class PointerRest {
public:
    // due(column) is called on the main thread, never after this object is gone.
    PointerRest(platform::Timers& timers, std::chrono::milliseconds delay, std::function<void(int)> due);

    void rest(int column);
    // The column's tip must not come; a rest in the other column is not touched.
    void cancel(int column);

private:
    platform::Timers& m_timers;
    std::chrono::milliseconds m_delay;
    std::function<void(int)> m_due;
    std::unique_ptr<platform::Timer> m_timer;
    int m_column { -1 };
};
