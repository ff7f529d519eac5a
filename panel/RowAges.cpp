/*
 * Checks once a second whether a listed row's age may read differently than at the last wording,
 * and refreshes the models when one does.
 */
#include "panel/RowAges.h"

#include "panel/ClipListModel.h"

#include <algorithm>
#include <cmath>

RowAges::RowAges(platform::Timers& timers, platform::Clock& clock, std::initializer_list<ClipListModel*> models,
                 std::function<bool()> shown)
    : m_timers(timers)
    , m_clock(clock)
    , m_models(models)
    , m_shown(std::move(shown))
{
}

void RowAges::start()
{
    // The rows count as worded at this moment; the first tick compares against it.
    m_worded = m_clock.now();
    m_timer = m_timers.repeating(std::chrono::seconds(1), [this] { tick(); });
}

// Under a minute the seconds change on each tick; later the whole minutes decide: from age 170 to
// 181 they go from 2 to 3.
bool RowAges::wordsMayChange(double now, double worded, double date)
{
    // (Re-wording a minute after the last time instead left "59초 전" on the screen for a
    // minute, and every row up to a minute late.)
    return now - date < 60.0 || std::floor((now - date) / 60.0) != std::floor((worded - date) / 60.0);
}

void RowAges::tick()
{
    if (!m_shown()) {
        // Ticking stops while nothing is shown; start has to be called again.
        m_timer.reset();
        return;
    }
    const double now = m_clock.now();
    const double worded = m_worded;
    const auto mayChange = [now, worded](const ClipListModel* model) {
        const ClipRows& rows = model->items();
        for (int row = 0, shown = model->rowCount(); row < shown; ++row) {
            if (wordsMayChange(now, worded, rows.at(row).date))
                return true;
        }
        return false;
    };
    if (std::none_of(m_models.begin(), m_models.end(), mayChange))
        return;
    // One due row re-words all models, so a single time serves them all.
    m_worded = now;
    for (ClipListModel* model : m_models)
        model->refreshAges();
}
