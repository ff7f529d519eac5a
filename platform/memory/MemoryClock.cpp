/*
 * Timers sit in one map ordered by due time and then id, which the clock shares with the handles
 * it gives out. Making a timer adds an entry, advance() takes entries from the front and runs
 * them, and destroying a handle cancels whatever entry still carries its id. A repeating timer
 * keeps its id from one firing to the next, so a single handle covers them all.
 */
#include "MemoryClock.h"

#include <algorithm>
#include <cmath>

namespace platform {

class MemoryClock::MemoryTimer final : public Timer {
public:
    MemoryTimer(std::weak_ptr<Schedule> schedule, quint64 id) : m_schedule(std::move(schedule)), m_id(id) { }
    ~MemoryTimer() override
    {
        if (auto schedule = m_schedule.lock())
            schedule->cancel(m_id);
    }
    bool isActive() const override
    {
        auto schedule = m_schedule.lock();
        return schedule && schedule->contains(m_id);
    }

private:
    std::weak_ptr<Schedule> m_schedule;
    quint64 m_id;
};

bool MemoryClock::Schedule::contains(quint64 id) const
{
    return std::any_of(entries.begin(), entries.end(), [id](const auto& e) { return e.first.second == id; });
}

void MemoryClock::Schedule::cancel(quint64 id)
{
    std::erase_if(entries, [id](const auto& e) { return e.first.second == id; });
}

void MemoryClock::advance(double seconds)
{
    if (seconds < 0) {
        set(now() + seconds);
        return;
    }
    Schedule* schedule = m_schedule.get();
    const qint64 target = schedule->elapsed + std::llround(seconds * 1'000'000.0);
    // With a 400 ms repeating timer, advance(1) fires it at 0.4 s and 0.8 s and leaves it due at
    // 1.2 s; nextDue() then answers 0.2.
    while (!schedule->entries.empty() && schedule->entries.begin()->first.first <= target) {
        auto first = schedule->entries.begin();
        const auto [due, id] = first->first;
        // The entry leaves the map before its action runs, and begin() is looked up afresh each
        // round, because an action may add or cancel timers.
        Entry entry = std::move(first->second);
        schedule->entries.erase(first);
        schedule->elapsed = due;
        // A repeating timer is due again before its action runs, so the action may destroy it.
        if (entry.interval > 0)
            schedule->entries.emplace(std::pair { due + entry.interval, id }, entry);
        (*entry.action)();
    }
    schedule->elapsed = target;
}

std::unique_ptr<Timer> MemoryClock::singleShot(std::chrono::milliseconds delay, std::function<void()> action)
{
    return add(std::max<qint64>(delay.count(), 0) * 1000, 0, std::move(action));
}

std::unique_ptr<Timer> MemoryClock::repeating(std::chrono::milliseconds interval, std::function<void()> action)
{
    // Anything below 1 ms becomes 1 ms: an interval of 0 would mark the entry as single-shot.
    const qint64 micros = std::max<qint64>(interval.count(), 1) * 1000;
    return add(micros, micros, std::move(action));
}

std::unique_ptr<Timer> MemoryClock::add(qint64 delay, qint64 interval, std::function<void()> action)
{
    const quint64 id = ++m_schedule->nextId;
    m_schedule->entries.emplace(std::pair { m_schedule->elapsed + delay, id },
                                Entry { interval, std::make_shared<std::function<void()>>(std::move(action)) });
    return std::make_unique<MemoryTimer>(m_schedule, id);
}

double MemoryClock::nextDue() const
{
    if (m_schedule->entries.empty())
        return -1;
    return (m_schedule->entries.begin()->first.first - m_schedule->elapsed) / 1'000'000.0;
}

} // namespace platform
