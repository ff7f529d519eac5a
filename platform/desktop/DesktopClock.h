#pragma once

#include "platform/Clock.h"

namespace platform {

// The system's wall clock.
class DesktopClock final : public Clock {
public:
    double now() const override;
};

} // namespace platform
