#pragma once

#include <chrono>
#include <functional>
#include <memory>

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

} // namespace platform
