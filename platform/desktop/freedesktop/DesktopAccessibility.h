#pragma once

#include "platform/Accessibility.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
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

class Deadline;
class X11Session;

class DesktopAccessibility final : public QObject, public Accessibility {
    Q_OBJECT

public:
    explicit DesktopAccessibility(X11Session& session);
    ~DesktopAccessibility() override;

    bool isTrusted() override;
    // The extensions of a running X server do not change; Qt's connection to it lasts as long as
    // the process.
    bool trustFixedWhileConnected() override { return true; }
    bool requestTrust() override;
    // The role of the deepest element that is focused and showing in the application's front
    // window ("search box" for a GTK 4 search bar shown by its pressed button); "AXDialog" when
    // that window is a dialog of the application.
    std::optional<QString> focusedElementRole(qint64 processId) override;

    // The folder the application's front window shows, read from its tree: the pressed button
    // of its path bar with the buttons of the folders above it, else the folder its location
    // entry names. None when the tree tells none.
    std::optional<QString> shownFolder(qint64 processId);
    // The folder of a path bar's buttons, from the shown folder's up to the bar's first.
    static std::optional<QString> folderOfPathBar(const QStringList& names, const QString& home = QDir::homePath());
    // The folder a location entry's text names: an absolute path or a file URL.
    static std::optional<QString> folderOfLocation(const QString& text);

    // Follows the focus events of the application with this process id (0: none), starting
    // from a search of its tree. Called when the file manager comes in front and goes.
    void followFocus(qint64 processId);
    qint64 followedProcess() const { return m_followed; }

    // The role name AT-SPI gives ("entry", "combo box", GTK 4's "text box", …) in the program's
    // terms: "AXTextField", "AXTextArea", "AXComboBox", else "AX" and the name in upper camel case.
    static QString roleFromAtspi(const QString& roleName);

    // The AT-SPI state bits read from a state set.
    static constexpr int activeState = 1;   // ATSPI_STATE_ACTIVE
    static constexpr int checkedState = 4;  // ATSPI_STATE_CHECKED
    static constexpr int editableState = 7; // ATSPI_STATE_EDITABLE
    static constexpr int focusedState = 12; // ATSPI_STATE_FOCUSED
    static constexpr int pressedState = 20; // ATSPI_STATE_PRESSED
    static constexpr int visibleState = 30; // ATSPI_STATE_VISIBLE
    static constexpr int showingState = 25; // ATSPI_STATE_SHOWING (24 is SENSITIVE)

private Q_SLOTS:
    void stateChanged(const QDBusMessage& message);

private:
    struct Element {
        QString service;
        QString path;
        std::optional<QString> role;
    };
    struct Application {
        QString service;
        QString toolkit;
        QString toolkitVersion;
    };
    std::optional<QDBusConnection> accessibilityBus();
    std::optional<Application> applicationOf(QDBusConnection& bus, qint64 processId, const Deadline& deadline);
    // Whether the element is showing in the application's front window.
    bool liesInFrontWindow(QDBusConnection& bus, qint64 processId, const Element& element);
    // Whether the element lies below the element at that path.
    bool isWithin(QDBusConnection& bus, const Element& element, const QString& ancestorPath);
    // What the front window itself says of the keyboard, when it belongs to the application.
    std::optional<QString> frontWindowKind(qint64 processId);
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
    std::optional<Element> m_lastField;        // of m_followed: the last element that took text
    std::pair<QString, QString> m_frontWindow; // the service and path of the last window in front
    bool m_focusSurvivesGrab { false }; // m_followed keeps its focus during a key grab (Qt)
    QHash<QString, qint64> m_processes; // bus name → process id
};

} // namespace platform
