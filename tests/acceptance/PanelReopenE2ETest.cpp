// The panel opened again right after it was hidden, on a real X server, while the window
// manager is slow to hand it the keyboard: the focus-out of the hiding reaches the program only
// after the new opening.
#include "E2ESupport.h"
#include "TestSupport.h"

#include "panel/HistoryPanel.h"
#include "panel/PanelController.h"
#include "platform/desktop/DesktopPlatform.h"
#include "store/ClipboardStore.h"
#include "system/Paster.h"

#include <QDir>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>

using testsupport::spin;
using testsupport::waitFor;

namespace {

// The window manager of this test's own X session, as the session names it.
std::optional<pid_t> windowManager()
{
    bool number = false;
    const pid_t pid = qEnvironmentVariable("SORVEL_E2E_WM_PID").toInt(&number);
    if (!number || pid <= 0)
        return std::nullopt;
    return pid;
}

// Stops a process and lets it go on again when it goes out of scope, whatever happened.
struct Paused {
    explicit Paused(pid_t p) : pid(p) { ::kill(pid, SIGSTOP); }
    ~Paused() { ::kill(pid, SIGCONT); }
    pid_t pid;
};

// Guards against the panel taking that late focus-out for the user clicking elsewhere and
// hiding itself the moment it was reopened (a quick hot key after Escape on a busy desktop).
TEST(PanelReopenTest, StaysOpenWhenReopenedBeforeTheEarlierFocusOutArrives)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run through with-x-session.sh";
    const std::optional<pid_t> wm = windowManager();
    ASSERT_TRUE(wm.has_value()) << "no openbox on " << qgetenv("DISPLAY").toStdString();
    platform::DesktopPlatform platform;
    QDir().mkpath(platform.paths().applicationSupport() + QStringLiteral("/Tavrilo"));
    ClipboardStore store(platform);
    Paster paster(store);
    PanelController controller(store, paster);
    e2e::TestWindow window;
    ASSERT_TRUE(window.isReady());

    controller.show();
    ASSERT_TRUE(waitFor([&] { return controller.panel()->isActive(); }));
    spin(200);
    {
        // The window manager hands over the keyboard only after the focus-out of the hiding
        // has been reported.
        Paused slow(*wm);
        controller.hidePanel();
        QGuiApplication::sync();
        controller.show();
        spin(1000);
        EXPECT_TRUE(controller.isPanelVisible());
    }
    EXPECT_TRUE(waitFor([&] { return controller.panel()->isActive(); }));
    spin(1200);
    EXPECT_TRUE(controller.isPanelVisible());

    // Losing the keyboard for real still hides it.
    ASSERT_TRUE(window.activate());
    EXPECT_TRUE(waitFor([&] { return !controller.isPanelVisible(); }, 5000));
}

} // namespace
