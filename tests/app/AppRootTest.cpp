#include "app/AppDelegate.h"
#include "app/PanelBusService.h"
#include "app/SingleInstance.h"
#include "app/StatusIcon.h"

#include "AppFixture.h"
#include "brand/AppInfo.h"
#include "panel/PanelController.h"
#include "platform/Keys.h"
#include "settings/SettingsWindow.h"
#include "support/TestSupport.h"
#include "system/FinderImagePaster.h"
#include "system/HotKeyManager.h"
#include "system/PermissionMonitor.h"

#include <QAction>
#include <QChildEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

using testsupport::spin;
using testsupport::waitFor;

constexpr double day = 86'400;

bool panelShown(AppRoot& root)
{
    PanelController* panel = root.delegate().panelController();
    return panel && panel->isPanelVisible();
}

// Records what the store holds at the moment each child of the delegate (the tray icon among
// them) is made. A child is still being constructed then, so it is told apart only later.
class ChildWatch final : public QObject {
public:
    explicit ChildWatch(AppRoot& root) : m_root(root) { root.delegate().installEventFilter(this); }

    QHash<const QObject*, QStringList> textsWhenMade;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            QStringList& texts = textsWhenMade[static_cast<QChildEvent*>(event)->child()];
            for (const ClipItem& item : m_root.store().items())
                texts.append(item.text);
        }
        return false;
    }

private:
    AppRoot& m_root;
};

class AppRootTest : public AppTest { };

// Putting the program together reads the history and touches nothing the user sees; at launch
// the history is swept and made searchable before the tray icon appears, and only then is the
// hot key taken.
TEST_F(AppRootTest, HistoryIsReadyBeforeTheTrayIconAppears)
{
    {
        ClipboardStore lastRun(platform);
        const double now = platform.clock().now();
        platform.clock().set(now - 730 * day);
        platform.pasteboard().copyText(QStringLiteral("두 해 전"));
        lastRun.poll();
        platform.clock().set(now);
        platform.pasteboard().copyText(QStringLiteral("어제"));
        lastRun.poll();
        lastRun.close();
    }

    AppRoot& root = build();
    EXPECT_EQ(texts(), (QStringList { QStringLiteral("어제"), QStringLiteral("두 해 전") }));
    EXPECT_EQ(root.delegate().statusItem(), nullptr);
    EXPECT_TRUE(platform.hotKeys().registered.isEmpty());

    ChildWatch watch(root);
    root.launch({ .showPanel = false, .publishOnBus = false });
    ASSERT_NE(root.delegate().statusItem(), nullptr);
    ASSERT_TRUE(watch.textsWhenMade.contains(root.delegate().statusItem()));
    EXPECT_EQ(watch.textsWhenMade.value(root.delegate().statusItem()), QStringList { QStringLiteral("어제") })
        << "the start-up sweep runs first";
    EXPECT_TRUE(root.delegate().statusItem()->isVisible());
    EXPECT_EQ(platform.hotKeys().registered.values(),
              (QList<platform::MemoryHotKeys::Combination> { { platform::keys::ansiV, platform::keys::cmdKey | platform::keys::shiftKey } }));
}

// The stored preset is the one taken; its press opens the panel, the next one closes it.
TEST_F(AppRootTest, HotKeyTogglesThePanel)
{
    HotKeyPresets::setCurrent(platform.defaults(), HotKeyPreset::ctrlBacktick);
    AppRoot& root = launched();
    copyText(QStringLiteral("붙여넣을 글"));
    const quint32 control = platform::keys::controlKey;

    ASSERT_TRUE(platform.hotKeys().press(platform::keys::ansiGrave, control));
    ASSERT_TRUE(waitFor([&] { return panelShown(root); }));
    EXPECT_EQ(root.delegate().panelController()->recentItems().size(), 1);

    ASSERT_TRUE(platform.hotKeys().press(platform::keys::ansiGrave, control));
    EXPECT_TRUE(waitFor([&] { return !panelShown(root); }));
    EXPECT_FALSE(platform.hotKeys().press(platform::keys::ansiV, platform::keys::cmdKey | platform::keys::shiftKey));
}

// A second start hands its request to the running copy: --show-panel opens the panel, a plain
// start shows the settings. The hand-over also works before the panel was ever built.
TEST_F(AppRootTest, SecondStartHandsOverToTheRunningCopy)
{
    QTemporaryDir sockets(QString::fromLatin1(testsupport::socketFolderTemplate));
    const QString path = sockets.filePath(QStringLiteral("instance"));
    SingleInstance running(path);
    ASSERT_TRUE(running.claim());
    AppRoot& root = build();
    root.answer(running);
    root.launch({ .showPanel = false, .publishOnBus = false });

    SingleInstance showPanel(path);
    EXPECT_FALSE(showPanel.claim(SingleInstance::Request::showPanel));
    EXPECT_TRUE(waitFor([&] { return panelShown(root); }));
    EXPECT_FALSE(root.settings().isVisible());

    SingleInstance reopen(path);
    EXPECT_FALSE(reopen.claim(SingleInstance::Request::reopen));
    EXPECT_TRUE(waitFor([&] { return root.settings().isVisible(); }));
}

// The bus method and a start with --show-panel reach the same toggle as the hot key.
TEST_F(AppRootTest, ShowPanelAtStartAndFromTheBus)
{
    AppRoot& root = build();
    root.launch({ .showPanel = true, .publishOnBus = false });
    EXPECT_TRUE(waitFor([&] { return panelShown(root); }));

    root.bus().ShowPanel();
    EXPECT_TRUE(waitFor([&] { return !panelShown(root); }));
}

// The tray icon follows the permission monitor: drawn with the trust of the launch, redrawn when
// the monitor sees it change, and the image paste in the file manager follows too.
TEST_F(AppRootTest, TrayIconAndImagePasteFollowTheTrust)
{
    platform.accessibility().trusted = false;
    AppRoot& root = launched();
    QSystemTrayIcon& icon = *root.delegate().statusItem();
    EXPECT_EQ(icon.toolTip(), StatusIcon::toolTip(false));
    EXPECT_FALSE(root.finderImagePaster().isActive());

    platform.accessibility().trusted = true;
    root.permissionMonitor().check();
    EXPECT_EQ(icon.toolTip(), StatusIcon::toolTip(true));
    EXPECT_TRUE(root.finderImagePaster().isActive());
}

// Quitting from the tray menu ends the event loop, and the history is closed on the way out
// with everything of the run in it.
TEST_F(AppRootTest, QuittingClosesTheHistory)
{
    AppRoot& root = launched();
    copyText(QStringLiteral("남길 글"));
    QMenu& menu = *root.delegate().statusMenu();
    emit menu.aboutToShow();
    QAction* quit = nullptr;
    for (QAction* action : menu.actions())
        if (action->text() == AppInfo::name() + QStringLiteral(" 종료"))
            quit = action;
    ASSERT_NE(quit, nullptr);

    QTimer::singleShot(0, quit, &QAction::trigger);
    EXPECT_EQ(root.exec(), 0);
    EXPECT_FALSE(store().hasDatabase());

    build();
    EXPECT_EQ(texts(), QStringList { QStringLiteral("남길 글") });
}

} // namespace
