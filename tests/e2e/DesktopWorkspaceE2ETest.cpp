// Applications on a real X server: the front window's application, activation, running
// processes, and the platform assembled as the program uses it.
#include "E2ESupport.h"
#include "TestSupport.h"

#include "platform/Keys.h"
#include "platform/desktop/DesktopPlatform.h"
#include "platform/desktop/DesktopWorkspace.h"
#include "platform/desktop/freedesktop/DesktopAccessibility.h"
#include "platform/desktop/x11/X11Session.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform;
using testsupport::spin;
using testsupport::waitFor;

namespace {

class DesktopWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.isValid()) << "needs the xcb platform (run through with-x-session.sh)";
        entryPath = e2e::installDesktopEntry(
            QStringLiteral("org.sorvel.TestWindow"),
            QStringLiteral("[Desktop Entry]\nType=Application\nName=Test Window\nName[ko]=테스트 창\n"
                           "Exec=%1\nStartupWMClass=%2\nCategories=Utility;\n")
                .arg(e2e::TestWindow::program(), e2e::TestWindow::wmClass()));
    }

    X11Session session;
    DesktopWorkspace workspace { session };
    QString entryPath;
};

// Guards against a front application without the desktop entry's identity: the recording rules
// compare identifiers, and the history shows the localized name.
TEST_F(DesktopWorkspaceTest, FrontApplicationIsTheActiveWindowsEntry)
{
    e2e::TestWindow window;
    ASSERT_TRUE(window.isReady());
    std::optional<RunningApplication> front;
    ASSERT_TRUE(waitFor([&] {
        front = workspace.frontmostApplication();
        return front && front->processId == window.pid();
    }));
    EXPECT_EQ(front->bundleIdentifier, QStringLiteral("org.sorvel.TestWindow"));
    EXPECT_EQ(front->localizedName, QStringLiteral("테스트 창")); // LANG=ko_KR.UTF-8
    EXPECT_EQ(front->bundlePath, entryPath);
    EXPECT_EQ(QString::number(front->window), window.windowId());
    EXPECT_FALSE(workspace.isActive());

    EXPECT_EQ(workspace.urlForApplication(QStringLiteral("org.sorvel.TestWindow")), entryPath);
    EXPECT_EQ(workspace.bundleIdentifier(entryPath), QStringLiteral("org.sorvel.TestWindow"));
    EXPECT_EQ(workspace.displayName(entryPath), QStringLiteral("테스트 창"));
    EXPECT_FALSE(workspace.urlForApplication(QStringLiteral("org.sorvel.Missing")));
}

// A window without a desktop entry still has an identity: its WM_CLASS.
TEST_F(DesktopWorkspaceTest, WindowWithoutEntryIsNamedByItsClass)
{
    e2e::Process other(e2e::TestWindow::program(), { QStringLiteral("--class"), QStringLiteral("no-entry-window") });
    ASSERT_TRUE(other.waitForOutput("ready"));
    std::optional<RunningApplication> front;
    ASSERT_TRUE(waitFor([&] {
        front = workspace.frontmostApplication();
        return front && front->processId == other.pid();
    }));
    EXPECT_EQ(front->bundleIdentifier, QStringLiteral("no-entry-window"));
}

// Guards against the paste going nowhere: after our own window took the focus, activating the
// remembered application must give it back, and our windows must count as active meanwhile.
TEST_F(DesktopWorkspaceTest, ActivateGivesTheFocusBackAndHideSelfHidesOurWindows)
{
    e2e::TestWindow window;
    ASSERT_TRUE(window.isReady());
    std::optional<RunningApplication> previous;
    ASSERT_TRUE(waitFor([&] {
        previous = workspace.frontmostApplication();
        return previous && previous->processId == window.pid();
    }));

    QWidget ours;
    ours.resize(200, 100);
    ours.show();
    ours.activateWindow();
    ASSERT_TRUE(waitFor([&] { return workspace.isActive(); }));
    // The window manager announces the change on the root; the look-up follows it.
    EXPECT_TRUE(waitFor([&] {
        const std::optional<RunningApplication> front = workspace.frontmostApplication();
        return front && front->bundleIdentifier == workspace.ownBundleIdentifier();
    }));

    workspace.hideSelf();
    EXPECT_FALSE(ours.isVisible());
    workspace.activate(*previous);
    EXPECT_TRUE(waitFor([&] { return e2e::activeWindow() == window.windowId(); }));
    EXPECT_FALSE(workspace.isActive());

    workspace.activateSelf();
    EXPECT_TRUE(ours.isVisible());
}

// Guards the click beside the panel: window managers that leave the keyboard where it was on a
// click on the bare desktop tell the program nothing else. A click on one of the program's
// own windows, a turn of the wheel, or any click once the watch is over are no such press.
TEST_F(DesktopWorkspaceTest, PressesOutsideTheProgramsWindowsAreReported)
{
    QWidget ours;
    ours.setGeometry(100, 100, 300, 200);
    ours.show();
    ours.activateWindow();
    // Managed and on the screen, wherever the window manager has put it. A busy window manager
    // may take the request before it manages the window and drop it: it is asked again.
    ASSERT_TRUE(waitFor(
        [&] {
            if (workspace.isActive())
                return true;
            e2e::xdotool({ QStringLiteral("windowactivate"), QString::number(ours.winId()) });
            spin(500);
            return workspace.isActive();
        },
        30000));
    std::optional<QRect> rect;
    ASSERT_TRUE(waitFor([&] {
        rect = e2e::windowRect(QString::number(ours.winId()));
        return rect && ours.geometry() == *rect;
    })) << (rect ? rect->x() : -1) << "," << (rect ? rect->y() : -1) << " qt " << ours.geometry().x() << ","
        << ours.geometry().y();
    const QPoint inside = rect->center();
    const QPoint outside(rect->right() < 700 ? 900 : 100, rect->bottom() < 500 ? 600 : 50);
    int presses = 0;
    workspace.setOutsidePressHandler([&] { ++presses; });
    // Each click is seen (its time noted) before the pointer moves on, however slow the machine.
    const auto clickAt = [&](int x, int y, const char* button) {
        ASSERT_TRUE(e2e::xdotool({ QStringLiteral("mousemove"), QString::number(x), QString::number(y) }));
        const quint32 before = session.userTime();
        ASSERT_TRUE(e2e::xdotool({ QStringLiteral("click"), QString::fromLatin1(button) }));
        ASSERT_TRUE(waitFor([&] { return session.userTime() != before; }));
    };

    ASSERT_NO_FATAL_FAILURE(clickAt(inside.x(), inside.y(), "1"));
    spin(400);
    EXPECT_EQ(presses, 0) << "a click on the program's own window";
    ASSERT_NO_FATAL_FAILURE(clickAt(outside.x(), outside.y(), "4"));
    spin(400);
    EXPECT_EQ(presses, 0) << "the wheel";
    ASSERT_NO_FATAL_FAILURE(clickAt(outside.x(), outside.y(), "1"));
    EXPECT_TRUE(waitFor([&] { return presses == 1; }, 3000));
    ASSERT_NO_FATAL_FAILURE(clickAt(outside.x(), outside.y(), "3"));
    EXPECT_TRUE(waitFor([&] { return presses == 2; }, 3000));

    // Unwatched, the program sees nothing of the click at all.
    workspace.setOutsidePressHandler({});
    const quint32 before = session.userTime();
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("click"), QStringLiteral("1") }));
    spin(600);
    EXPECT_EQ(session.userTime(), before);
    EXPECT_EQ(presses, 2);
}

// Guards against a terminate request that cannot find the application, or that kills instead
// of asking: the test window quits on SIGTERM like any Qt program.
TEST_F(DesktopWorkspaceTest, RunningApplicationIsAskedToQuit)
{
    e2e::TestWindow window;
    ASSERT_TRUE(window.isReady());
    // Other sessions on this machine may run test windows too: ours is the one of its pid.
    std::optional<RunningApplication> ours;
    ASSERT_TRUE(waitFor([&] {
        for (const RunningApplication& application : workspace.runningApplications(QStringLiteral("org.sorvel.TestWindow")))
            if (application.processId == window.pid())
                ours = application;
        return ours.has_value();
    }));
    EXPECT_EQ(ours->bundleIdentifier, QStringLiteral("org.sorvel.TestWindow"));
    EXPECT_FALSE(workspace.isTerminated(*ours));

    workspace.terminate(*ours);
    EXPECT_TRUE(window.process().finish(5000));
    EXPECT_TRUE(workspace.isTerminated(*ours));
    EXPECT_TRUE(workspace.runningApplications(QStringLiteral("org.sorvel.Missing")).isEmpty());
}

// The program's own process is never asked to quit.
TEST_F(DesktopWorkspaceTest, OwnProcessIsNeverTerminated)
{
    RunningApplication self;
    self.processId = workspace.ownProcessId();
    workspace.terminate(self);
    spin(100);
    EXPECT_FALSE(workspace.isTerminated(self));
}

// Guards against a settings link that claims success where no settings program exists.
TEST_F(DesktopWorkspaceTest, SettingsPaneWithoutSettingsProgramFails)
{
    const QUrl pane(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));
    if (!DesktopWorkspace::settingsCommand(pane).isEmpty())
        GTEST_SKIP() << "a desktop settings program is installed";
    EXPECT_FALSE(workspace.openURL(pane));
}

// Guards against the file manager's paste taking over while the user types in a text field:
// the focused element of another application is found through the accessibility bus.
TEST_F(DesktopWorkspaceTest, FocusedTextAreaRoleThroughTheAccessibilityBus)
{
    // The session's accessibility bus, started as a desktop session starts it.
    QDBusMessage start = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    if (QDBusConnection::sessionBus().call(start, QDBus::Block, 5000).type() != QDBusMessage::ReplyMessage)
        GTEST_SKIP() << "no accessibility bus on this machine (at-spi2-core)";
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    e2e::TestWindow window;
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    ASSERT_TRUE(window.isReady());

    DesktopAccessibility accessibility(session);
    std::optional<QString> role;
    EXPECT_TRUE(waitFor([&] {
        role = accessibility.focusedElementRole(window.pid());
        return role.has_value();
    }, 10000));
    EXPECT_EQ(role, QStringLiteral("AXTextArea"));
    EXPECT_FALSE(accessibility.focusedElementRole(999999)); // no such application
}

// The platform assembles on the real display: trusted (XTest), and the services answer.
TEST(DesktopPlatformTest, AssemblesOnTheDisplay)
{
    DesktopPlatform platform;
    ASSERT_TRUE(platform.x11().isValid());
    EXPECT_TRUE(platform.accessibility().isTrusted());
    EXPECT_TRUE(platform.accessibility().requestTrust());
    // No accessibility bus in a private session: no role, and quickly.
    EXPECT_FALSE(platform.accessibility().focusedElementRole(platform.workspace().ownProcessId()));
    EXPECT_EQ(platform.workspace().ownBundleIdentifier(), QStringLiteral("com.tavrilo.app"));
    quint64 ref = 0;
    EXPECT_EQ(platform.hotKeys().registerHotKey(keys::ansiGrave, keys::controlKey, ref), 0);
}

} // namespace
