#pragma once

#include "platform/Timers.h"

#include <QObject>

class FinderImagePaster;

namespace platform {
class Platform;
}

// The single owner of the accessibility trust state. Polls it every 3 seconds where it can
// change while the program runs (it is asked once where it cannot), tells the
// interested parts when it changes, and when trust is lost tells the user (a notification when
// notifications are allowed, an alert otherwise) and offers to open the settings.
//
// Main thread only. The notification service's answers may come on other threads; they only
// schedule work on the main thread.
class PermissionMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isTrusted READ isTrusted NOTIFY isTrustedChanged)

public:
    static inline const QString lostNotificationIdentifier = QStringLiteral("accessibility-lost");

    PermissionMonitor(platform::Platform& platform, FinderImagePaster& finderImagePaster, QObject* parent = nullptr);
    ~PermissionMonitor() override;

    // The last observed trust state.
    bool isTrusted() const { return m_isTrusted; }

    // Once at launch: subscribes to notification clicks, prompts when not trusted, brings the
    // file-manager paste in line, logs the state and starts the poll. It emits nothing: the
    // state at launch is isTrusted(), and isTrustedChanged() follows every change from there.
    void start();
    // Compares the current trust state with the last one and reacts to a change.
    void check();

signals:
    // Emitted after the file-manager paste followed the change and before the user is told.
    void isTrustedChanged(bool trusted);

private:
    void notifyLost();
    void postLostNotification();
    void showLostAlert();
    void notificationClicked(const QString& identifier);

    platform::Platform& m_platform;
    FinderImagePaster& m_finderImagePaster;
    bool m_isTrusted { false };
    std::unique_ptr<platform::Timer> m_poll;
};
