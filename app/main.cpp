#include "app/AppDelegate.h"
#include "app/AppRoot.h"
#include "app/CommandLine.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "brand/AppInfo.h"
#include "brand/Brand.h"
#include "platform/desktop/DesktopInterface.h"
#include "platform/desktop/DesktopPlatform.h"
#include "platform/desktop/x11/X11Session.h"
#include "store/TextRecognizer.h"

#include <QApplication>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

int main(int argc, char** argv)
{
    // One heap for every thread. Each thread that allocates would otherwise get an arena of its
    // own, which keeps its free space and its top resident for the whole run; the threads here
    // (the clipboard reader, the key builders, Qt's own) allocate little after start-up.
    mallopt(M_ARENA_MAX, 1);
    // Tesseract's OpenMP runtime, where Tesseract loads it itself, reads its thread limit from
    // the environment: set here, before any thread starts, since setting the environment races
    // with every thread that reads it. Each image piece is read on a thread of its own already.
    setenv("OMP_THREAD_LIMIT", "1", 0);

    // --help, --version and mistakes are answered before the display or the history is touched.
    CommandLine line;
    if (const std::optional<int> status = CommandLine::handle(argc, argv, &line))
        return *status;
    const bool showPanel = line.request == CommandLine::Request::showPanel;

    // The global hot key, the synthetic paste and the window placement speak X11; under a
    // Wayland session the program runs through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Qt's xcb platform aborts where it finds no X server; say instead what to do.
    if (line.startsOnX11() && !platform::X11Session::canConnect(line.display())) {
        std::fputs(CommandLine::noDisplayText(line.display()).toUtf8().constData(), stderr);
        return 1;
    }

    QApplication application(argc, argv);
    // Tesseract reads the numbers of its data files with the C library, in the C locale's
    // notation. QApplication has just set every category from the environment (set before it,
    // this would be undone); the program has started none of its threads yet, and setting the
    // locale is not safe once they run.
    std::setlocale(LC_NUMERIC, "C");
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
    application.setDesktopFileName(QString::fromUtf8(brand::identifier));
    // Only the tray icon and the hot key keep the program alive; closing the settings hides it.
    application.setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    if (!instance.claim(showPanel ? SingleInstance::Request::showPanel : SingleInstance::Request::reopen)) {
        if (instance.handedOver())
            return 0;
        // Another copy holds the election but did not take the request: say so, not success.
        std::fputs(QStringLiteral("sorvel: 실행 중인 %1에 연결하지 못해 요청을 전하지 못했습니다\n")
                       .arg(AppInfo::name())
                       .toUtf8()
                       .constData(),
                   stderr);
        return 1;
    }
    QuitSignals::install();

    // The platform and the program's objects live until the process ends: the store's background
    // work and the desktop services' callbacks hold on to them, and nothing is torn down before
    // the exit but the windows (AppRoot::exec). Static, so that they stay held after main returns.
    static auto* desktop = new platform::DesktopPlatform(AppInfo::name());
    static auto* root = new AppRoot(*desktop);
    root->answer(instance);
    QTimer::singleShot(0, &root->delegate(), [showPanel] {
        // Started by --show-panel with no copy running: this copy opens the panel itself.
        root->launch({ .showPanel = showPanel, .publishOnBus = true });
    });
    const int status = root->exec();
    // Text recognition may be reading an image on its threads: the static objects must not go
    // under it. The images still queued are read at the next start; a reading that does not end
    // soon is left to the end of the process, everything else having been written already.
    if (!TextRecognizer::finish(std::chrono::seconds(2))) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
