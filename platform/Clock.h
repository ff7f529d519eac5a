#pragma once

// Wall-clock time as seconds since 1970, the unit the history stores.
// Abstract so that retention, pause and import dates can be tested with a clock a test moves.
namespace platform {

// The date that stands for "until turned on again": 4001-01-01T00:00:00Z.
inline constexpr double distantFuture = 64092211200.0;

class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
};

} // namespace platform
