/*
 * Posts, replaces and closes desktop notifications over D-Bus, and turns the server's signals back
 * into calls of the click handler. The state shared by all paths is m_shown, which holds for each
 * identifier the server's id and whether a Notify call is still unanswered. While one is
 * unanswered, newer posts and removals are only recorded in the entry, and the reply handler in
 * send() carries them out. Signals carry numeric ids, so they are mapped back to identifiers
 * through the same table.
 */
#include "DesktopNotifications.h"

#include "brand/Brand.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

namespace platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");

QString appIcon()
{
    // The name is empty unless the window icon came from an icon theme; a stock icon name then
    // stands in.
    QString name = QGuiApplication::windowIcon().name();
    return name.isEmpty() ? QStringLiteral("edit-paste") : name;
}

} // namespace

DesktopNotifications::DesktopNotifications(QString appName)
    : DesktopNotifications(std::move(appName), QDBusConnection::sessionBus())
{
}

DesktopNotifications::DesktopNotifications(QString appName, QDBusConnection connection)
    : m_appName(std::move(appName))
    , m_connection(std::move(connection))
{
    if (!m_connection.isConnected())
        return;
    // Naming the service makes Qt deliver only signals sent by the owner of that name; another
    // client on the bus cannot fake a click.
    m_connection.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                         SLOT(actionInvoked(uint, QString)));
    m_connection.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                         SLOT(notificationClosed(uint, uint)));
}

void DesktopNotifications::requestAuthorization(std::function<void(bool)> answer)
{
    if (!m_connection.isConnected()) {
        // Deferred to the event loop, so the answer comes after this function has returned, just
        // as it does on the bus paths.
        QTimer::singleShot(0, this, [answer] { answer(false); });
        return;
    }
    // A running server owns the name; a server the bus starts on demand is only activatable.
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("NameHasOwner"));
    hasOwner << service;
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(hasOwner), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, answer](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        QDBusPendingReply<bool> reply = *call;
        // An error reply falls through to the second query as well, and a failure there answers
        // false.
        if (reply.isValid() && reply.value()) {
            answer(true);
            return;
        }
        QDBusMessage activatable = QDBusMessage::createMethodCall(busService, busPath, busService,
                                                                  QStringLiteral("ListActivatableNames"));
        auto* second = new QDBusPendingCallWatcher(m_connection.asyncCall(activatable), this);
        connect(second, &QDBusPendingCallWatcher::finished, this, [answer](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            QDBusPendingReply<QStringList> names = *call;
            answer(names.isValid() && names.value().contains(service));
        });
    });
}

void DesktopNotifications::add(const Notification& notification)
{
    // Creates the entry on first use, with id 0 and nothing pending.
    Shown& shown = m_shown[notification.identifier];
    // A new post overrides a removal still waiting for the reply.
    shown.closeWhenPosted = false;
    if (shown.pending) {
        // Only the newest waiting post is kept: of A, B and C added before A's reply, A and C are
        // sent and B is dropped.
        shown.next = notification;
        return;
    }
    send(notification);
}

void DesktopNotifications::send(const Notification& notification)
{
    // An id of 0 asks the server for a new notification; any other id replaces the one shown under
    // it.
    Shown& shown = m_shown[notification.identifier];
    shown.pending = true;

    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromUtf8(brand::identifier));
    // The urgency hint has to travel as a D-Bus byte, hence the uchar; 1 is normal.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    if (notification.sound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);

    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // Actions are pairs of key and label, and actionInvoked() compares against this key. The final
    // -1 leaves the expiry time to the server.
    call << m_appName << shown.id << appIcon() << notification.title << notification.body
         << QStringList { QStringLiteral("default"), QStringLiteral("열기") } << hints << qint32(-1);

    // The reply finds its entry again by this copy, because inserts made in the meantime can
    // rehash the table and invalidate references into it.
    const QString identifier = notification.identifier;
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, identifier](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        QDBusPendingReply<uint> reply = *call;
        auto it = m_shown.find(identifier);
        if (it == m_shown.end())
            return;
        it->pending = false;
        // After a failed call the entry keeps the id it had, possibly 0.
        if (reply.isValid())
            it->id = reply.value();
        if (it->closeWhenPosted) {
            // Read before erase() invalidates the iterator.
            uint id = it->id;
            m_shown.erase(it);
            if (id)
                close(id);
            return;
        }
        if (it->next) {
            // Copied out before the reset destroys it; send() then marks the entry pending again
            // and reuses the id just received.
            Notification next = *it->next;
            it->next.reset();
            send(next);
        }
    });
}

void DesktopNotifications::removeDelivered(const QString& identifier)
{
    auto it = m_shown.find(identifier);
    if (it == m_shown.end())
        return;
    // The id to close may not be known yet, so the reply handler closes it, and a post still
    // waiting is discarded.
    if (it->pending) {
        it->next.reset();
        it->closeWhenPosted = true;
        return;
    }
    uint id = it->id;
    // With the entry gone, the NotificationClosed signal that follows finds no identifier and is
    // ignored.
    m_shown.erase(it);
    if (id)
        close(id);
}

void DesktopNotifications::close(uint id)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("CloseNotification"));
    call << id;
    // Sent without waiting for a reply, so a slow server does not block the caller.
    m_connection.call(call, QDBus::NoBlock);
}

void DesktopNotifications::setClickHandler(std::function<void(const QString&)> handler)
{
    m_click = std::move(handler);
}

std::optional<QString> DesktopNotifications::identifierOf(uint id) const
{
    // 0 marks entries without a server id, and several can have it at once, so it must match none.
    if (id == 0)
        return std::nullopt;
    for (auto it = m_shown.begin(); it != m_shown.end(); ++it)
        if (it->id == id)
            return it.key();
    return std::nullopt;
}

void DesktopNotifications::actionInvoked(uint id, const QString& actionKey)
{
    if (actionKey != QLatin1String("default"))
        return;
    // Other programs' notifications share the server and its signals: only ours are answered.
    if (auto identifier = identifierOf(id); identifier && m_click)
        m_click(*identifier);
}

void DesktopNotifications::notificationClosed(uint id, uint reason)
{
    auto identifier = identifierOf(id);
    if (!identifier)
        return;
    // A closed notification cannot be replaced; the next one of this identifier is a new one.
    auto it = m_shown.find(*identifier);
    // A pending entry has to stay for its reply handler, which stores the new id; until then 0
    // keeps the closed id from matching later signals.
    if (!it->pending)
        m_shown.erase(it);
    else
        it->id = 0;
}

} // namespace platform
