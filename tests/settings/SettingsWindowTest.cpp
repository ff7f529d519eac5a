#include "SettingsFixture.h"

#include "brand/AppInfo.h"
#include "brand/Appearance.h"
#include "settings/SettingsWindow.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QDir>
#include <QMainWindow>
#include <QQuickItem>
#include <QQuickWidget>

#include <functional>
#include <optional>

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
    // Shows the window with these applications excluded and opens their pull-down as a click
    // does; the opened menu.
    QObject* openExcludedMenu(const QStringList& excluded)
    {
        platform.defaults().setStringList(QStringLiteral("excludedApps"), excluded);
        makeWindow().show();
        QQuickItem* button = item("excludedAppsButton");
        QObject* menu = owner->view()->rootObject()->findChild<QObject*>(QStringLiteral("excludedAppsMenu"));
        if (!button || !menu)
            return nullptr;
        QMetaObject::invokeMethod(button, "clicked");
        if (!testsupport::waitFor([&] { return menu->property("opened").toBool(); }, 2000))
            return nullptr;
        testsupport::spin(50);
        return menu;
    }
    static QQuickItem* menuItem(QObject* menu, int index)
    {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, index));
        return entry;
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
    settings.model().shortcut().setHotKey(HotKeyPreset::optCmdV);
    ASSERT_TRUE(settings.model().shortcut().hotKeyMessage());
    EXPECT_TRUE(item("hotKeyMessage")->isVisible());

    window->move(window->pos() + QPoint(30, 40));
    const QPoint position = window->pos();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(settings.model().isPolling());
    EXPECT_FALSE(settings.model().shortcut().hotKeyMessage());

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
    platform.clock().advance(1.5);
    EXPECT_FALSE(banner->isVisible());
    EXPECT_TRUE(testsupport::waitFor([&] { return settings.window()->height() < tall; }));
    EXPECT_EQ(settings.view()->height(), qCeil(root->height()));
}

// Every text of the page, in page order: a missing space, a changed word or a row out of place
// shows up here. The pickers show their choices in the fixed order, defaults selected.
TEST_F(SettingsWindowTest, PageTextsInOrder)
{
    platform.accessibility().trusted = false;
    monitor.check();
    platform.defaults().setStringList(QStringLiteral("excludedApps"), {});
    SettingsWindow& settings = makeWindow();
    settings.show();
    QQuickItem* root = settings.view()->rootObject();
    ASSERT_NE(root, nullptr);

    QStringList shown;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        const QVariant text = item->property("text");
        if (text.typeId() == QMetaType::QString && !text.toString().isEmpty() && shown.value(shown.size() - 1) != text.toString())
            shown.append(text.toString()); // a button and its label hold the same text
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(root);

    const QStringList expected {
        AppInfo::name(),
        "복사한 것을 한데 담아 두고 다시 꺼내 씁니다.",
        "손쉬운 사용 권한이 꺼져 있습니다",
        "켜야 고른 항목이 바로 붙여넣어지고,\n파일 관리자에 이미지를 저장할 수 있습니다.",
        "권한 켜기",
        "클립보드 기록",
        "기록 창 열기",
        "어느 앱에서든 누르면 기록 창이 열립니다.",
        "Shift+Super+V",
        "글과 파일 보관 기간",
        "마지막으로 쓴 날부터 셉니다.\n고정한 항목은 지우지 않습니다.",
        "1년",
        "이미지 보관 기간",
        "이미지 속 글자도 검색할 수 있습니다.",
        "30일",
        "기록하지 않을 앱",
        "모든 앱에서 복사한 것을 담습니다.",
        "없음",
        "편의 기능",
        "파일 관리자에 이미지 파일로 저장",
        "이미지를 복사하고 폴더에서 Ctrl + V를 누르면\nPNG 파일로 저장됩니다.",
        "로그인할 때 자동 실행",
        "컴퓨터를 켜면 " + AppInfo::name() + "이 저절로 켜집니다.",
        "저장된 기록",
        "기록 폴더",
        "이 컴퓨터에만 저장됩니다. 지금 " + settings.model().storage().usage() + "입니다.",
        "폴더 열기",
        "기록 지우기",
        "고정한 항목은 남습니다.",
        "지우기…",
    };
    // Each expected text appears exactly as written, and after the one before it.
    qsizetype at = 0;
    for (const QString& text : expected) {
        const qsizetype found = shown.indexOf(text, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << text.toStdString() << "\nshown:\n"
                            << shown.join('\n').toStdString();
        if (found >= 0)
            at = found + 1;
    }

    const auto choices = [&](const char* name) { return item(name)->property("model").toStringList(); };
    EXPECT_EQ(choices("hotKeyPicker"), (QStringList { "Shift+Super+V", "Alt+Super+V", "Ctrl+Super+V", "Ctrl+` (디토 방식)" }));
    EXPECT_EQ(choices("textPeriodPicker"), (QStringList { "7일", "30일", "90일", "1년", "계속 보관" }));
    EXPECT_EQ(choices("imagePeriodPicker"), choices("textPeriodPicker"));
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
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("없음"));
    EXPECT_EQ(menuTexts(), QStringList { QStringLiteral("앱 추가…") });

    platform.workspace().install(QStringLiteral("/apps/x.desktop"), QStringLiteral("org.x"), QStringLiteral("X Editor"));
    platform.dialogs().chosenApplications = QStringList { "/apps/x.desktop" };
    settings.model().excludedApps().add();
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("1개"));
    EXPECT_EQ(menuTexts(), (QStringList { QStringLiteral("X Editor 빼기"), QStringLiteral("---"), QStringLiteral("앱 추가…") }));
}

// The first opening of the pull-down already fits its widest item: the menu is filled before it
// takes its width, so a long name keeps its action word instead of ending in "…".
TEST_F(SettingsWindowTest, ExcludedAppsMenuNeverCutsTheActionWord)
{
    QObject* menu = openExcludedMenu({ QStringLiteral("org.example.a.very.long.application.identifier.Editor"), QStringLiteral("x") });
    ASSERT_TRUE(menu);
    const int count = menu->property("count").toInt();
    ASSERT_EQ(count, 4);
    for (int i = 0; i < count; ++i) {
        QQuickItem* entry = menuItem(menu, i);
        ASSERT_TRUE(entry);
        EXPECT_GE(entry->width() + 0.5, entry->implicitWidth()) << entry->property("text").toString().toStdString();
    }
    EXPECT_EQ(menuItem(menu, 0)->property("text").toString(),
              QStringLiteral("org.example.a.very.long.application.identifier.Editor 빼기"));
}

// A name wider than the window gives up its middle: the menu stays inside the window and the
// item still ends in its action word.
TEST_F(SettingsWindowTest, NameWiderThanTheWindowKeepsTheActionWord)
{
    QObject* menu = openExcludedMenu({ QStringLiteral("org.example.") + QString(120, u'x') + QStringLiteral(".Editor") });
    ASSERT_TRUE(menu);
    QQuickItem* entry = menuItem(menu, 0);
    ASSERT_TRUE(entry);
    const QString text = entry->property("text").toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("org.example."))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(".Editor 빼기"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("…"))) << text.toStdString();
    EXPECT_GE(entry->width() + 0.5, entry->implicitWidth());
    const QRectF shown = entry->mapRectToScene(QRectF(0, 0, entry->width(), entry->height()));
    EXPECT_GE(shown.left(), 0);
    EXPECT_LE(shown.right(), owner->view()->width());
}

} // namespace

// The pickers and the excluded-applications button share one width and one right edge, every
// control carries its row's title for a screen reader, and the page takes the dark colours when
// the desktop switches while it is open.
TEST_F(SettingsWindowTest, ControlsLineUpAreNamedAndFollowTheScheme)
{
    makeWindow().show();
    const char* controls[] = { "hotKeyPicker", "textPeriodPicker", "imagePeriodPicker", "excludedAppsButton" };
    const char* titles[] = { "기록 창 열기", "글과 파일 보관 기간", "이미지 보관 기간", "기록하지 않을 앱" };
    QQuickItem* root = owner->view()->rootObject();
    std::optional<QRectF> first;
    for (int i = 0; i < 4; ++i) {
        QQuickItem* control = item(controls[i]);
        ASSERT_TRUE(control) << controls[i];
        const QRectF frame = control->mapRectToItem(root, QRectF(0, 0, control->width(), control->height()));
        if (!first)
            first = frame;
        EXPECT_EQ(frame.width(), first->width()) << controls[i];
        EXPECT_EQ(frame.right(), first->right()) << controls[i];
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_TRUE(accessible);
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(titles[i]));
    }
    // The excluded-applications button opens a pull-down too, and is drawn as the pickers are:
    // its label starts where theirs does and it carries their arrow.
    QQuickItem* picker = item("hotKeyPicker");
    QQuickItem* button = item("excludedAppsButton");
    const auto textLeft = [&](QQuickItem* control) {
        QQuickItem* content = control->property("contentItem").value<QQuickItem*>();
        const qreal inner = content->property("leftPadding").isValid() ? content->property("leftPadding").toReal() : 0;
        return content->mapToItem(root, QPointF(inner, 0)).x() - control->mapToItem(root, QPointF(0, 0)).x();
    };
    EXPECT_DOUBLE_EQ(textLeft(button), textLeft(picker));
    QQuickItem* pickerArrow = picker->property("indicator").value<QQuickItem*>();
    QQuickItem* buttonArrow = button->property("indicator").value<QQuickItem*>();
    ASSERT_TRUE(pickerArrow && buttonArrow);
    EXPECT_EQ(buttonArrow->property("source"), pickerArrow->property("source"));
    EXPECT_EQ(buttonArrow->mapToItem(root, QPointF(buttonArrow->width(), 0)).x(),
              pickerArrow->mapToItem(root, QPointF(pickerArrow->width(), 0)).x());
    EXPECT_EQ(button->property("contentItem").value<QQuickItem*>()->property("horizontalAlignment").toInt(),
              int(Qt::AlignLeft));
    for (const char* name : { "finderPasteSwitch", "launchAtLoginSwitch" }) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item(name));
        ASSERT_TRUE(accessible);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << name;
    }

    // Each scheme's page, for a person to look at, checked for the body text's contrast and for
    // fitting the screen's work area.
    const auto pageColour = [&] { return owner->view()->grabFramebuffer().pixelColor(5, 5); };
    const QString folder = QStringLiteral(SORVEL_SCREENSHOTS_DIR);
    QDir().mkpath(folder);
    const QString scale = QString::number(owner->view()->devicePixelRatio());
    for (const bool dark : { false, true, false }) {
        Appearance::shared().setDark(dark);
        ASSERT_TRUE(testsupport::waitFor([&] { return pageColour() == Appearance::colors(dark).background; })) << dark;
        const QImage page = owner->view()->grabFramebuffer();
        EXPECT_GE(testsupport::backgroundAndTextContrast(page, &Appearance::contrast).second, 7.0) << dark;
        QWidget* window = owner->view()->window();
        EXPECT_TRUE(window->screen()->availableGeometry().contains(window->geometry())) << dark;
        EXPECT_TRUE(
            page.save(folder + QStringLiteral("/settings-%1-%2x.png").arg(dark ? u"dark" : u"light").arg(scale)));
    }
}
