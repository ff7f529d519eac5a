#include "app/NoTrayNotice.h"

#include "brand/AppInfo.h"
#include "platform/Platform.h"
#include "store/Preferences.h"

namespace {

const QString noticeIdentifier = QStringLiteral("no-tray");

} // namespace

NoTrayNotice::NoTrayNotice(platform::Platform& platform, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
{
}

QString NoTrayNotice::title()
{
    return AppInfo::name() + QStringLiteral(" 아이콘을 놓을 알림 영역이 없습니다");
}

QString NoTrayNotice::body(const QString& hotKey)
{
    QString text;
    if (!hotKey.isEmpty())
        text = QStringLiteral("기록 창은 ") + hotKey + QStringLiteral(" 단축키로 열 수 있습니다. ");
    return text + QStringLiteral("설정을 열려면 ") + AppInfo::name() + QStringLiteral("을 한 번 더 실행하십시오.");
}

void NoTrayNotice::start(const QString& hotKey)
{
    if (m_look)
        return;
    m_hotKey = hotKey;
    m_look = m_platform.timers().singleShot(grace, [this] { check(); });
}

void NoTrayNotice::check()
{
    // Told once for as long as the desktop stays without a tray: a tray seen at a later start
    // makes the next desktop without one worth telling again.
    Preferences preferences(m_platform.defaults());
    if (m_platform.statusArea().isAvailable()) {
        preferences.setNoTrayNoticeShown(false);
        return;
    }
    if (preferences.noTrayNoticeShown())
        return;
    if (m_panelShown && m_panelShown()) {
        // The timer running this look is kept until the next one runs.
        m_lookDone = std::move(m_look);
        m_look = m_platform.timers().singleShot(std::chrono::seconds(1), [this] { check(); });
        return;
    }
    preferences.setNoTrayNoticeShown(true);
    platform::whenAuthorized(m_platform.notifications(), this, [this](bool granted) {
        if (granted) {
            platform::Notification notification;
            notification.identifier = noticeIdentifier;
            notification.title = title();
            notification.body = body(m_hotKey);
            notification.sound = false;
            m_platform.notifications().add(notification);
            return;
        }
        platform::Alert alert;
        alert.message = title();
        alert.informative = body(m_hotKey);
        alert.buttons = { QStringLiteral("확인") };
        m_platform.dialogs().notify(alert);
    });
}
