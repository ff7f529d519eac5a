/*
 * Drives PermissionMonitor against an in-memory platform and checks how it answers a change of
 * accessibility trust. A test sets the trust flag, lets the monitor look at it through check() or
 * its own poll, then reads the outcome from the recorded signals and from the platform's log,
 * notifications, dialogs and opened URLs. The image paster is shared with the monitor, so its
 * active state shows whether a change reached it. Signals are recorded from before start(), and
 * work put off to the main loop needs a spin before it can be checked.
 */
#include "system/PermissionMonitor.h"
#include "brand/AppInfo.h"
#include "system/FinderImagePaster.h"

#include "platform/memory/MemoryPlatform.h"

#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QUrl accessibilitySettings(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));
// Both ways of reporting a loss, the notification and the alert, are expected to carry this title.
const QString lostTitle = AppInfo::name() + QStringLiteral(" 권한이 꺼졌습니다");

} // namespace

class PermissionMonitorTest : public ::testing::Test {
protected:
    // The monitor reads the trust state when it is built, so each test builds it after setting it.
    PermissionMonitor& startMonitor(bool trusted)
    {
        platform.accessibility().trusted = trusted;
        monitor = std::make_unique<PermissionMonitor>(platform, paster);
        // Connected before start(), so a change signalled while starting would be recorded too.
        // Otherwise an empty list after launch would prove nothing.
        QObject::connect(monitor.get(), &PermissionMonitor::isTrustedChanged, [this](bool value) { changes.append(value); });
        monitor->start();
        return *monitor;
    }
    void setTrusted(bool trusted)
    {
        platform.accessibility().trusted = trusted;
        // Asks at once instead of waiting for the poll. The spin afterwards runs what the change
        // left for the main loop.
        monitor->check();
        testsupport::spin();
    }

    // The order of these members matters: the platform takes the folder's path, the paster takes
    // the platform and the monitor takes both. Destruction runs in reverse, so the monitor goes
    // before the objects it was built with.
    QTemporaryDir root;
    platform::MemoryPlatform platform { root.path() };
    FinderImagePaster paster { platform };
    std::unique_ptr<PermissionMonitor> monitor;
    QList<bool> changes; // what isTrustedChanged() told
};

TEST_F(PermissionMonitorTest, StartReportsTheStateAndPromptsOnlyWhenUntrusted)
{
    EXPECT_TRUE(startMonitor(true).isTrusted());
    EXPECT_TRUE(changes.isEmpty()) << "the state at launch is no change";
    EXPECT_EQ(platform.accessibility().prompts, 0);
    EXPECT_TRUE(paster.isActive());
    EXPECT_EQ(platform.log().texts(),
              (QStringList { QStringLiteral("start: accessibility trusted=true"), QStringLiteral("Finder image paste is active") }));
}

// Launching without trust is no transition: one prompt, no change signal and no "lost" message.
TEST_F(PermissionMonitorTest, LaunchWithoutTrustIsNoLoss)
{
    EXPECT_FALSE(startMonitor(false).isTrusted());
    testsupport::spin();
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(platform.accessibility().prompts, 1);
    EXPECT_FALSE(paster.isActive());
    EXPECT_EQ(platform.notifications().posts, 0);
    EXPECT_TRUE(platform.dialogs().alerts.isEmpty());
    EXPECT_EQ(platform.log().texts(), QStringList { QStringLiteral("start: accessibility trusted=false") });
}

TEST_F(PermissionMonitorTest, LossNotifiesOnceAndRegainWithdrawsTheNotification)
{
    PermissionMonitor& m = startMonitor(true);
    // Drops the start lines, so the log indexes below count from the loss.
    platform.log().lines.clear();

    setTrusted(false);
    EXPECT_FALSE(m.isTrusted());
    EXPECT_EQ(changes, QList<bool> { false });
    EXPECT_FALSE(paster.isActive());
    EXPECT_EQ(platform.log().texts(),
              (QStringList { QStringLiteral("accessibility trusted changed → false"),
                             QStringLiteral("Finder image paste stopped: Accessibility permission was removed") }));
    ASSERT_EQ(platform.notifications().delivered.size(), 1);
    // Read before trust returns below, which empties the delivered list.
    const platform::Notification& notification = platform.notifications().delivered.first();
    EXPECT_EQ(notification.identifier, QStringLiteral("accessibility-lost"));
    EXPECT_EQ(notification.title, lostTitle);
    EXPECT_EQ(notification.body,
              QStringLiteral("자동 붙여넣기와 파일 관리자 이미지 저장이 멈췄습니다. X 서버의 XTEST 확장을 다시 켜십시오."));
    EXPECT_TRUE(notification.sound);

    // The same state seen again by the timer or the settings does nothing.
    setTrusted(false);
    setTrusted(false);
    EXPECT_EQ(changes.size(), 1);
    // posts counts every posting, so a second one would show here even under the same identifier.
    EXPECT_EQ(platform.notifications().posts, 1);
    EXPECT_TRUE(platform.dialogs().alerts.isEmpty());

    setTrusted(true);
    EXPECT_EQ(changes, (QList<bool> { false, true }));
    EXPECT_TRUE(paster.isActive());
    EXPECT_TRUE(platform.notifications().delivered.isEmpty());
    EXPECT_EQ(platform.notifications().removals, QStringList { QStringLiteral("accessibility-lost") });
    // Skips the two lines logged at the loss. That the regain lines follow directly also shows
    // that the repeated checks logged nothing.
    EXPECT_EQ(platform.log().texts().mid(2),
              (QStringList { QStringLiteral("accessibility trusted changed → true"), QStringLiteral("Finder image paste is active") }));
}

TEST_F(PermissionMonitorTest, LossWithNotificationsRefusedShowsTheAlert)
{
    startMonitor(true);
    platform.notifications().authorized = false;
    // Answers the coming alert with its first button, "설정 열기".
    platform.dialogs().answers = { platform::alertFirstButton };

    setTrusted(false);
    EXPECT_EQ(platform.notifications().posts, 0);
    ASSERT_EQ(platform.dialogs().alerts.size(), 1);
    const platform::Alert& alert = platform.dialogs().alerts.first();
    EXPECT_EQ(alert.message, lostTitle);
    EXPECT_EQ(alert.informative,
              QStringLiteral("자동 붙여넣기와 파일 관리자 이미지 저장이 멈췄습니다.\nX 서버의 XTEST 확장을 다시 켜십시오."));
    EXPECT_EQ(alert.buttons, (QStringList { QStringLiteral("설정 열기"), QStringLiteral("나중에") }));
    EXPECT_EQ(platform.workspace().selfActivations, 1);
    // Starting with trust gave no prompt, so this one comes from choosing to open the settings.
    EXPECT_EQ(platform.accessibility().prompts, 1);
    EXPECT_EQ(platform.workspace().openedURLs, QList<QUrl> { accessibilitySettings });

    // Each loss gives its own alert; "나중에" opens nothing.
    setTrusted(true);
    // One past the first button is the second, "나중에": the alerts go from 1 to 2 while the opened
    // URLs stay at 1.
    platform.dialogs().answers = { platform::alertFirstButton + 1 };
    setTrusted(false);
    EXPECT_EQ(platform.dialogs().alerts.size(), 2);
    EXPECT_EQ(platform.workspace().openedURLs.size(), 1);
}

TEST_F(PermissionMonitorTest, ClickingTheLostNotificationOpensTheSettingsAndOthersDoNothing)
{
    startMonitor(true);
    ASSERT_TRUE(platform.notifications().hasClickHandler());

    platform.notifications().click(QStringLiteral("something-else"));
    // Gives any deferred work its turn, so the empty list means the click was ignored and not
    // merely still waiting.
    testsupport::spin();
    EXPECT_TRUE(platform.workspace().openedURLs.isEmpty());

    platform.notifications().click(QStringLiteral("accessibility-lost"));
    EXPECT_TRUE(platform.workspace().openedURLs.isEmpty()) << "the work belongs on a later turn of the main loop";
    testsupport::spin();
    EXPECT_EQ(platform.accessibility().prompts, 1);
    EXPECT_EQ(platform.workspace().openedURLs, QList<QUrl> { accessibilitySettings });
}

// Without the poll nobody notices a permission withdrawn in the settings.
TEST_F(PermissionMonitorTest, ThePollNoticesALossByItself)
{
    startMonitor(true);
    // Changes the flag directly, because setTrusted() would also call check() and hide whether the
    // poll works.
    platform.accessibility().trusted = false;
    // The two steps bracket the poll: nothing is seen at 2.9, and the loss is seen at 2.9 + 0.1 =
    // 3.0.
    platform.clock().advance(2.9);
    EXPECT_TRUE(changes.isEmpty());
    platform.clock().advance(0.1);
    EXPECT_EQ(changes, QList<bool> { false });
}

// Trust that only a new connection to the display could change is asked at start and never
// polled: no timer wakes the program for it.
TEST_F(PermissionMonitorTest, TrustFixedByTheDisplayIsNotPolled)
{
    // Must be set before the start, where the monitor decides whether to poll.
    platform.accessibility().trustFixed = true;
    startMonitor(true);
    EXPECT_EQ(platform.clock().activeTimers(), 0);
    EXPECT_EQ(platform.log().texts().first(), QStringLiteral("start: accessibility trusted=true"));
}
