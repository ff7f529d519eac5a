#pragma once

#include "platform/Clock.h"
#include "platform/Timers.h"

#include <QtGlobal>

#include <map>
#include <utility>

namespace platform {

// A clock that stands still until a test moves it, and the timers it drives.
//
// advance() lets time pass: every timer that falls due on the way fires, in the order of its
// time (timers due at the same moment in the order they were made), and sees now() at the moment
// it was due; what it starts on the way fires within the same advance when due in time. set()
// changes the date only, as a user resetting the system clock does: no time passes for the
// timers, which (like the desktop's) run on elapsed time. Time is kept in whole microseconds.
class MemoryClock final : public Clock, public Timers {
public:
    MemoryClock() = default;
    MemoryClock(const MemoryClock&) = delete;
    MemoryClock& operator=(const MemoryClock&) = delete;

    double now() const override { return m_base + m_schedule->elapsed / 1'000'000.0; }
    void set(double seconds) { m_base = seconds - m_schedule->elapsed / 1'000'000.0; }
    // A negative step moves the date back, like set().
    void advance(double seconds);

    std::unique_ptr<Timer> singleShot(std::chrono::milliseconds delay, std::function<void()> action) override;
    std::unique_ptr<Timer> repeating(std::chrono::milliseconds interval, std::function<void()> action) override;

    // The timers made and neither fired (single-shot) nor destroyed.
    int activeTimers() const { return int(m_schedule->entries.size()); }
    // Seconds until the next timer falls due, or -1 when none is active.
    double nextDue() const;

private:
    struct Entry {
        qint64 interval { 0 }; // microseconds; 0 for a single-shot timer
        std::shared_ptr<std::function<void()>> action;
    };
    // Shared with the timers, so a timer that outlives its clock is merely inactive.
    struct Schedule {
        qint64 elapsed { 0 };
        quint64 nextId { 0 };
        std::map<std::pair<qint64, quint64>, Entry> entries; // by (due, id)
        bool contains(quint64 id) const;
        void cancel(quint64 id);
    };
    class MemoryTimer;

    std::unique_ptr<Timer> add(qint64 delay, qint64 interval, std::function<void()> action);

    std::shared_ptr<Schedule> m_schedule { std::make_shared<Schedule>() };
    double m_base { 1'767'000'000.0 }; // late December 2025
};

} // namespace platform
