#pragma once

#include "platform/Timers.h"

#include <QObject>

#include <QString>
#include <functional>

namespace platform {
class Platform;
}

// Where the desktop has no tray (stock GNOME), the program's only visible entry point is missing:
// it says so shortly after start, in a notification (else an ordinary window), with the two ways
// in that still work. A tray that appears later gets the icon all the same (the tray icon
// follows the tray itself). The notice is given once, not at every start: again only after a
// start that found a tray.
//
// Main thread only.
class NoTrayNotice : public QObject {
    Q_OBJECT

public:
    // A tray that comes up a moment after the program (at login the panel and the program
    // start together) is given this long before the notice is shown.
    static constexpr std::chrono::milliseconds grace { 3000 };

    explicit NoTrayNotice(platform::Platform& platform, QObject* parent = nullptr);

    // Looks once, after the grace period. hotKey is the title of the registered shortcut, or
    // empty when none could be registered.
    void start(const QString& hotKey);
    // While this says the panel is shown, the notice waits: it never covers the panel.
    void setPanelShown(std::function<bool()> shown) { m_panelShown = std::move(shown); }

    static QString title();
    static QString body(const QString& hotKey);

private:
    void check();

    platform::Platform& m_platform;
    QString m_hotKey;
    std::function<bool()> m_panelShown;
    std::unique_ptr<platform::Timer> m_look;
    std::unique_ptr<platform::Timer> m_lookDone;
};
