/*
 * Keeps the last known trust value and turns a difference from it into actions. start() works with
 * the value read in the constructor; check(), run by the poll, compares fresh readings with it. A
 * loss goes from check() through notifyLost() to a notification or an alert, and a click on that
 * notification comes back through notificationClicked(). The click handler also serves the
 * file-manager paste, which is handed the identifiers that are not the monitor's own.
 */
#include "PermissionMonitor.h"

#include "FinderImagePaster.h"
#include "Paster.h"
#include "brand/AppInfo.h"

#include "platform/Platform.h"

#include <QPointer>

PermissionMonitor::PermissionMonitor(platform::Platform& platform, FinderImagePaster& finderImagePaster, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_finderImagePaster(finderImagePaster)
    , m_isTrusted(platform.accessibility().isTrusted())
{
}

// The notification service is reached through the platform and not owned here, so the handler set
// in start() is taken back explicitly.
PermissionMonitor::~PermissionMonitor() { m_platform.notifications().setClickHandler(nullptr); }

void PermissionMonitor::start()
{
    // Clicks may be reported on another thread; the work is done on the main thread.
    QPointer<PermissionMonitor> self(this);
    m_platform.notifications().setClickHandler([self](const QString& identifier) {
        if (!self)
            return;
        // Queued even for a click reported on the main thread, so the work runs on a later turn of
        // the event loop and not inside the service's callback.
        QMetaObject::invokeMethod(
            self.data(), [self, identifier] { if (self) self->notificationClicked(identifier); }, Qt::QueuedConnection);
    });

    m_platform.log().info(QStringLiteral("start: accessibility trusted=") + platform::logBool(m_isTrusted));
    if (!m_isTrusted)
        m_platform.accessibility().requestTrust();
    m_finderImagePaster.sync(m_isTrusted);

    // Trust that only a new connection to the display could change was asked above, once.
    if (!m_poll && !m_platform.accessibility().trustFixedWhileConnected())
        m_poll = m_platform.timers().repeating(std::chrono::seconds(3), [this] { check(); });
}

void PermissionMonitor::check()
{
    const bool trusted = m_platform.accessibility().isTrusted();
    if (trusted == m_isTrusted)
        return;
    // Stored before anyone is told: slots of isTrustedChanged() already read the new value from
    // isTrusted(), and a check() that runs while the alert is open sees no change.
    m_isTrusted = trusted;
    m_platform.log().info(QStringLiteral("accessibility trusted changed → ") + platform::logBool(trusted));
    m_finderImagePaster.sync(trusted);
    emit isTrustedChanged(trusted);
    if (trusted)
        m_platform.notifications().removeDelivered(lostNotificationIdentifier);
    else
        notifyLost();
}

void PermissionMonitor::notifyLost()
{
    platform::whenAuthorized(m_platform.notifications(), this, [this](bool granted) {
        if (granted)
            postLostNotification();
        else
            showLostAlert();
    });
}

void PermissionMonitor::postLostNotification()
{
    platform::Notification notification;
    // check() withdraws the notice by this identifier when trust returns, and
    // notificationClicked() recognises the click by it.
    notification.identifier = lostNotificationIdentifier;
    notification.title = AppInfo::name() + QStringLiteral(" 권한이 꺼졌습니다");
    notification.body = QStringLiteral("자동 붙여넣기와 파일 관리자 이미지 저장이 멈췄습니다. X 서버의 XTEST 확장을 다시 켜십시오.");
    notification.sound = true;
    m_platform.notifications().add(notification);
}

void PermissionMonitor::showLostAlert()
{
    m_platform.workspace().activateSelf();
    platform::Alert alert;
    alert.message = AppInfo::name() + QStringLiteral(" 권한이 꺼졌습니다");
    alert.informative = QStringLiteral("자동 붙여넣기와 파일 관리자 이미지 저장이 멈췄습니다.\n"
                                       "X 서버의 XTEST 확장을 다시 켜십시오.");
    alert.buttons = { QStringLiteral("설정 열기"), QStringLiteral("나중에") };
    // With the other button nothing more happens, and the alert comes again only after trust has
    // returned and been lost once more.
    if (m_platform.dialogs().run(alert) == platform::alertFirstButton) {
        m_platform.accessibility().requestTrust();
        Paster::openAccessibilitySettings(m_platform);
    }
}

void PermissionMonitor::notificationClicked(const QString& identifier)
{
    if (identifier != lostNotificationIdentifier) {
        m_finderImagePaster.notificationClicked(identifier);
        return;
    }
    m_platform.accessibility().requestTrust();
    Paster::openAccessibilitySettings(m_platform);
}
