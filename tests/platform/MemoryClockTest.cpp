#include "platform/memory/MemoryClock.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace platform;
using namespace std::chrono_literals;

class MemoryClockTest : public ::testing::Test {
protected:
    // Records "<name>@<seconds since the test's start>" for every firing.
    std::function<void()> record(const QString& name)
    {
        return [this, name] { fired.append(QStringLiteral("%1@%2").arg(name).arg(clock.now() - start)); };
    }

    MemoryClock clock;
    double start { clock.now() };
    QStringList fired;
};

// One long step must behave as many short ones: a test that advances an hour at once sees the
// same polls and sweeps, in the same order and at the same dates, as the program would.
TEST_F(MemoryClockTest, TimersFireInOrderAtTheirOwnTime)
{
    auto poll = clock.repeating(400ms, record("poll"));
    auto once = clock.singleShot(1000ms, record("once"));
    auto tie = clock.singleShot(800ms, record("tie")); // due with the second poll, made after it

    clock.advance(0.3);
    EXPECT_TRUE(fired.isEmpty());
    clock.advance(1.0);
    EXPECT_EQ(fired, (QStringList { "poll@0.4", "poll@0.8", "tie@0.8", "once@1", "poll@1.2" }));
    EXPECT_NEAR(clock.now() - start, 1.3, 1e-6);
    EXPECT_TRUE(poll->isActive());
    EXPECT_FALSE(once->isActive());
    EXPECT_EQ(clock.activeTimers(), 1);
    EXPECT_NEAR(clock.nextDue(), 0.3, 1e-9);
}

// Changing the date is no passing of time: a pause that ends in five minutes must not end
// because the user set the clock forward, and must still end five minutes later.
TEST_F(MemoryClockTest, SettingTheDateFiresNothing)
{
    auto later = clock.singleShot(5min, record("later"));
    clock.set(start + 86400);
    EXPECT_TRUE(fired.isEmpty());
    clock.advance(299);
    EXPECT_TRUE(fired.isEmpty());
    clock.advance(1);
    EXPECT_EQ(fired, QStringList { "later@86700" });

    // Moving back does not run anything either.
    clock.advance(-100);
    EXPECT_NEAR(clock.now() - start, 86600, 1e-6);
}

// A timer cancelled from another timer's action at the same moment must not fire afterwards:
// a debounce replaced from a poll would otherwise run twice.
TEST_F(MemoryClockTest, DestroyingCancelsEvenWithinTheSameStep)
{
    std::unique_ptr<Timer> victim = clock.singleShot(1s, record("victim"));
    auto killer = clock.singleShot(1s, [&] { victim.reset(); fired.append("killer"); });
    auto gone = clock.repeating(100ms, record("gone"));
    gone.reset();

    clock.advance(2);
    // The victim was made first, so it fires first; made the other way round it would not.
    EXPECT_EQ(fired, (QStringList { "victim@1", "killer" }));

    fired.clear();
    std::unique_ptr<Timer> second;
    auto first = clock.singleShot(1s, [&] { second.reset(); fired.append("first"); });
    second = clock.singleShot(1s, record("second"));
    clock.advance(1);
    EXPECT_EQ(fired, QStringList { "first" });
    EXPECT_EQ(clock.activeTimers(), 0);
}

// An action may stop its own repeating timer or start a new one; a restarted debounce fires
// once, one delay after the last restart, within the same step.
TEST_F(MemoryClockTest, ActionsStartAndStopTimers)
{
    std::unique_ptr<Timer> self;
    int runs = 0;
    self = clock.repeating(1s, [&] {
        if (++runs == 3)
            self.reset();
    });
    std::unique_ptr<Timer> debounce;
    auto typing = clock.repeating(200ms, [&] {
        if (clock.now() - start < 1.01)
            debounce = clock.singleShot(500ms, record("search"));
    });

    clock.advance(10);
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(self);
    EXPECT_EQ(fired, QStringList { "search@1.5" });
}

// Objects that own timers may be destroyed after the platform in a test's teardown.
TEST_F(MemoryClockTest, TimerOutlivingItsClockIsInactive)
{
    std::unique_ptr<Timer> timer;
    {
        MemoryClock other;
        timer = other.repeating(1s, [] { });
        EXPECT_TRUE(timer->isActive());
    }
    EXPECT_FALSE(timer->isActive());
}
