/*
 * Keeps one timer and the column it was last started for, so that a late cancel from another
 * column changes nothing.
 */
#include "panel/PointerRest.h"

#include <utility>

PointerRest::PointerRest(platform::Timers& timers, std::chrono::milliseconds delay, std::function<void(int)> due)
    : m_timers(timers)
    , m_delay(delay)
    , m_due(std::move(due))
{
}

void PointerRest::rest(int column)
{
    m_column = column;
    // Assigning the new timer drops the previous one.
    m_timer = m_timers.singleShot(m_delay, [this, column] { m_due(column); });
}

void PointerRest::cancel(int column)
{
    if (column == m_column)
        m_timer.reset();
}
