// The settings window on a real X server with a window manager and a panel, on the smallest
// common laptop screen: 1366 × 768, with the permission banner, which makes the page taller.
#include "E2ESupport.h"
#include "SettingsFixture.h"

#include "settings/SettingsWindow.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QMainWindow>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScreen>

namespace {

using testsupport::spin;
using testsupport::waitFor;

class SettingsOnX11E2E : public SettingsTest {
protected:
    QQuickItem* item(const char* name) const
    {
        return window->view()->rootObject()->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
    std::unique_ptr<SettingsWindow> window;
};

// Guards the bottom rows of the page against falling off a short screen: the whole window, its
// frame included, stays inside the screen's free area (below the panel's strut), and what does
// not fit scrolls into view.
TEST_F(SettingsOnX11E2E, FitsA1366By768ScreenWithItsBanner)
{
    // A panel along the top edge that reserves its strip, as a desktop's task bar does.
    e2e::Process tray(QStringLiteral("trayer"), { "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "28",
                                                  "--SetDockType", "true", "--SetPartialStrut", "true", "--transparent", "false" });
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->geometry().size(), QSize(1366, 768));
    ASSERT_TRUE(waitFor([&] { return screen->availableGeometry().top() >= 28; }, 10000))
        << "the panel's strut never showed in the work area";

    platform.accessibility().trusted = false;
    monitor.check();
    window = std::make_unique<SettingsWindow>(*store, monitor, hotKeys, platform);
    window->show();
    QMainWindow* main = window->window();
    ASSERT_TRUE(waitFor([&] { return main->isVisible() && main->frameGeometry() != main->geometry(); }, 10000))
        << "the window manager never framed the window";
    spin(500);
    ASSERT_TRUE(item("permissionBanner")->isVisible());

    const QRect available = screen->availableGeometry();
    const QRect frame = main->frameGeometry();
    EXPECT_TRUE(available.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "×"
                                           << frame.height() << " outside " << available.y() << "…" << available.bottom();

    // The page did not fit: it scrolls, and its last row comes into view.
    auto* page = window->view()->rootObject();
    ASSERT_GT(page->property("contentHeight").toDouble(), page->height());
    EXPECT_TRUE(item("pageScrollBar")->isVisible());
    page->setProperty("contentY", page->property("contentHeight").toDouble() - page->height());
    spin(100);
    QQuickItem* clear = item("clearHistoryButton");
    const QRectF shown = clear->mapRectToItem(page, QRectF(0, 0, clear->width(), clear->height()));
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom(), page->height());

    // For a person to look at: the window at the top of its page on the 1366 × 768 screen.
    page->setProperty("contentY", 0);
    spin(300);
    const QString folder = QStringLiteral(SORVEL_SCREENSHOTS_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(screen->grabWindow(0).save(folder + QStringLiteral("/settings-1366x768.png")));
}

} // namespace
