/*
 * Runs a throwaway dbus-daemon as a child process and puts scripted services on it. PrivateBus
 * writes a configuration, starts the daemon and reads its address from standard output;
 * connections are then opened to that address. FakeService handles calls on its own thread, while
 * the test thread reads the recorded calls and sends signals, so the record is guarded by a mutex.
 */
#include "PrivateBus.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QUuid>

namespace testsupport {

PrivateBus::PrivateBus()
{
    // Each early return leaves m_address empty, which is what isRunning() reports as failure.
    if (!m_dir.isValid())
        return;
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The single arg() call fills both %1 places, the socket folder and the services folder. The
    // policy lets any connection own any name, so fakes can claim well-known ones.
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig>\n"
                              "  <type>session</type>\n"
                              "  <listen>unix:dir=%1</listen>\n"
                              "  <auth>EXTERNAL</auth>\n"
                              "  <servicedir>%1/services</servicedir>\n"
                              "  <policy context=\"default\">\n"
                              "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                              "    <allow eavesdrop=\"true\"/>\n"
                              "    <allow own=\"*\"/>\n"
                              "  </policy>\n"
                              "</busconfig>\n")
                   .arg(m_dir.path())
                   .toUtf8());
    // Closing flushes the text to disk before the daemon reads it.
    file.close();
    QDir(m_dir.path()).mkdir(QStringLiteral("services"));
    // With --nofork the daemon stays this QProcess's own child, so the destructor can end it;
    // descriptor 1 sends the address to the pipe read below.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   { QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
    if (!m_daemon.waitForStarted(5000))
        return;
    // Waits for a whole line, since a partial read would cut the address short. The loop also ends
    // when the daemon exits or is silent for 5 seconds.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) { }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    for (const QString& name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }
}

QDBusConnection PrivateBus::connect(const QString& name)
{
    // Qt keeps connections by name for the whole process and returns the existing one for a known
    // name, so the UUID keeps two "fake" services apart.
    const QString unique = name + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_connections.append(unique);
    return QDBusConnection::connectToBus(m_address, unique);
}

class FakeService::Object final : public QDBusVirtualObject {
public:
    explicit Object(Responder reply) : m_reply(std::move(reply)) { }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        {
            QMutexLocker lock(&mutex);
            recorded.append(message);
        }
        // The call is recorded before it is answered, so a caller holding the reply can rely on
        // finding it in calls(). The responder runs outside the lock, on the service's thread.
        QDBusMessage reply = m_reply(message);
        if (!message.isReplyRequired() || message.isDelayedReply())
            return true;
        connection.send(reply);
        return true;
    }

    mutable QMutex mutex;
    QList<QDBusMessage> recorded;

private:
    Responder m_reply;
};

FakeService::FakeService(PrivateBus& bus, const QString& service, const QString& path, Responder reply)
    : m_path(path)
    , m_service(service)
    , m_connection(bus.connect(QStringLiteral("fake")))
    , m_object(std::make_unique<Object>(std::move(reply)))
{
    m_thread.start();
    // The object moves to its thread before it is registered, and the name is claimed last, so a
    // call sent to the name finds the object in place.
    m_object->moveToThread(&m_thread);
    m_connection.registerVirtualObject(path, m_object.get());
    m_connection.registerService(service);
}

FakeService::~FakeService()
{
    m_connection.unregisterObject(m_path);
    m_connection.unregisterService(m_service);
    QDBusConnection::disconnectFromBus(m_connection.name());
    // The thread must have ended before the members go: m_object belongs to it, and Qt aborts when
    // a running QThread is destroyed.
    m_thread.quit();
    m_thread.wait();
}

QList<QDBusMessage> FakeService::calls() const
{
    QMutexLocker lock(&m_object->mutex);
    return m_object->recorded;
}

QList<QDBusMessage> FakeService::calls(const QString& member) const
{
    // Filters a copy and keeps the order of arrival, so an index into the result means the nth
    // call of that method.
    QList<QDBusMessage> matching = calls();
    matching.removeIf([&](const QDBusMessage& message) { return message.member() != member; });
    return matching;
}

void FakeService::emitSignal(const QString& interface, const QString& name, const QList<QVariant>& arguments)
{
    emitSignal(m_path, interface, name, arguments);
}

void FakeService::emitSignal(const QString& path, const QString& interface, const QString& name,
                             const QList<QVariant>& arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    signal.setArguments(arguments);
    // Signals need no registered object at their path, which lets a service signal from paths it
    // never registered.
    m_connection.send(signal);
}

} // namespace testsupport
