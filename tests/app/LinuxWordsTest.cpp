// Every surface that shows a place, a key or a setting speaks in what a Linux user has: the file
// manager and the computer rather than Finder and the Mac, key names rather than ⌘ and ⇧, and
// what to do on this desktop rather than a path through System Settings.
#include "app/StatusMenu.h"
#include "brand/AppInfo.h"
#include "panel/ViewFixture.h"
#include "platform/desktop/DesktopInterface.h"
#include "settings/SettingsWindow.h"
#include "system/FinderImagePaster.h"
#include "system/HotKeyManager.h"
#include "system/Paster.h"
#include "system/PermissionMonitor.h"

#include <QFontInfo>
#include <QMenu>
#include <QQuickWidget>
#include <QRegularExpression>

#include <functional>

namespace {

class SurfaceTest;

struct Surface {
    const char* name;
    // Every text the surface shows, gathered through the code that shows it.
    std::function<QStringList(SurfaceTest&)> texts;
    // The changed texts it must show exactly.
    QStringList expected;
};

void PrintTo(const Surface& surface, std::ostream* os) { *os << surface.name; }

// The program's surfaces on the memory platform: the panel, the settings page, the tray menu and
// the alerts and notifications of a paste without the permission and of its loss.
class SurfaceTest : public ViewTest {
public:
    // The texts of a Qt Quick tree, and the shortcut labels of its column headers.
    static void walk(QQuickItem* item, QStringList& out)
    {
        if (!item || !item->isVisible())
            return;
        for (const char* property : { "text", "shortcut", "title", "subtitle" }) {
            const QVariant value = item->property(property);
            if (value.typeId() == QMetaType::QString && !value.toString().isEmpty())
                out.append(value.toString());
        }
        if (item->objectName().endsWith(QLatin1String("Picker")))
            out.append(item->property("model").toStringList());
        for (QQuickItem* child : item->childItems())
            walk(child, out);
    }

    QStringList panelTexts(const QList<ClipItem>& entries)
    {
        openShown(entries);
        QStringList out;
        walk(root(), out);
        return out;
    }

    QStringList settingsTexts()
    {
        open({});
        platform.accessibility().trusted = false;
        monitor().check();
        settings = std::make_unique<SettingsWindow>(*store, monitor(), hotKeys, platform);
        settings->show();
        QStringList out;
        walk(settings->view()->rootObject(), out);
        return out;
    }

    QStringList statusMenuTexts()
    {
        open({});
        QMenu menu;
        StatusMenu::build(menu, *store, monitor(), platform, {});
        QStringList out;
        for (QAction* action : menu.actions()) {
            out.append(action->text());
            if (!action->shortcut().isEmpty())
                out.append(action->shortcut().toString(QKeySequence::NativeText));
        }
        return out;
    }

    QStringList pasteAlertTexts()
    {
        open({ text(QStringLiteral("붙여 넣을 글")) });
        platform.accessibility().trusted = false;
        platform.dialogs().answers = { platform::alertFirstButton + 1 };
        Paster paster(*store);
        paster.paste(store->items().first(), PasteForm::asCopied, 0.0);
        QStringList out;
        for (const platform::Alert& alert : platform.dialogs().alerts)
            out << alert.message << alert.informative << alert.buttons;
        return out;
    }

    QStringList permissionLostTexts()
    {
        open({});
        monitor().start();
        platform.accessibility().trusted = false;
        monitor().check();
        platform.notifications().authorized = false;
        platform.accessibility().trusted = true;
        monitor().check();
        platform.dialogs().answers = { platform::alertFirstButton + 1 };
        platform.accessibility().trusted = false;
        monitor().check();
        testsupport::spin();
        QStringList out;
        for (const platform::Notification& notification : platform.notifications().delivered)
            out << notification.title << notification.body;
        for (const platform::Alert& alert : platform.dialogs().alerts)
            out << alert.message << alert.informative;
        return out;
    }

    PermissionMonitor& monitor()
    {
        if (!m_monitor)
            m_monitor = std::make_unique<PermissionMonitor>(platform, paster);
        return *m_monitor;
    }

    ~SurfaceTest() override { settings.reset(); }

    FinderImagePaster paster { platform };
    HotKeyManager hotKeys { platform };
    std::unique_ptr<SettingsWindow> settings;

private:
    std::unique_ptr<PermissionMonitor> m_monitor;
};

class LinuxWordsTest : public SurfaceTest, public ::testing::WithParamInterface<Surface> { };

TEST_P(LinuxWordsTest, ShowsLinuxWordsOnly)
{
    const Surface& surface = GetParam();
    const QStringList shown = surface.texts(*this);
    ASSERT_FALSE(shown.isEmpty());
    // A macOS place, key symbol or settings path anywhere in the surface.
    static const QRegularExpression macWords(QStringLiteral("Finder|맥|⌘|⌃|⌥|⇧|↩|⌫|\\besc\\b|Command|시스템 설정|›"));
    for (const QString& text : shown)
        EXPECT_FALSE(text.contains(macWords)) << text.toStdString();
    for (const QString& text : surface.expected)
        EXPECT_TRUE(shown.contains(text)) << "not shown: " << text.toStdString() << "\nshown:\n"
                                          << shown.join(u'\n').toStdString();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Surfaces, LinuxWordsTest, ::testing::Values(
    Surface { "HotKeyChoices", [](SurfaceTest&) {
            QStringList titles;
            for (HotKeyPreset preset : HotKeyPresets::all())
                titles.append(HotKeyPresets::title(preset));
            return titles;
        }, { "Shift+Super+V", "Alt+Super+V", "Ctrl+Super+V", "Ctrl+` (디토 방식)" } },
    Surface { "StatusMenu", [](SurfaceTest& t) { return t.statusMenuTexts(); },
        { "클립보드 기록 열기: Shift+Super+V", "Ctrl+,", "Ctrl+Q" } },
    Surface { "SettingsPage", [](SurfaceTest& t) { return t.settingsTexts(); }, {
        "켜야 고른 항목이 바로 붙여넣어지고,\n파일 관리자에 이미지를 저장할 수 있습니다.",
        "파일 관리자에 이미지 파일로 저장",
        "이미지를 복사하고 폴더에서 Ctrl + V를 누르면\nPNG 파일로 저장됩니다.",
        "컴퓨터를 켜면 " + AppInfo::name() + "이 저절로 켜집니다.",
        "Shift+Super+V", "Alt+Super+V", "Ctrl+Super+V", "Ctrl+` (디토 방식)" } },
    Surface { "PanelWithoutPins", [](SurfaceTest& t) { return t.panelTexts({ SurfaceTest::text("a") }); },
        { "Enter 붙여넣기   Shift+Enter 서식 없이   Ctrl+1–9 바로   Ctrl+P 고정   Ctrl+Backspace 삭제   Esc 닫기" } },
    Surface { "PanelWithPins", [](SurfaceTest& t) {
            return t.panelTexts({ SurfaceTest::text("a"), SurfaceTest::pinnedText("b") });
        }, { "Ctrl+1–9", "Alt+1–9",
             "Enter 붙여넣기   Shift+Enter 서식 없이   ←→ 칸 이동   Ctrl+P 고정/해제   Ctrl+Backspace 삭제   Esc 닫기" } },
    Surface { "PanelWithAnImageChosen", [](SurfaceTest& t) { return t.panelTexts({ t.image() }); },
        { "Enter 붙여넣기   Shift+Enter 글자만   Ctrl+1–9 바로   Ctrl+P 고정   Ctrl+Backspace 삭제   Esc 닫기" } },
    Surface { "PasteWithoutPermission", [](SurfaceTest& t) { return t.pasteAlertTexts(); },
        { "Ctrl + V로 붙여넣을 수 있습니다.\n\n고르자마자 바로 붙여넣으려면 X 서버의 XTEST 확장을 켜십시오." } },
    Surface { "PermissionLost", [](SurfaceTest& t) { return t.permissionLostTexts(); }, {
        "자동 붙여넣기와 파일 관리자 이미지 저장이 멈췄습니다. X 서버의 XTEST 확장을 다시 켜십시오.",
        "자동 붙여넣기와 파일 관리자 이미지 저장이 멈췄습니다.\nX 서버의 XTEST 확장을 다시 켜십시오." } }
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// One family draws every text: the tray menu, the settings page and the panel, Hangul and Latin
// letters alike, once the program has installed its interface font as it does at start.
TEST_F(SurfaceTest, OneFontFamilyEverywhere)
{
    platform::DesktopInterface::installInterfaceFont();
    const QString family = QString::fromLatin1(platform::DesktopInterface::fontFamily);
    QStringList families;

    QMenu menu;
    families.append(QFontInfo(menu.font()).family());

    settingsTexts();
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        const QVariant font = item->property("font");
        if (item->isVisible() && !item->property("text").toString().isEmpty() && font.canConvert<QFont>())
            families.append(QFontInfo(font.value<QFont>()).family());
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(settings->view()->rootObject());
    panelTexts({ text("a") });
    walk(root());

    families.removeDuplicates();
    EXPECT_EQ(families, QStringList { family });
}

} // namespace
