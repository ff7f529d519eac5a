#pragma once

#include "platform/Accessibility.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>

#include <memory>

// Trust and the focused element's role on the X11 desktop.
//
// X has no per-process permission for synthetic input: a client on an X11 display whose server
// offers XTest may post keys, so that is what "trusted" means, and the prompt shows nothing.
// The role of another application's focused element comes from the AT-SPI accessibility bus
// when the session runs one (it is never started from here). While followFocus() names an
// application, its focus events are followed, so the answer is the element that had the focus
// before a key grab took it away (GTK programs lose their focus to the grab; Qt programs keep
// it, so for them the element is checked, or the tree searched, at the key itself); otherwise
// the tree is searched, bounded in time. Without the bus or an answer there is no role.
namespace platform {

class X11Session;

class DesktopAccessibility final : public QObject, public Accessibility {
    Q_OBJECT

public:
    explicit DesktopAccessibility(X11Session& session);
    ~DesktopAccessibility() override;

    bool isTrusted() override;
    bool requestTrust() override;
    std::optional<QString> focusedElementRole(qint64 processId) override;

    // Follows the focus events of the application with this process id (0: none), starting
    // from a search of its tree. Called when the file manager comes in front and goes.
    void followFocus(qint64 processId);
    qint64 followedProcess() const { return m_followed; }

    // The role name AT-SPI gives ("entry", "combo box", GTK 4's "text box", …) in the program's
    // terms: "AXTextField", "AXTextArea", "AXComboBox", else "AX" and the name in upper camel case.
    static QString roleFromAtspi(const QString& roleName);

    // The AT-SPI state bits read from a state set.
    static constexpr int focusedState = 12; // ATSPI_STATE_FOCUSED
    static constexpr int showingState = 25; // ATSPI_STATE_SHOWING (24 is SENSITIVE)

private Q_SLOTS:
    void stateChanged(const QDBusMessage& message);

private:
    struct Element {
        QString service;
        QString path;
        std::optional<QString> role;
    };
    std::optional<QDBusConnection> accessibilityBus();
    // The focused element of the application, within the budget; toolkit, when given, receives
    // the application's toolkit name ("Qt", "GTK").
    std::optional<Element> searchFocused(QDBusConnection& bus, qint64 processId, int budgetMs, QString* toolkit = nullptr);
    qint64 processOf(QDBusConnection& bus, const QString& service);

    X11Session& m_session;
    std::optional<bool> m_trusted;
    std::optional<QDBusConnection> m_bus;
    bool m_listening { false };
    qint64 m_followed { 0 };
    std::optional<Element> m_focus; // of m_followed
    bool m_focusSurvivesGrab { false }; // m_followed keeps its focus during a key grab (Qt)
    QHash<QString, qint64> m_processes; // bus name → process id
};

} // namespace platform
