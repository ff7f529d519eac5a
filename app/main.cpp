#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/PanelBusService.h"
#include "app/QuitSignals.h"
#include "app/Rebrand.h"
#include "app/SingleInstance.h"
#include "platform/desktop/DesktopInterface.h"
#include "platform/desktop/DesktopPlatform.h"
#include "store/ClipboardStore.h"
#include "system/AppInfo.h"

#include <QApplication>
#include <QQuickWindow>
#include <QTimer>


int main(int argc, char** argv)
{
    // --help, --version and mistakes are answered before the display or the history is touched.
    CommandLine line;
    if (const std::optional<int> status = CommandLine::handle(argc, argv, &line))
        return *status;
    const bool showPanel = line.request == CommandLine::Request::showPanel;

    // The global hot key, the synthetic paste and the window placement speak X11; under a
    // Wayland session the program runs through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication application(argc, argv);
    platform::DesktopInterface::installQtTranslations(application);
    platform::DesktopInterface::installInterfaceLocale();
    platform::DesktopInterface::installInterfaceFont();
    // The panel and the settings page are flat lists of text and small images, which Qt Quick's
    // software renderer draws alike; it spares this always-running program an OpenGL context
    // (about 55 MB of 146 MB resident with 10,000 entries, measured under Xvfb).
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    application.setApplicationName(QStringLiteral("sorvel"));
    application.setOrganizationDomain(QStringLiteral("tavrilo.com"));
    application.setDesktopFileName(QStringLiteral("com.tavrilo.app"));
    // Only the tray icon and the hot key keep the program alive; closing the settings hides it.
    application.setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    if (!instance.claim(showPanel ? SingleInstance::Request::showPanel : SingleInstance::Request::reopen))
        return 0;
    QuitSignals::install();

    // The platform and the delegate live until the process ends: the shared services, the store's
    // timers and its background work hold on to them, and nothing is torn down before the exit.
    auto* desktop = new platform::DesktopPlatform;
    platform::DesktopPlatform::setDisplayName(AppInfo::name());
    platform::Platform::install(desktop);

    Rebrand::quitOldApp(*desktop);

    auto* delegate = new AppDelegate(ClipboardStore::shared(), *desktop);
    QObject::connect(&instance, &SingleInstance::reopenRequested, delegate, &AppDelegate::applicationShouldHandleReopen);
    QObject::connect(&instance, &SingleInstance::showPanelRequested, delegate, &AppDelegate::togglePanel);
    auto* bus = new PanelBusService(delegate);
    QObject::connect(bus, &PanelBusService::showPanelRequested, delegate, &AppDelegate::togglePanel);
    QTimer::singleShot(0, delegate, [delegate, bus, showPanel] {
        delegate->applicationDidFinishLaunching();
        bus->publish();
        // Started by --show-panel with no copy running: this copy opens the panel itself.
        if (showPanel)
            delegate->togglePanel();
    });

    const int status = application.exec();
    ClipboardStore::shared().close();
    return status;
}
