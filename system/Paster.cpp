/*
 * Turns a chosen entry into a clipboard write followed by a delayed Ctrl+V. Control enters at
 * paste(), which copies through the store, checks the trust and then either starts the timer that
 * ends in postPasteKeys() or falls back to askForPermission(). The alert and the notification each
 * have their own flag, so one run can show both, but neither of them twice.
 */
#include "Paster.h"

#include "platform/Keys.h"
#include "platform/Platform.h"
#include "store/ClipboardStore.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

void Paster::postPasteKeys()
{
    platform::Platform& platform = m_store.platform();
    // Both events carry exactly the Command flag, whatever modifiers the user still holds.
    const platform::KeyEvent down { .keyCode = platform::keys::ansiV,
                                    .flags = platform::keys::commandFlag,
                                    .down = true };
    const platform::KeyEvent up { .keyCode = platform::keys::ansiV,
                                  .flags = platform::keys::commandFlag,
                                  .down = false };
    platform::KeyEvents& keyEvents = platform.keyEvents();
    // The release is posted only after an accepted press. When the press is refused, neither event
    // goes out and the user is told instead.
    if (keyEvents.post(down)) {
        keyEvents.post(up);
        return;
    }
    // A notification, not an alert: the user's application keeps the keyboard for the Ctrl+V.
    if (m_toldToPasteByHand)
        return;
    m_toldToPasteByHand = true;
    platform::Notification notice;
    notice.identifier = QStringLiteral("paste-by-hand");
    notice.title = QStringLiteral("클립보드에 복사했습니다");
    notice.body = QStringLiteral("Ctrl + V로 붙여넣으십시오. 이 세션에서는 고른 항목을 바로 붙여넣을 수 없습니다.");
    notice.sound = false;
    platform.notifications().add(notice);
}

Paster::Paster(ClipboardStore& store)
    : m_store(store)
    , m_pendingKeys(store.platform().timers())
{
}

void Paster::askForPermission()
{
    // At most once per run, whichever button the user chooses.
    if (m_askedThisSession)
        return;
    // Set before the alert runs, so a paste that arrives while it is still open finds the question
    // already asked.
    m_askedThisSession = true;

    platform::Platform& platform = m_store.platform();
    platform.workspace().activateSelf();
    platform::Alert alert;
    alert.message = QStringLiteral("클립보드에 복사했습니다");
    alert.informative = QStringLiteral("Ctrl + V로 붙여넣을 수 있습니다.\n\n고르자마자 바로 붙여넣으려면 "
                                       "X 서버의 XTEST 확장을 켜십시오.");
    alert.buttons = { QStringLiteral("설정 열기"), QStringLiteral("나중에") };
    if (platform.dialogs().run(alert) == platform::alertFirstButton) {
        platform.accessibility().requestTrust();
        openAccessibilitySettings(platform);
    }
}

void Paster::paste(const ClipItem& item, PasteForm form, double delay)
{
    platform::Platform& platform = m_store.platform();
    // The copy comes before the trust check, so the entry is already on the clipboard when the
    // alert says so.
    if (!m_store.copyToPasteboard(item, form)) {
        platform.workspace().beep();
        return;
    }
    if (!platform.accessibility().isTrusted()) {
        askForPermission();
        return;
    }
    // A NaN or infinite delay becomes 0 and a finite one is held between 0 and 86400 seconds,
    // which keeps the rounding in range: 0.15 gives 150 ms, -1 gives 0.
    const double seconds = std::isfinite(delay) ? std::clamp(delay, 0.0, 86400.0) : 0.0;
    m_pendingKeys.singleShot(std::chrono::milliseconds(std::lround(seconds * 1000)), [this] { postPasteKeys(); });
}

void Paster::openAccessibilitySettings(platform::Platform& platform)
{
    const QUrl url(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"),
                   QUrl::StrictMode);
    if (!url.isValid())
        return;
    platform.workspace().openURL(url);
}
