/*
 * Drives the delegate through its public calls and checks what reaches the test platform:
 * pasteboard, key events, defaults, login item and log. The fixture builds the program before each
 * test, and the tests then set platform state by hand, call the delegate and read that state back.
 * Time moves only where a test advances the platform's clock, so delayed work and pause ends can
 * be checked to the exact second. The icon test alone needs no delegate, as it calls the static
 * functions of StatusIcon.
 */
#include "app/AppDelegate.h"
#include "app/StatusIcon.h"

#include "AppFixture.h"
#include "brand/AppInfo.h"
#include "store/RecordingRules.h"
#include "support/TestSupport.h"

namespace {

class AppDelegateTest : public AppTest {
protected:
    void SetUp() override { build(); }
    AppDelegate& delegate() { return root->delegate(); }
};

// An entry removed while the menu was open must not be pasted, nor anything in its place.
TEST_F(AppDelegateTest, PasteFromMenuFindsTheEntryByIdOrDoesNothing)
{
    copyText(QStringLiteral("first"));
    copyText(QStringLiteral("second"));
    // The newest entry comes first, so the text copied first is at index 1 once the second is in.
    const QUuid first = store().items()[1].id;
    // Taken after both copies, so a later difference can only come from a paste.
    const qint64 count = platform.pasteboard().changeCount();

    // An id no entry has and a null id must both end without touching the pasteboard.
    delegate().pasteFromMenu(QUuid::createUuid());
    delegate().pasteFromMenu(QUuid());
    // Runs well past the 0.15 s after which a real paste has posted its keys, so a late one would
    // show here.
    platform.clock().advance(1);
    EXPECT_EQ(platform.pasteboard().changeCount(), count);
    EXPECT_TRUE(platform.keyEvents().posted.isEmpty());

    delegate().pasteFromMenu(first);
    EXPECT_EQ(platform.pasteboard().string(platform::PasteboardType::string), QStringLiteral("first"));
    // The text is on the pasteboard at once, but the key events are checked only after this delay.
    platform.clock().advance(0.15);
    EXPECT_EQ(platform.keyEvents().posted.size(), 2);
    // Pasting moves the entry to the top, from index 1 to 0.
    EXPECT_EQ(store().items().first().text, QStringLiteral("first"));
}

TEST_F(AppDelegateTest, PauseChoicesAndResume)
{
    // The clock stands still during the test, so the ends compare exactly: 15 minutes is now + 900
    // s.
    const double now = platform.clock().now();

    delegate().pauseRecording(15);
    EXPECT_EQ(RecordingRules::pausedUntil(platform), now + 15 * 60);
    EXPECT_TRUE(store().isPaused());
    delegate().pauseRecording(60);
    EXPECT_EQ(RecordingRules::pausedUntil(platform), now + 60 * 60);
    // Zero minutes means a pause without an end, stored as the distant future.
    delegate().pauseRecording(0);
    EXPECT_EQ(RecordingRules::pausedUntil(platform), platform::distantFuture);

    delegate().resumeRecording();
    EXPECT_EQ(RecordingRules::pausedUntil(platform), std::nullopt);
    EXPECT_FALSE(store().isPaused());
}

TEST_F(AppDelegateTest, StatusIconToolTipAndLook)
{
    EXPECT_EQ(StatusIcon::toolTip(true), AppInfo::name());
    EXPECT_EQ(StatusIcon::toolTip(false),
              AppInfo::name() + QStringLiteral(" — 손쉬운 사용 권한이 꺼져 있습니다. 눌러서 메뉴에서 켜십시오."));

    // Paused dims the mark; untrusted adds orange; the plain mark has neither.
    const auto image = [](bool paused, bool trusted) {
        return StatusIcon::icon(paused, trusted, Qt::black).pixmap(36, 36).toImage();
    };
    // The highest alpha of any pixel, 0 to 255: it measures how strongly the mark is drawn,
    // whatever its colour.
    const auto darkest = [](const QImage& picture) {
        int alpha = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                alpha = qMax(alpha, qAlpha(picture.pixel(x, y)));
        return alpha;
    };
    const auto hasOrange = [](const QImage& picture) {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // The alpha bound leaves out faint edge pixels, whose colour is unreliable.
                if (c.alpha() > 200 && c.red() > 200 && c.green() > 100 && c.green() < 180 && c.blue() < 60)
                    return true;
            }
        return false;
    };
    EXPECT_GT(darkest(image(false, true)), 240);
    EXPECT_LT(darkest(image(true, true)), 120);
    EXPECT_FALSE(hasOrange(image(false, true)));
    EXPECT_TRUE(hasOrange(image(false, false)));
}

// The installed program starts at login from its first launch on; a copy run from a build
// folder leaves the login item alone, and neither registers again at a later launch.
TEST_F(AppDelegateTest, FirstLaunchRegistersTheLoginItemOfTheInstalledCopyOnly)
{
    for (const bool installed : { true, false }) {
        SCOPED_TRACE(installed ? "installed" : "buildFolder");
        // Ends the program from SetUp or the previous round before its platform state is changed.
        root.reset();
        // Without this the second round would count as a later launch and register nothing for
        // that reason alone.
        platform.defaults().remove(QStringLiteral("didFirstLaunch"));
        auto& loginItem = platform.loginItem();
        loginItem.current = platform::LoginItemStatus::notRegistered;
        loginItem.registrations = 0;
        loginItem.installed = installed;

        launched();
        EXPECT_EQ(loginItem.registrations, installed ? 1 : 0);
        EXPECT_EQ(loginItem.status(),
                  installed ? platform::LoginItemStatus::enabled : platform::LoginItemStatus::notRegistered);

        // The first-launch mark is kept this time, so the count must stay at 1 and not reach 2.
        launched(); // a later launch
        EXPECT_EQ(loginItem.registrations, installed ? 1 : 0);
    }
}

// A login item left pointing at another copy is renewed once, with one log line; a failure to
// renew is logged as an error and changes nothing else.
TEST_F(AppDelegateTest, StaleLoginItemIsRepointedWithOneLogLine)
{
    auto& loginItem = platform.loginItem();
    auto& log = platform.log();
    // Lines logged while the program was built are already in the list, so the checks count from
    // here.
    const qsizetype before = log.lines.size();

    delegate().repointLoginItem(); // nothing stale: nothing happens
    EXPECT_EQ(loginItem.registrations, 0);
    EXPECT_EQ(log.lines.size(), before);

    loginItem.stale = QStringLiteral("/home/u/clone/build/default/app/sorvel");
    delegate().repointLoginItem();
    EXPECT_EQ(loginItem.registrations, 1);
    EXPECT_EQ(loginItem.status(), platform::LoginItemStatus::enabled);
    ASSERT_EQ(log.lines.size(), before + 1);
    EXPECT_EQ(log.lines.last().level, platform::MemoryLog::Level::info);
    EXPECT_TRUE(log.lines.last().text.contains(QStringLiteral("/home/u/clone/build/default/app/sorvel")));

    loginItem.stale = QStringLiteral("/gone/sorvel");
    loginItem.registerError = QStringLiteral("read-only folder");
    delegate().repointLoginItem();
    // One line from the renewal above and one from this failure.
    ASSERT_EQ(log.lines.size(), before + 2);
    EXPECT_EQ(log.lines.last().level, platform::MemoryLog::Level::error);
    EXPECT_TRUE(log.lines.last().text.contains(QStringLiteral("read-only folder")));
}

} // namespace
