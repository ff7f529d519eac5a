#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// Timers: run an action once after a delay, or again and again at an interval. Abstract so that
// a test moves the memory platform's clock and sees the polls, sweeps and delays it covers fire,
// in order, instead of waiting for them.
//
// A timer belongs to whoever asked for it: it starts when it is made and is cancelled when it is
// destroyed, so an action that captures its owner never outlives it. To restart a timer (a
// debounce), make a new one in its place; to stop it, reset the pointer. Timers are made, run
// and destroyed on the main thread; their actions run there too, from the event loop.
namespace platform {

class Timer {
public:
    virtual ~Timer() = default;
    // False once a single-shot timer has fired; a repeating timer stays active until destroyed.
    virtual bool isActive() const = 0;
};

class Timers {
public:
    virtual ~Timers() = default;

    virtual std::unique_ptr<Timer> singleShot(std::chrono::milliseconds delay, std::function<void()> action) = 0;
    // The first time after one interval. An interval below one millisecond counts as one.
    virtual std::unique_ptr<Timer> repeating(std::chrono::milliseconds interval, std::function<void()> action) = 0;
};

// Single-shot timers of one owner, for an action that may be asked for again before the last
// one ran (two quick pastes post two keystrokes): each runs at its own time, and whatever has
// not run yet is cancelled with the group.
class TimerGroup {
public:
    explicit TimerGroup(Timers& timers)
        : m_timers(timers)
    {
    }

    void singleShot(std::chrono::milliseconds delay, std::function<void()> action)
    {
        std::erase_if(m_pending, [](const std::unique_ptr<Timer>& timer) { return !timer->isActive(); });
        m_pending.push_back(m_timers.singleShot(delay, std::move(action)));
    }

private:
    Timers& m_timers;
    std::vector<std::unique_ptr<Timer>> m_pending;
};

} // namespace platform
