#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// The desktop's user notifications.
namespace platform {

struct Notification {
    QString identifier; // a later notification with the same identifier replaces this one
    QString title;
    QString body;
    bool sound { true };

    bool operator==(const Notification&) const = default;
};

class Notifications {
public:
    virtual ~Notifications() = default;
    // Asks whether notifications may be shown; the answer comes later, possibly on another thread.
    virtual void requestAuthorization(std::function<void(bool granted)> answer) = 0;
    virtual void add(const Notification& notification) = 0;
    virtual void removeDelivered(const QString& identifier) = 0;
    // Called with the identifier of a notification the user clicked.
    virtual void setClickHandler(std::function<void(const QString& identifier)> handler) = 0;
};

// Asks for authorization and hands the answer to then on context's thread, on a later turn of
// its loop (the answer itself may come on any thread), unless context is gone by then.
inline void whenAuthorized(Notifications& notifications, QObject* context, std::function<void(bool granted)> then)
{
    QPointer<QObject> guard(context);
    notifications.requestAuthorization([guard, then = std::move(then)](bool granted) {
        if (QObject* target = guard.data())
            QMetaObject::invokeMethod(
                target,
                [guard, then, granted] {
                    if (guard)
                        then(granted);
                },
                Qt::QueuedConnection);
    });
}

} // namespace platform
