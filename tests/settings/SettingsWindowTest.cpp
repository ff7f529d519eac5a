#include "SettingsFixture.h"

#include "settings/SettingsWindow.h"
#include "support/TestSupport.h"
#include "system/AppInfo.h"

#include <QMainWindow>
#include <QQuickItem>
#include <QQuickWidget>

namespace {

class SettingsWindowTest : public SettingsTest {
protected:
    SettingsWindow& makeWindow()
    {
        owner = std::make_unique<SettingsWindow>(*store, monitor, hotKeys, platform);
        return *owner;
    }
    QQuickItem* item(const char* name) const
    {
        return owner->view()->rootObject()->findChild<QQuickItem*>(QString::fromLatin1(name));
    }

    std::unique_ptr<SettingsWindow> owner;
};

// Closing must only hide: the next show brings back the same window, and polling and the
// shortcut message must not survive the close.
TEST_F(SettingsWindowTest, ClosingHidesAndShowingReusesTheWindow)
{
    SettingsWindow& settings = makeWindow();
    EXPECT_EQ(settings.window(), nullptr);
    settings.show();
    QMainWindow* window = settings.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), AppInfo::name() + QStringLiteral(" 설정"));
    EXPECT_TRUE(settings.model().isPolling());
    ASSERT_TRUE(settings.view()->errors().isEmpty()) << settings.view()->errors().first().toString().toStdString();

    platform.hotKeys().taken.append({ 9, 0x0900 });
    settings.model().setHotKey(HotKeyPreset::optCmdV);
    ASSERT_TRUE(settings.model().hotKeyMessage());
    EXPECT_TRUE(item("hotKeyMessage")->isVisible());

    window->move(window->pos() + QPoint(30, 40));
    const QPoint position = window->pos();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(settings.model().isPolling());
    EXPECT_FALSE(settings.model().hotKeyMessage());

    settings.show();
    EXPECT_EQ(settings.window(), window);
    EXPECT_EQ(window->pos(), position);
    EXPECT_FALSE(item("hotKeyMessage")->isVisible());
}

// The page is one fixed width, and the window follows its height when the banner comes and goes.
TEST_F(SettingsWindowTest, BannerFollowsTrustAndTheWindowItsContent)
{
    platform.accessibility().trusted = false;
    monitor.check();
    SettingsWindow& settings = makeWindow();
    settings.show();
    QQuickItem* root = settings.view()->rootObject();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->width(), 520);
    QQuickItem* banner = item("permissionBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    const int tall = settings.window()->height();

    platform.accessibility().trusted = true;
    ASSERT_TRUE(testsupport::waitFor([&] { return !banner->isVisible(); }, 4000));
    testsupport::spin(50);
    EXPECT_LT(settings.window()->height(), tall);
    EXPECT_EQ(settings.view()->height(), qCeil(root->height()));
}

// The pull-down shows the list of the moment: with nothing excluded it offers only the addition,
// without a stray separator; each listed application gets its removal item.
TEST_F(SettingsWindowTest, ExcludedAppsPullDown)
{
    platform.defaults().setStringList(QStringLiteral("excludedApps"), {});
    SettingsWindow& settings = makeWindow();
    settings.show();
    QQuickItem* button = item("excludedAppsButton");
    QObject* menu = owner->view()->rootObject()->findChild<QObject*>(QStringLiteral("excludedAppsMenu"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(menu, nullptr);
    const auto menuTexts = [&] {
        QMetaObject::invokeMethod(menu, "rebuild");
        QStringList texts;
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
            const QVariant text = entry ? entry->property("text") : QVariant();
            texts.append(text.isValid() ? text.toString() : QStringLiteral("---"));
        }
        return texts;
    };
    EXPECT_TRUE(button->property("text").toString().startsWith(QStringLiteral("없음")));
    EXPECT_EQ(menuTexts(), QStringList { QStringLiteral("앱 추가…") });

    platform.workspace().install(QStringLiteral("/apps/x.desktop"), QStringLiteral("org.x"), QStringLiteral("X Editor"));
    platform.dialogs().chosenApplications = QStringList { "/apps/x.desktop" };
    settings.model().addExcludedApp();
    EXPECT_TRUE(button->property("text").toString().startsWith(QStringLiteral("1개")));
    EXPECT_EQ(menuTexts(), (QStringList { QStringLiteral("X Editor 빼기"), QStringLiteral("---"), QStringLiteral("앱 추가…") }));
}

} // namespace
