#pragma once

#include "platform/Clock.h"

namespace platform {

// A clock that stands still until a test moves it.
class MemoryClock final : public Clock {
public:
    double now() const override { return m_now; }
    void set(double seconds) { m_now = seconds; }
    void advance(double seconds) { m_now += seconds; }

private:
    double m_now { 1'767'000'000.0 }; // late December 2025
};

} // namespace platform
