#pragma once

#include "platform/Notifications.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

#include <optional>

class QDBusPendingCallWatcher;

namespace platform {

// User notifications through the desktop's notification server (org.freedesktop.Notifications
// on the session bus). Our identifiers map to the server's numeric ids, so a later notification
// with the same identifier replaces the shown one instead of stacking up, and removing one
// closes it. A click on a notification arrives as its "default" action.
//
// Every bus call is asynchronous: a slow or hung server never stalls the program. Signals are
// accepted only from the current owner of the server's name. Lives on the main thread, where
// the answers and the click handler are delivered.
class DesktopNotifications final : public QObject, public Notifications {
    Q_OBJECT
public:
    // appName is the sender the server shows.
    explicit DesktopNotifications(QString appName); // the session bus
    DesktopNotifications(QString appName, QDBusConnection connection);

    void requestAuthorization(std::function<void(bool granted)> answer) override;
    void add(const Notification& notification) override;
    void removeDelivered(const QString& identifier) override;
    void setClickHandler(std::function<void(const QString& identifier)> handler) override;

private slots:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private:
    // What the server shows for one identifier. While a post is on its way the server's id is
    // not known yet; a newer post or a removal waits for it, so it replaces or closes the right
    // notification instead of leaving a second one behind.
    struct Shown {
        uint id { 0 };
        bool pending { false };
        std::optional<Notification> next;
        bool closeWhenPosted { false };
    };

    void send(const Notification& notification);
    void close(uint id);
    std::optional<QString> identifierOf(uint id) const;

    QString m_appName;
    QDBusConnection m_connection;
    QHash<QString, Shown> m_shown;
    std::function<void(const QString&)> m_click;
};

} // namespace platform
