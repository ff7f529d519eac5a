/*
 * Checks the fixed set of hot key presets, how the chosen one is read from and written to the
 * settings, and how the manager registers it with an in-memory hot key service. Registering drops
 * the previous combination before it tries the new one, so at most one is held per manager. A
 * press is announced through a signal that is emitted later from the event loop, which is why the
 * tests spin before they count.
 */
#include "system/HotKeyManager.h"

#include "platform/Keys.h"
#include "platform/memory/MemoryPlatform.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using platform::MemoryHotKeys;

// The modifier values are sums of bits. Ctrl alone is 0x1000 and Ctrl+Super 0x1100, so Super adds
// 0x0100; Shift+Super at 0x0300 and Alt+Super at 0x0900 then give 0x0200 for Shift and 0x0800 for
// Alt.
TEST(HotKeyPresetTest, TableOfPresets)
{
    struct Row {
        HotKeyPreset preset;
        const char* raw;
        QString title;
        quint32 modifiers;
        int keyCode;
    };
    const Row rows[] = {
        { HotKeyPreset::cmdShiftV, "cmdShiftV", QStringLiteral("Shift+Super+V"), 0x0300, 9 },
        { HotKeyPreset::optCmdV, "optCmdV", QStringLiteral("Alt+Super+V"), 0x0900, 9 },
        { HotKeyPreset::ctrlCmdV, "ctrlCmdV", QStringLiteral("Ctrl+Super+V"), 0x1100, 9 },
        { HotKeyPreset::ctrlBacktick, "ctrlBacktick", QStringLiteral("Ctrl+` (디토 방식)"), 0x1000, 50 },
    };
    QList<HotKeyPreset> order;
    for (const Row& row : rows) {
        order.append(row.preset);
        EXPECT_EQ(HotKeyPresets::rawValue(row.preset), QString::fromLatin1(row.raw));
        EXPECT_EQ(HotKeyPresets::fromRawValue(QString::fromLatin1(row.raw)), row.preset);
        EXPECT_EQ(HotKeyPresets::title(row.preset), row.title);
        EXPECT_EQ(HotKeyPresets::modifiers(row.preset), row.modifiers) << row.raw;
        EXPECT_EQ(HotKeyPresets::keyCode(row.preset), row.keyCode) << row.raw;
    }
    // Compares the order too, so the rows above must stand in the order in which all() lists the
    // presets.
    EXPECT_EQ(HotKeyPresets::all(), order);
    // Raw values are matched with regard to case.
    EXPECT_EQ(HotKeyPresets::fromRawValue(QStringLiteral("CmdShiftV")), std::nullopt);
}

// A stored value that is missing, unknown or of another type must read as the default and must
// not be rewritten.
TEST(HotKeyPresetTest, CurrentReadsTheStoredRawValue)
{
    platform::ValueDefaults defaults;
    EXPECT_EQ(HotKeyPresets::current(defaults), HotKeyPreset::cmdShiftV);

    defaults.setString(QStringLiteral("hotKey"), QStringLiteral("ctrlBacktick"));
    EXPECT_EQ(HotKeyPresets::current(defaults), HotKeyPreset::ctrlBacktick);

    defaults.setString(QStringLiteral("hotKey"), QStringLiteral("ctrlAltDelete"));
    EXPECT_EQ(HotKeyPresets::current(defaults), HotKeyPreset::cmdShiftV);
    EXPECT_EQ(defaults.string(QStringLiteral("hotKey")), QStringLiteral("ctrlAltDelete"));

    // A number under the key is not read as a position in the preset list; it gives the default.
    defaults.setInteger(QStringLiteral("hotKey"), 3);
    EXPECT_EQ(HotKeyPresets::current(defaults), HotKeyPreset::cmdShiftV);

    HotKeyPresets::setCurrent(defaults, HotKeyPreset::optCmdV);
    EXPECT_EQ(defaults.string(QStringLiteral("hotKey")), QStringLiteral("optCmdV"));
    EXPECT_EQ(HotKeyPresets::current(defaults), HotKeyPreset::optCmdV);
}

// The manager is declared after the platform it works on, and is therefore destroyed first.
class HotKeyManagerTest : public ::testing::Test {
protected:
    QList<MemoryHotKeys::Combination> registered() { return platform.hotKeys().registered.values(); }

    platform::MemoryPlatform platform;
    HotKeyManager manager { platform };
    int presses { 0 };
};

TEST_F(HotKeyManagerTest, RegisteringReplacesThePreviousHotKeyAndInstallsTheHandlerOnce)
{
    EXPECT_TRUE(manager.registerPreset(HotKeyPresets::current(platform.defaults())));
    EXPECT_EQ(registered(), (QList<MemoryHotKeys::Combination> { { 9, 0x0300 } }));

    EXPECT_TRUE(manager.registerPreset(HotKeyPreset::ctrlBacktick));
    EXPECT_EQ(registered(), (QList<MemoryHotKeys::Combination> { { 50, 0x1000 } }));
    // Two registrations, one installed handler: it stays in place while the combinations change.
    EXPECT_EQ(platform.hotKeys().handlerInstalls, 1);

    QObject::connect(&manager, &HotKeyManager::pressed, [this] { ++presses; });
    EXPECT_FALSE(platform.hotKeys().press(9, 0x0300)) << "the replaced hot key must be gone";
    ASSERT_TRUE(platform.hotKeys().press(50, 0x1000));
    EXPECT_EQ(presses, 0) << "pressed() must not be emitted inside the event dispatch";
    testsupport::spin();
    EXPECT_EQ(presses, 1);
}

// The settings re-register the stored preset after a refusal; the refused one must never stay
// half-registered, and the stored one must come back.
TEST_F(HotKeyManagerTest, RefusedPresetLeavesNoHotKeyUntilTheStoredOneIsRegisteredAgain)
{
    ASSERT_TRUE(manager.registerPreset(HotKeyPresets::current(platform.defaults())));
    // Marks the combination of optCmdV as held by someone else, so registering it is refused.
    platform.hotKeys().taken.append({ 9, 0x0900 });

    EXPECT_FALSE(manager.registerPreset(HotKeyPreset::optCmdV));
    EXPECT_TRUE(registered().isEmpty());
    // Registering never stores the choice. The key is still missing, so current() falls back to
    // cmdShiftV below.
    EXPECT_FALSE(platform.defaults().contains(QStringLiteral("hotKey")));

    EXPECT_TRUE(manager.registerPreset(HotKeyPresets::current(platform.defaults())));
    EXPECT_EQ(registered(), (QList<MemoryHotKeys::Combination> { { 9, 0x0300 } }));
    EXPECT_EQ(platform.hotKeys().handlerInstalls, 1);
}

TEST_F(HotKeyManagerTest, PressWithoutReceiverOrAfterTheManagerIsGoneDoesNothing)
{
    ASSERT_TRUE(manager.registerPreset(HotKeyPreset::cmdShiftV));
    EXPECT_TRUE(platform.hotKeys().press(9, 0x0300));
    testsupport::spin();

    // A second manager on the same platform. It uses another combination because the first one
    // still holds 9 with 0x0300.
    auto other = std::make_unique<HotKeyManager>(platform);
    QObject::connect(other.get(), &HotKeyManager::pressed, [this] { ++presses; });
    ASSERT_TRUE(other->registerPreset(HotKeyPreset::ctrlCmdV));
    platform.hotKeys().press(9, 0x1100);
    // The press has been accepted but its signal is still waiting. Destroying the manager now must
    // discard it, so the counter stays at 0 after the spin.
    other.reset(); // before the deferred call runs
    testsupport::spin();
    EXPECT_EQ(presses, 0);
}
