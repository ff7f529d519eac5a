#include "app/AppDelegate.h"

#include "app/NoTrayNotice.h"
#include "app/Rebrand.h"
#include "app/StatusIcon.h"
#include "app/StatusMenu.h"
#include "brand/AppInfo.h"
#include "brand/Appearance.h"
#include "panel/PanelController.h"
#include "platform/Platform.h"
#include "settings/SettingsWindow.h"
#include "store/ClipboardStore.h"
#include "system/HotKeyManager.h"
#include "system/Paster.h"
#include "system/PermissionMonitor.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

// Sends an editing command to whatever has the keyboard focus (a line edit or a Qt Quick text
// item; both have these slots), as a menu item without a target does.
void sendToFocus(const char* method)
{
    if (QObject* focus = QGuiApplication::focusObject())
        QMetaObject::invokeMethod(focus, method);
}

} // namespace

AppDelegate::AppDelegate(ClipboardStore& store, HotKeyManager& hotKeys, PermissionMonitor& monitor,
                         SettingsWindow& settings, platform::Platform& platform, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_hotKeys(hotKeys)
    , m_monitor(monitor)
    , m_settings(settings)
    , m_paster(store)
    , m_platform(platform)
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::endViews()
{
    delete m_panelController;
    m_panelController = nullptr;
}

void AppDelegate::applicationDidFinishLaunching()
{
    m_store.start();

    // Drawn once with the trust and pause state of now; it follows both from here on.
    m_statusItem = new QSystemTrayIcon(this);
    updateStatusIcon(m_platform.accessibility().isTrusted());
    QPointer<AppDelegate> self(this);
    m_pauseObserver = connect(&m_store, &ClipboardStore::isPausedChanged, this, [self] {
        if (self)
            self->applyStatusIcon();
    });

    installMainMenu();

    m_statusMenu = std::make_unique<QMenu>();
    connect(m_statusMenu.get(), &QMenu::aboutToShow, this, &AppDelegate::menuNeedsUpdate);
    m_statusItem->setContextMenu(m_statusMenu.get());
    // A tray opens the context menu on the secondary button; the primary one opens it too, as
    // the icon has no action of its own.
    connect(m_statusItem, &QSystemTrayIcon::activated, this, [self](QSystemTrayIcon::ActivationReason reason) {
        if (self && reason == QSystemTrayIcon::Trigger)
            self->m_statusMenu->popup(QCursor::pos());
    });
    m_statusItem->show();
    // The mark follows the tray's colours and the desktop's scheme while the program runs, and
    // every window follows the scheme.
    m_platform.statusArea().setChangeHandler([self] {
        if (self)
            self->applyStatusIcon();
    });
    platform::Platform* platformForScheme = &m_platform;
    m_platform.colorScheme().setChangeHandler([self, platformForScheme] {
        Appearance::shared().setDark(platformForScheme->colorScheme().prefersDark());
        if (self)
            self->applyStatusIcon();
    });

    connect(&m_hotKeys, &HotKeyManager::pressed, this, &AppDelegate::togglePanel);
    // A refusal shows only when the user picks a shortcut in the settings; until then the
    // panel opens from the tray menu.
    const HotKeyPreset preset = HotKeyPresets::current(m_platform.defaults());
    const bool hotKeyWorks = m_hotKeys.registerPreset(preset);

    // Without a tray the icon has nowhere to go: say once how to reach the program instead.
    auto* noTray = new NoTrayNotice(m_platform, this);
    noTray->setPanelShown(
        [self] { return self && self->m_panelController && self->m_panelController->isPanelVisible(); });
    noTray->start(hotKeyWorks ? HotKeyPresets::title(preset) : QString());

    connect(&m_monitor, &PermissionMonitor::isTrustedChanged, this, &AppDelegate::updateStatusIcon);
    m_monitor.start();
    updateStatusIcon(m_monitor.isTrusted());

    repointLoginItem();
    Preferences preferences(m_platform.defaults());
    if (!preferences.didFirstLaunch()) {
        preferences.setDidFirstLaunch();
        // Only the installed program starts at login by itself; a copy run from a build folder
        // would otherwise start at every login from the folder of a clone.
        if (m_platform.loginItem().isInstalledCopy())
            m_platform.loginItem().registerItem(); // an error is not retried and not shown
    }

    platform::Platform* platform = &m_platform;
    QTimer::singleShot(0, this, [platform] { Rebrand::finish(*platform); });
    // The panel's window and QML engine take longer to build than everything above together;
    // built once the tray icon has been shown, they no longer keep it from appearing. A hot key
    // pressed before then builds them at once.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->ensurePanelController();
    });
}

PanelController& AppDelegate::ensurePanelController()
{
    if (!m_panelController) {
        m_panelController = new PanelController(m_store, m_paster, this);
        // The last piece of start-up: from here on the main loop is free for the clipboard and
        // the hot key.
        m_platform.log().info(QStringLiteral("start: panel ready"));
    }
    return *m_panelController;
}

void AppDelegate::applicationShouldHandleReopen() { m_settings.show(); }

void AppDelegate::togglePanel()
{
    PanelController& panel = ensurePanelController();
    if (panel.isPanelVisible())
        panel.hidePanel();
    else
        panel.show();
}

void AppDelegate::updateStatusIcon(bool trusted)
{
    m_trusted = trusted;
    applyStatusIcon();
}

void AppDelegate::applyStatusIcon()
{
    if (!m_statusItem)
        return;
    // The tray's own colour or the desktop's scheme where they tell; else the theme's text
    // colour, as the tray is then most likely drawn in the theme's colours.
    const QColor tint = m_platform.statusArea().markColor().value_or(
        QApplication::palette().color(QPalette::Active, QPalette::WindowText));
    m_statusItem->setIcon(StatusIcon::icon(m_store.isPaused(), m_trusted, tint));
    m_statusItem->setToolTip(StatusIcon::toolTip(m_trusted));
}

void AppDelegate::menuNeedsUpdate()
{
    if (!m_statusMenu)
        return;
    QPointer<AppDelegate> self(this);
    const auto call = [self](void (AppDelegate::*method)()) {
        return [self, method] {
            if (self)
                (self.data()->*method)();
        };
    };
    StatusMenu::Actions actions;
    actions.grantAccessibility = call(&AppDelegate::grantAccessibility);
    actions.openPanel = call(&AppDelegate::openPanel);
    actions.resumeRecording = call(&AppDelegate::resumeRecording);
    actions.openSettings = call(&AppDelegate::openSettings);
    actions.toggleLogin = call(&AppDelegate::toggleLogin);
    actions.quit = [] { QCoreApplication::quit(); };
    actions.pauseRecording = [self](int minutes) {
        if (self)
            self->pauseRecording(minutes);
    };
    actions.pasteFromMenu = [self](const QUuid& id) {
        if (self)
            self->pasteFromMenu(id);
    };
    StatusMenu::build(*m_statusMenu, m_store, m_monitor, m_platform, actions);
}

void AppDelegate::installMainMenu()
{
    // X11 has no global menu bar: the main menu lives in the settings window, the program's only
    // ordinary window, and its shortcuts work while that window has the focus.
    auto* mainMenu = new QMenuBar;
    QPointer<AppDelegate> self(this);

    QMenu* app = mainMenu->addMenu(StatusMenu::escapeMnemonic(AppInfo::name()));
    app->addAction(QStringLiteral("설정 열기…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), this, [self] {
        if (self)
            self->openSettings();
    });
    app->addSeparator();
    app->addAction(StatusMenu::escapeMnemonic(AppInfo::name() + QStringLiteral(" 종료")),
                   QKeySequence(Qt::CTRL | Qt::Key_Q), qApp, [] { QCoreApplication::quit(); });

    QMenu* file = mainMenu->addMenu(QStringLiteral("파일"));
    file->addAction(QStringLiteral("창 닫기"), QKeySequence(Qt::CTRL | Qt::Key_W), qApp, [] {
        if (QWidget* window = QApplication::activeWindow())
            window->close();
    });

    QMenu* edit = mainMenu->addMenu(QStringLiteral("편집"));
    edit->addAction(QStringLiteral("실행 취소"), QKeySequence(Qt::CTRL | Qt::Key_Z), qApp, [] { sendToFocus("undo"); });
    edit->addAction(QStringLiteral("실행 복귀"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), qApp,
                    [] { sendToFocus("redo"); });
    edit->addSeparator();
    edit->addAction(QStringLiteral("오려두기"), QKeySequence(Qt::CTRL | Qt::Key_X), qApp, [] { sendToFocus("cut"); });
    edit->addAction(QStringLiteral("복사하기"), QKeySequence(Qt::CTRL | Qt::Key_C), qApp, [] { sendToFocus("copy"); });
    edit->addAction(QStringLiteral("붙여넣기"), QKeySequence(Qt::CTRL | Qt::Key_V), qApp, [] { sendToFocus("paste"); });
    edit->addAction(QStringLiteral("전체 선택"), QKeySequence(Qt::CTRL | Qt::Key_A), qApp,
                    [] { sendToFocus("selectAll"); });

    QMenu* window = mainMenu->addMenu(QStringLiteral("윈도우"));
    window->addAction(QStringLiteral("최소화"), QKeySequence(Qt::CTRL | Qt::Key_M), qApp, [] {
        if (QWidget* active = QApplication::activeWindow())
            active->showMinimized();
    });

    m_settings.setMainMenu(mainMenu);
}

void AppDelegate::openPanel()
{
    QPointer<AppDelegate> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->ensurePanelController().show();
    });
}

void AppDelegate::pasteFromMenu(const QUuid& id)
{
    if (id.isNull())
        return;
    for (const ClipItem& item : m_store.items())
        if (item.id == id) {
            const ClipItem entry = item; // the paste moves the entry within items()
            m_paster.paste(entry, PasteForm::asCopied, 0.15);
            return;
        }
}

void AppDelegate::pauseRecording(int minutes)
{
    const double end = minutes != 0 ? m_platform.clock().now() + minutes * 60.0 : platform::distantFuture;
    m_store.pause(end);
}

void AppDelegate::resumeRecording() { m_store.pause(std::nullopt); }

void AppDelegate::openSettings() { m_settings.show(); }

void AppDelegate::toggleLogin()
{
    const bool enabled = m_platform.loginItem().status() == platform::LoginItemStatus::enabled;
    m_settings.model().convenience().setLaunchAtLogin(!enabled);
}

void AppDelegate::repointLoginItem()
{
    platform::LoginItem& loginItem = m_platform.loginItem();
    const std::optional<QString> stale = loginItem.staleProgram();
    if (!stale)
        return;
    if (const std::optional<QString> error = loginItem.registerItem())
        m_platform.log().error(QStringLiteral("login item still starts %1: %2").arg(*stale, *error));
    else
        m_platform.log().info(QStringLiteral("login item started %1; now it starts this program").arg(*stale));
}

void AppDelegate::grantAccessibility()
{
    m_platform.accessibility().requestTrust();
    Paster::openAccessibilitySettings(m_platform);
}
