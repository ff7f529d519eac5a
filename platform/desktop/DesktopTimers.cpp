#include "DesktopTimers.h"

#include <QTimer>

namespace platform {

namespace {

class DesktopTimer final : public Timer {
public:
    DesktopTimer(std::chrono::milliseconds interval, bool repeat, std::function<void()> action)
        : m_action(std::make_shared<std::function<void()>>(std::move(action)))
    {
        m_timer.setSingleShot(!repeat);
        m_timer.setTimerType(Qt::PreciseTimer);
        // The action may destroy this timer (a debounce replacing itself): it runs from a copy
        // of the pointer, and Qt stops delivering the signal of a deleted sender.
        QObject::connect(&m_timer, &QTimer::timeout, [action = std::weak_ptr(m_action)] {
            if (auto run = action.lock())
                (*run)();
        });
        m_timer.start(interval);
    }
    bool isActive() const override { return m_timer.isActive(); }

private:
    std::shared_ptr<std::function<void()>> m_action;
    QTimer m_timer;
};

} // namespace

std::unique_ptr<Timer> DesktopTimers::singleShot(std::chrono::milliseconds delay, std::function<void()> action)
{
    return std::make_unique<DesktopTimer>(std::max(delay, std::chrono::milliseconds(0)), false, std::move(action));
}

std::unique_ptr<Timer> DesktopTimers::repeating(std::chrono::milliseconds interval, std::function<void()> action)
{
    return std::make_unique<DesktopTimer>(std::max(interval, std::chrono::milliseconds(1)), true, std::move(action));
}

} // namespace platform
