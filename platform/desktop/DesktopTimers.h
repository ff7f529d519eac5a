#pragma once

#include "platform/Timers.h"

namespace platform {

// Timers on QTimer, in the main thread's event loop, kept to the millisecond (Qt's precise
// timers): a paste waits a chosen time after its key, and the clipboard poll's 0.4 s is what
// the capture's latency is measured against.
class DesktopTimers final : public Timers {
public:
    std::unique_ptr<Timer> singleShot(std::chrono::milliseconds delay, std::function<void()> action) override;
    std::unique_ptr<Timer> repeating(std::chrono::milliseconds interval, std::function<void()> action) override;
};

} // namespace platform
