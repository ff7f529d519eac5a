#pragma once

#include "platform/HotKeys.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QDBusArgument;
#include <QDBusMessage>
#include <QDBusObjectPath>

// The hot key through the desktop's global-shortcuts portal (org.freedesktop.portal.GlobalShortcuts
// of xdg-desktop-portal), where the compositor keeps key grabs to itself and offers the portal
// (KDE Plasma on Wayland). One portal session for the run holds one shortcut, the panel's; the
// chosen preset is the trigger asked for, and the desktop decides: it may keep a trigger the
// user set there before, or ask the user. The trigger it bound, in its own words, is what the
// settings show.
//
// Every reply and signal is taken only from the portal's own connection (the owner of its bus
// name) and only for this program's session. Registration answers at once: the portal's answer
// comes later, on the main loop.
//
// Main thread only.
namespace platform {

// One shortcut as the portal's methods take and give it (a(sa{sv})): its id and its properties
// ("description", "preferred_trigger"; "trigger_description" in answers).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcuts = QList<PortalShortcut>;
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);

class PortalHotKeys final : public QObject, public HotKeys {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString shortcutId = QStringLiteral("show-panel");

    // fallbackAdvice: what the settings say while the portal has bound nothing (it refused, or
    // the user cancelled its dialog).
    PortalHotKeys(QDBusConnection bus, QString fallbackAdvice, QObject* parent = nullptr);
    ~PortalHotKeys() override;

    // Whether the portal on this bus has global shortcuts (its interface's version property
    // answers). A blocking call, made once at start.
    static bool isOffered(QDBusConnection bus);

    void installHandler(std::function<void()> onPressed) override;
    int registerHotKey(int keyCode, quint32 modifiers, quint64& ref) override;
    void unregisterHotKey(quint64 ref) override;
    QString desktopShortcutAdvice() override;
    void setAdviceChangedHandler(std::function<void()> handler) override;

    // The trigger in the form of the freedesktop shortcuts specification ("LOGO+SHIFT+v") for a
    // key code and hot-key modifier mask (Command is the Super key, named LOGO); none for a key
    // without a key symbol.
    static std::optional<QString> preferredTrigger(int keyCode, quint32 modifiers);
    // The last element of a request path the portal makes for this connection: its unique name
    // without the colon, dots as underscores.
    static QString requestPath(const QString& uniqueName, const QString& token);
    // The trigger description of the shortcut with this id in the results of a binding
    // (a(sa{sv}) under "shortcuts"); none when the portal did not bind it.
    static std::optional<QString> boundTrigger(const QVariantMap& results, const QString& id);
    // Makes PortalShortcut and PortalShortcuts known to Qt D-Bus; called by the constructor.
    static void registerTypes();

private slots:
    // Activated(o session, s shortcut, t time, a{sv}), taken whole: Qt 6.4 refused to connect
    // a slot typed for these arguments.
    void activated(const QDBusMessage& message);

private:
    void request(const QString& method, const QList<QVariant>& arguments, const QString& token,
                 std::function<void(uint response, const QVariantMap& results)> done);
    void startSession();
    void bind(quint64 generation);
    void setBound(std::optional<QString> trigger);
    QString nextToken();

    QDBusConnection m_bus;
    QString m_fallbackAdvice;
    std::function<void()> m_handler;
    std::function<void()> m_adviceChanged;
    std::optional<QString> m_trigger;      // asked for
    std::optional<QString> m_boundTrigger; // as the desktop describes what it bound
    QString m_session;
    std::optional<QString> m_sessionTrigger; // what the session's binding asked for
    bool m_registered { false };
    // Moves with every new session: answers about an older one are dropped.
    quint64 m_generation { 0 };
    quint64 m_tokens { 0 };
};

} // namespace platform

Q_DECLARE_METATYPE(platform::PortalShortcut)
Q_DECLARE_METATYPE(platform::PortalShortcuts)
