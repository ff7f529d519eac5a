#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "TestSupport.h"

#include <functional>
#include <memory>

namespace testsupport {

// A D-Bus daemon of the test's own, in a short temporary folder, so no test reaches the session bus
// of the person running it. Ends the daemon when destroyed.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();

    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    // Where a test puts the .service files of names the bus starts a program for when asked.
    QString serviceFolder() const { return m_dir.filePath(QStringLiteral("services")); }
    // A new client connection with its own unique name.
    QDBusConnection connect(const QString& name);

private:
    QTemporaryDir m_dir { QString::fromLatin1(socketFolderTemplate) };
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

// A service stand-in: owns a name on the bus and answers every call to one object path with
// what reply() makes of it; records the calls. Runs on a thread of its own, so that a blocking
// call from the main thread is answered.
class FakeService {
public:
    using Responder = std::function<QDBusMessage(const QDBusMessage& call)>;

    FakeService(PrivateBus& bus, const QString& service, const QString& path, Responder reply);
    ~FakeService();

    QList<QDBusMessage> calls() const;
    QList<QDBusMessage> calls(const QString& member) const;
    // Sends a signal from the service's own connection (its name's owner).
    void emitSignal(const QString& interface, const QString& name, const QList<QVariant>& arguments);
    // The same from another object of the service (a request's own, say).
    void emitSignal(const QString& path, const QString& interface, const QString& name,
                    const QList<QVariant>& arguments);
    QDBusConnection connection() const { return m_connection; }

private:
    class Object;
    QString m_path;
    QString m_service;
    QDBusConnection m_connection;
    QThread m_thread;
    std::unique_ptr<Object> m_object;
};

} // namespace testsupport
