#include "app/NoTrayNotice.h"

#include "brand/AppInfo.h"
#include "platform/memory/MemoryPlatform.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct NoticeCase {
    const char* name;
    bool trayAtStart;
    bool trayWithinGrace; // a panel that comes up a moment after the program
    bool notificationsAllowed;
    QString hotKey;
    int notifications;
    int alerts;
};

void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

class NoTrayNoticeTest : public ::testing::TestWithParam<NoticeCase> { };

// Without a tray the program says once, in Korean, how to reach it: the hot key when one is
// registered, and starting it again for the settings. A tray present at start, or up within the
// grace period, means no notice.
TEST_P(NoTrayNoticeTest, TellsOnceWhenNoTrayIsThere)
{
    const NoticeCase& c = GetParam();
    QTemporaryDir dir;
    platform::MemoryPlatform platform(dir.path());
    platform.statusArea().available = c.trayAtStart;
    platform.notifications().authorized = c.notificationsAllowed;

    NoTrayNotice notice(platform);
    notice.start(c.hotKey);
    notice.start(c.hotKey); // asked twice, it still tells once
    platform.clock().advance(2.9);
    EXPECT_EQ(platform.notifications().posts + platform.dialogs().notices.size(), 0) << "the tray is given its time";
    if (c.trayWithinGrace)
        platform.statusArea().available = true;
    platform.clock().advance(60);
    testsupport::spin(); // the notification service's answer comes on a later turn of the loop

    EXPECT_EQ(platform.notifications().posts, c.notifications);
    EXPECT_EQ(platform.dialogs().notices.size(), c.alerts);
    const QString expectedBody = (c.hotKey.isEmpty() ? QString() : QStringLiteral("기록 창은 ") + c.hotKey + QStringLiteral(" 단축키로 열 수 있습니다. "))
        + QStringLiteral("설정을 열려면 ") + AppInfo::name() + QStringLiteral("을 한 번 더 실행하십시오.");
    const QString expectedTitle = AppInfo::name() + QStringLiteral(" 아이콘을 놓을 알림 영역이 없습니다");
    if (c.notifications) {
        const platform::Notification& shown = platform.notifications().delivered.first();
        EXPECT_EQ(shown.title, expectedTitle);
        EXPECT_EQ(shown.body, expectedBody);
    }
    if (c.alerts) {
        const platform::Alert& shown = platform.dialogs().notices.first();
        EXPECT_EQ(shown.message, expectedTitle);
        EXPECT_EQ(shown.informative, expectedBody);
        EXPECT_EQ(shown.buttons, QStringList { QStringLiteral("확인") });
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Trays, NoTrayNoticeTest, ::testing::Values(
    NoticeCase { "NoTrayNotifies", false, false, true, QStringLiteral("Shift+Super+V"), 1, 0 },
    NoticeCase { "NoTrayNoNotificationsAlerts", false, false, false, QStringLiteral("Shift+Super+V"), 0, 1 },
    NoticeCase { "NoTrayNoHotKeyNamesOnlyTheRestart", false, false, true, QString(), 1, 0 },
    NoticeCase { "TrayAtStartSaysNothing", true, false, true, QStringLiteral("Shift+Super+V"), 0, 0 },
    NoticeCase { "TrayWithinTheGraceSaysNothing", false, true, true, QStringLiteral("Shift+Super+V"), 0, 0 }
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// One desktop started several times: the notice comes at the first start without a tray, not at
// the starts after it, and again only once a start has found a tray.
struct StartsCase {
    const char* name;
    std::vector<bool> trayAtEachStart;
    std::vector<int> noticesAfterEachStart;
};

void PrintTo(const StartsCase& c, std::ostream* os)
{
    *os << c.name;
}

class NoTrayNoticeStartsTest : public ::testing::TestWithParam<StartsCase> { };

TEST_P(NoTrayNoticeStartsTest, ToldAgainOnlyWhenATrayCameAndWent)
{
    const StartsCase& c = GetParam();
    QTemporaryDir dir;
    platform::MemoryPlatform platform(dir.path());
    platform.notifications().authorized = false;
    for (size_t start = 0; start < c.trayAtEachStart.size(); ++start) {
        platform.statusArea().available = c.trayAtEachStart[start];
        NoTrayNotice notice(platform);
        notice.start(QStringLiteral("Shift+Super+V"));
        platform.clock().advance(60);
        testsupport::spin();
        EXPECT_EQ(platform.dialogs().notices.size(), c.noticesAfterEachStart[start]) << "start " << start + 1;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Starts, NoTrayNoticeStartsTest, ::testing::Values(
    StartsCase { "NeverATray", { false, false, false }, { 1, 1, 1 } },
    StartsCase { "TrayCameAndWent", { false, true, false, false }, { 1, 1, 2, 2 } },
    StartsCase { "TrayFirstThenGone", { true, false, false }, { 0, 1, 1 } }
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The notice never covers the panel: while the panel is shown it waits, and comes once it hides.
TEST(NoTrayNoticePanelTest, WaitsWhileThePanelIsShown)
{
    QTemporaryDir dir;
    platform::MemoryPlatform platform(dir.path());
    platform.notifications().authorized = false;
    platform.statusArea().available = false;
    bool panelShown = true;
    NoTrayNotice notice(platform);
    notice.setPanelShown([&] { return panelShown; });
    notice.start(QString());
    platform.clock().advance(30);
    testsupport::spin();
    EXPECT_EQ(platform.dialogs().notices.size(), 0);
    panelShown = false;
    platform.clock().advance(1);
    testsupport::spin();
    EXPECT_EQ(platform.dialogs().notices.size(), 1);
}

} // namespace
