#include "platform/desktop/DesktopTimers.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// The real timers need the real event loop: spins it until done() or a generous deadline.
template<typename Done>
bool spinUntil(Done done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return done();
}

} // namespace

TEST(DesktopTimersTest, SingleShotFiresOnceAndRepeatingAgain)
{
    DesktopTimers timers;
    int once = 0;
    int again = 0;
    auto single = timers.singleShot(1ms, [&] { ++once; });
    auto repeating = timers.repeating(1ms, [&] { ++again; });
    EXPECT_TRUE(single->isActive());
    ASSERT_TRUE(spinUntil([&] { return once == 1 && again >= 3; }));
    EXPECT_FALSE(single->isActive());
    EXPECT_TRUE(repeating->isActive());
    EXPECT_EQ(once, 1);
}

// A destroyed timer must never run its action: it may capture an object already gone. And an
// action that destroys its own timer (a debounce replacing itself) must not crash.
TEST(DesktopTimersTest, DestroyedTimerNeverFiresAndMayDestroyItself)
{
    DesktopTimers timers;
    bool cancelledRan = false;
    timers.singleShot(0ms, [&] { cancelledRan = true; }).reset();
    std::unique_ptr<Timer> self;
    int runs = 0;
    self = timers.repeating(1ms, [&] {
        ++runs;
        self = timers.singleShot(1ms, [&] { ++runs; self.reset(); });
    });
    ASSERT_TRUE(spinUntil([&] { return !self; }));
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(cancelledRan);
}
