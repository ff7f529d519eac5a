#pragma once

#include <QLocale>
#include <QString>
#include <QTime>
#include <QUuid>

#include <functional>

class ClipboardStore;
class PermissionMonitor;
class QMenu;
struct ClipItem;

namespace platform {
class Platform;
}

// The tray icon's menu. It keeps no state between openings: build() reads everything afresh
// (trust, the shortcut, the pause, the newest entries, the login item) each time the menu is
// about to show, so nothing needs to observe anything.
namespace StatusMenu {

inline constexpr int maxEntries = 12;
inline constexpr int titleLength = 48;   // user-perceived characters
inline constexpr int toolTipLength = 500;
inline constexpr int thumbnailWidth = 18;

// What the items do; the shell fills these in, a test records them.
struct Actions {
    std::function<void()> grantAccessibility;
    std::function<void()> openPanel;
    std::function<void(int minutes)> pauseRecording; // 0: until recording is turned on again
    std::function<void()> resumeRecording;
    std::function<void(const QUuid& id)> pasteFromMenu;
    std::function<void()> openSettings;
    std::function<void()> toggleLogin;
    std::function<void()> quit;
};

// Removes everything from menu and fills it again.
void build(QMenu& menu, ClipboardStore& store, const PermissionMonitor& monitor, platform::Platform& platform,
           const Actions& actions);

// The entry's row title: its preview cut to 48 characters with "…", and "📌 " before a pinned one.
QString entryTitle(const ClipItem& item);
// The first 500 characters of the entry's plain text, or of its text when it has none.
QString entryToolTip(const ClipItem& item);
// The first count user-perceived characters of text (a Hangul syllable, an emoji with its
// modifiers or a letter with combining marks is one).
QString firstCharacters(const QString& text, int count, bool* truncated = nullptr);
// A time of day to the minute in the locale's short form ("오후 9:13", "21:13"), never with seconds.
QString timeOfDay(const QTime& time, const QLocale& locale = QLocale());
// A menu item title shows '&' as a mnemonic marker unless it is doubled.
QString escapeMnemonic(const QString& title);

} // namespace StatusMenu
