#pragma once

#include <QObject>

#include <functional>

class FinderImagePaster;
class QTimer;

namespace platform {
class Platform;
}

// The single owner of the accessibility trust state. Polls it every 3 seconds, tells the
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

    // Built on the installed platform and FinderImagePaster::shared() at first use.
    static PermissionMonitor& shared();

    PermissionMonitor(platform::Platform& platform, FinderImagePaster& finderImagePaster, QObject* parent = nullptr);
    ~PermissionMonitor() override;

    // Called with the new trust state at start() and on every change; empty until the shell sets it.
    std::function<void(bool)> onChange;

    // The last observed trust state.
    bool isTrusted() const { return m_isTrusted; }

    // Once at launch, after onChange was set: subscribes to notification clicks, prompts when not
    // trusted, brings the file-manager paste in line, reports the state and starts the poll.
    void start();
    // Compares the current trust state with the last one and reacts to a change.
    void check();

signals:
    void isTrustedChanged(bool trusted);

private:
    void notifyLost();
    void postLostNotification();
    void showLostAlert();
    void notificationClicked(const QString& identifier);

    platform::Platform& m_platform;
    FinderImagePaster& m_finderImagePaster;
    bool m_isTrusted { false };
    QTimer* m_timer { nullptr };
};
