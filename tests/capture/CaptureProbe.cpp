// sorvel_capture_probe: the store on the desktop platform and nothing else, so that capture can
// be tried end to end before, and apart from, the whole program.
//
//   --timer-only   capture only on the 0.4 s poll (the desktop's change announcements are
//                  ignored), for comparing against the immediate capture
//
// The data and preferences folders are the usual XDG ones: the caller points XDG_DATA_HOME and
// XDG_CONFIG_HOME at temporary folders. Prints "ready" once recording has started.
#include "platform/desktop/DesktopPlatform.h"
#include "store/ClipboardStore.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("sorvel-capture-probe"));
    application.setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.addOption({ QStringLiteral("timer-only"), QStringLiteral("capture on the poll timer alone") });
    parser.process(application);

    platform::DesktopPlatform desktop;

    ClipboardStore store(desktop);
    store.start();
    if (parser.isSet(QStringLiteral("timer-only")))
        desktop.pasteboard().setChangeHandler({});

    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
