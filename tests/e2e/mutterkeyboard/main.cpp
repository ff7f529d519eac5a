// sorvel-mutter-keyboard: the keyboard of a headless mutter's user. A headless mutter has no
// input devices, and Wayland clients that need a keyboard on the seat (wl-copy, which takes the
// clipboard with a key serial) refuse to run there; a remote-desktop session gives the seat one.
//
// sorvel-mutter-keyboard            prints "ready" once the session runs and its keyboard is on
//                                   the seat, and holds it until a signal ends the program
// sorvel-mutter-keyboard KEYSYM…    types these X key symbols (0xff0d: Return) one after
//                                   the other through a session of its own, then ends
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <QTimer>

#include <csignal>
#include <cstdio>

#include <sys/prctl.h>

namespace {

const QString service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString sessionInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");

QDBusMessage call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
}

} // namespace

int main(int argc, char** argv)
{
    // It inherits the test runner's descriptors and holds the seat until it is told to stop: a
    // test that dies without telling it (a time-out, a crash) must not leave it running.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    QCoreApplication app(argc, argv);
    const QDBusMessage created = call(QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), service, QStringLiteral("CreateSession"));
    if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) {
        std::fprintf(stderr, "CreateSession: %s\n", qPrintable(created.errorMessage()));
        return 1;
    }
    const QString session = qvariant_cast<QDBusObjectPath>(created.arguments().constFirst()).path();
    const QDBusMessage started = call(session, sessionInterface, QStringLiteral("Start"));
    if (started.type() != QDBusMessage::ReplyMessage) {
        std::fprintf(stderr, "Start: %s\n", qPrintable(started.errorMessage()));
        return 1;
    }
    const auto tap = [&](uint keysym) {
        for (const bool pressed : { true, false })
            call(session, sessionInterface, QStringLiteral("NotifyKeyboardKeysym"), { QVariant::fromValue(keysym), QVariant::fromValue(pressed) });
    };
    // mutter adds the session's keyboard to the seat with its first key.
    tap(0xffe1); // Shift_L
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            bool ok = false;
            const uint keysym = QString::fromLatin1(argv[i]).toUInt(&ok, 0);
            if (ok)
                tap(keysym);
        }
        call(session, sessionInterface, QStringLiteral("Stop"));
        return 0;
    }
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    // Nor outlive the session whose seat it holds.
    QTimer busWatch;
    QObject::connect(&busWatch, &QTimer::timeout, &app, [] {
        if (!QDBusConnection::sessionBus().isConnected())
            QCoreApplication::exit(1);
    });
    busWatch.start(1000);
    std::printf("ready\n");
    std::fflush(stdout);
    const int status = app.exec();
    call(session, sessionInterface, QStringLiteral("Stop"));
    return status;
}
