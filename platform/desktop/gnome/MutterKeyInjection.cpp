/*
 * Types keys through blocking D-Bus calls to mutter, all sent by one helper and judged by the type
 * of the reply. Opening creates a session object, starts it and only then keeps its path in
 * m_session. That path is the whole state: key presses and the closing call are addressed to it,
 * and an empty one means no session is open.
 */
#include "MutterKeyInjection.h"

#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QProcessEnvironment>

namespace platform {

namespace {

const QString service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString managerPath = QStringLiteral("/org/gnome/Mutter/RemoteDesktop");
const QString managerInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString sessionInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");
// The paste waits on these calls: a compositor that does not answer soon will not answer.
constexpr int callTimeoutMs = 1000;

// A refusal or a time-out comes back as a message of another type than ReplyMessage, so callers
// check the type before they use the arguments.
QDBusMessage call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, callTimeoutMs);
}

} // namespace

MutterKeyInjection::MutterKeyInjection() = default;

MutterKeyInjection::~MutterKeyInjection()
{
    close();
}

bool MutterKeyInjection::isWaylandSession()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Either variable is enough: with WAYLAND_DISPLAY unset, XDG_SESSION_TYPE must be exactly
    // "wayland", so "x11" gives false.
    return !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
        || environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
}

bool MutterKeyInjection::isAvailable() const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(service);
    return registered.isValid() && registered.value();
}

bool MutterKeyInjection::open()
{
    if (isOpen())
        return true;
    const QDBusMessage created = call(managerPath, managerInterface, QStringLiteral("CreateSession"));
    if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) {
        qCInfo(appLogCategory).noquote() << "paste: mutter refused a remote-desktop session:" << created.errorMessage();
        return false;
    }
    // An argument of another type casts to a default object path, whose text is empty, and is
    // turned down below.
    const QString path = qvariant_cast<QDBusObjectPath>(created.arguments().constFirst()).path();
    if (path.isEmpty())
        return false;
    const QDBusMessage started = call(path, sessionInterface, QStringLiteral("Start"));
    if (started.type() != QDBusMessage::ReplyMessage) {
        qCInfo(appLogCategory).noquote() << "paste: mutter did not start the remote-desktop session:" << started.errorMessage();
        // The session exists by now but its path is not in m_session, so close() could not end it
        // later.
        call(path, sessionInterface, QStringLiteral("Stop"));
        return false;
    }
    m_session = path;
    return true;
}

bool MutterKeyInjection::key(quint32 keysym, KeyAction action)
{
    if (!isOpen())
        return false;
    // Qt derives the D-Bus signature from the variants' types: an unsigned 32-bit integer, then a
    // boolean that is true for a press.
    const QDBusMessage reply = call(
        m_session, sessionInterface, QStringLiteral("NotifyKeyboardKeysym"),
        { QVariant::fromValue(uint(keysym)), QVariant::fromValue(action == KeyAction::press) });
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCInfo(appLogCategory).noquote() << "paste: mutter did not take key" << Qt::hex << keysym << reply.errorMessage();
        return false;
    }
    return true;
}

void MutterKeyInjection::close()
{
    if (!isOpen())
        return;
    // The reply is ignored and the path cleared either way, so the next open() creates a new
    // session.
    call(m_session, sessionInterface, QStringLiteral("Stop"));
    m_session.clear();
}

} // namespace platform
