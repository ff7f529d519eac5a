#include "DesktopAccessibility.h"

#include "platform/desktop/x11/X11Session.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <deque>

#include <xcb/xcb.h>

namespace {

struct AtspiReference {
    QString service;
    QDBusObjectPath path;
};

const QDBusArgument& operator>>(const QDBusArgument& argument, AtspiReference& reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const AtspiReference& reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(AtspiReference)

namespace platform {

constexpr int timeBudgetMs = 250; // one answer, like an accessibility messaging timeout

class Deadline {
public:
    explicit Deadline(int budgetMs = timeBudgetMs)
        : m_budget(budgetMs)
    {
        m_timer.start();
    }
    int remaining() const { return int(std::max<qint64>(0, m_budget - m_timer.elapsed())); }
    bool expired() const { return remaining() == 0; }

private:
    int m_budget;
    QElapsedTimer m_timer;
};

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString busName = QStringLiteral("sorvel-a11y");
const QString focusEvent = QStringLiteral("object:state-changed:focused");
const QString activeEvent = QStringLiteral("object:state-changed:active");
// The walk through a window's tree at the key: each answer within timeBudgetMs, the whole
// walk within this (a file manager showing search results has a large tree).
constexpr int searchBudgetMs = 600;
constexpr int nodeBudget = 2000; // a huge tree (a spreadsheet) is not walked to its end

std::optional<QDBusMessage> call(QDBusConnection& bus, const QString& service, const QString& path,
                                 const QString& interface, const QString& method, const Deadline& deadline,
                                 const QVariantList& arguments = {})
{
    if (deadline.expired())
        return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    QDBusMessage reply = bus.call(message, QDBus::Block, deadline.remaining());
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply;
}

QList<AtspiReference> childrenOf(QDBusConnection& bus, const AtspiReference& node, const Deadline& deadline)
{
    auto reply = call(bus, node.service, node.path.path(), accessibleInterface, QStringLiteral("GetChildren"),
                      deadline);
    if (!reply)
        return {};
    return qdbus_cast<QList<AtspiReference>>(reply->arguments().first());
}

quint64 states(QDBusConnection& bus, const AtspiReference& node, const Deadline& deadline)
{
    auto reply = call(bus, node.service, node.path.path(), accessibleInterface, QStringLiteral("GetState"), deadline);
    if (!reply)
        return 0;
    const QList<uint> words = qdbus_cast<QList<uint>>(reply->arguments().first());
    quint64 bits = 0;
    for (int i = 0; i < std::min<qsizetype>(2, words.size()); ++i)
        bits |= quint64(words[i]) << (32 * i);
    return bits;
}

} // namespace

DesktopAccessibility::DesktopAccessibility(X11Session& session)
    : m_session(session)
{
    qDBusRegisterMetaType<AtspiReference>();
    qDBusRegisterMetaType<QList<AtspiReference>>();
}

DesktopAccessibility::~DesktopAccessibility()
{
    followFocus(0);
}

bool DesktopAccessibility::isTrusted()
{
    // The extension list of a running server does not change.
    if (!m_trusted)
        m_trusted = m_session.isValid() && m_session.hasExtension("XTEST");
    return *m_trusted;
}

bool DesktopAccessibility::requestTrust()
{
    return isTrusted();
}

QString DesktopAccessibility::roleFromAtspi(const QString& roleName)
{
    const QString name = roleName.trimmed().toLower();
    // GTK 4 names its roles after ARIA's: "text box", "search box".
    if (name == QLatin1String("entry") || name == QLatin1String("password text") || name == QLatin1String("editbar")
        || name == QLatin1String("spin button") || name == QLatin1String("text box") || name == QLatin1String("textbox")
        || name == QLatin1String("search box") || name == QLatin1String("searchbox"))
        return QStringLiteral("AXTextField");
    if (name == QLatin1String("text") || name == QLatin1String("paragraph") || name == QLatin1String("document text")
        || name == QLatin1String("terminal"))
        return QStringLiteral("AXTextArea");
    if (name == QLatin1String("combo box") || name == QLatin1String("combobox"))
        return QStringLiteral("AXComboBox");
    QString out = QStringLiteral("AX");
    const QStringList words = name.split(QRegularExpression(QStringLiteral("[\\s_-]+")), Qt::SkipEmptyParts);
    for (const QString& word : words)
        out += word.left(1).toUpper() + word.mid(1);
    return out == QLatin1String("AX") ? QStringLiteral("AXUnknown") : out;
}

std::optional<QDBusConnection> DesktopAccessibility::accessibilityBus()
{
    if (m_bus && m_bus->isConnected())
        return m_bus;
    if (m_bus) { // the bus went away: a new one has a new address
        m_bus.reset();
        m_listening = false;
        m_processes.clear();
        QDBusConnection::disconnectFromBus(busName);
    }
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected() || !session.interface())
        return std::nullopt;
    // Only a bus that is already there: asking for its address would start it.
    if (!session.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")))
        return std::nullopt;
    const Deadline deadline;
    auto address = call(session, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"), deadline);
    if (!address)
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::connectToBus(address->arguments().first().toString(), busName);
    if (!bus.isConnected())
        return std::nullopt;
    m_bus = bus;
    return m_bus;
}

qint64 DesktopAccessibility::processOf(QDBusConnection& bus, const QString& service)
{
    if (auto it = m_processes.constFind(service); it != m_processes.cend())
        return *it;
    const Deadline deadline;
    auto pid = call(bus, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"), deadline,
                    { service });
    const qint64 processId = pid ? pid->arguments().first().toLongLong() : 0;
    if (m_processes.size() > 500) // names of applications long gone
        m_processes.clear();
    m_processes.insert(service, processId);
    return processId;
}

void DesktopAccessibility::followFocus(qint64 processId)
{
    if (processId == m_followed && (processId == 0 || m_listening))
        return;
    m_followed = processId;
    m_focus.reset();
    m_lastField.reset();
    m_focusSurvivesGrab = false;
    const QString registry = QStringLiteral("org.a11y.atspi.Registry");
    const QString registryPath = QStringLiteral("/org/a11y/atspi/registry");
    if (processId <= 0) {
        // Applications send events only while someone listens: nobody is told of them now.
        if (m_listening && m_bus && m_bus->isConnected()) {
            for (const QString& event : { focusEvent, activeEvent }) {
                m_bus->disconnect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                                  QStringLiteral("StateChanged"), { event.section(QLatin1Char(':'), 2) }, QString(),
                                  this, SLOT(stateChanged(QDBusMessage)));
                QDBusMessage deregister = QDBusMessage::createMethodCall(registry, registryPath, registry,
                                                                         QStringLiteral("DeregisterEvent"));
                deregister << event;
                m_bus->call(deregister, QDBus::NoBlock);
            }
        }
        m_listening = false;
        return;
    }
    std::optional<QDBusConnection> bus = accessibilityBus();
    if (!bus)
        return;
    if (!m_listening) {
        // The focus, and which window is in front (GTK's windows lose that state to a key grab).
        for (const QString& event : { focusEvent, activeEvent }) {
            m_listening = bus->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                                       QStringLiteral("StateChanged"), { event.section(QLatin1Char(':'), 2) },
                                       QString(), this, SLOT(stateChanged(QDBusMessage)))
                || m_listening;
            const Deadline deadline;
            if (!call(*bus, registry, registryPath, registry, QStringLiteral("RegisterEvent"), deadline, { event })) {
                // Newer registries also take the properties to send along and the listener's name.
                call(*bus, registry, registryPath, registry, QStringLiteral("RegisterEvent"), deadline,
                     { event, QStringList(), bus->baseService() });
            }
        }
    }
    // Where the focus is now; the events tell where it goes from here.
    QString toolkit;
    m_focus = searchFocused(*bus, processId, timeBudgetMs, &toolkit);
    // Qt leaves the focus where it is while another client grabs a key (GTK takes it away), so
    // for Qt programs the element can be asked at the key itself.
    m_focusSurvivesGrab = toolkit.contains(QLatin1String("qt"), Qt::CaseInsensitive);
}

void DesktopAccessibility::stateChanged(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (!m_followed || !m_bus || arguments.size() < 2)
        return;
    if (arguments[0].toString() == QLatin1String("active")) {
        if (arguments[1].toInt() == 1 && processOf(*m_bus, message.service()) == m_followed)
            m_frontWindow = { message.service(), message.path() };
        return;
    }
    if (arguments[0].toString() != QLatin1String("focused"))
        return;
    // Only gains count. A key grab takes the focus away from the application for as long as
    // it lasts and gives it back after, and the loss arrives after the key that caused it:
    // following losses would turn a text field into "nothing focused" for the next key.
    if (arguments[1].toInt() != 1)
        return;
    if (processOf(*m_bus, message.service()) != m_followed)
        return;
    m_focus = Element { message.service(), message.path(), std::nullopt };
    QDBusMessage roleCall = QDBusMessage::createMethodCall(message.service(), message.path(), accessibleInterface,
                                                           QStringLiteral("GetRoleName"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(roleCall, timeBudgetMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, service = message.service(), path = message.path()](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QString> reply = *finished;
                if (reply.isValid() && m_focus && m_focus->service == service && m_focus->path == path)
                    m_focus->role = reply.value();
            });
}

std::optional<DesktopAccessibility::Application>
DesktopAccessibility::applicationOf(QDBusConnection& bus, qint64 processId, const Deadline& deadline)
{
    const QList<AtspiReference> applications = childrenOf(
        bus, { QStringLiteral("org.a11y.atspi.Registry"), QDBusObjectPath(rootPath) }, deadline);
    for (const AtspiReference& candidate : applications) {
        if (processOf(bus, candidate.service) != processId)
            continue;
        Application application { candidate.service, {}, {} };
        const auto property = [&](const char* name) {
            QDBusMessage get = QDBusMessage::createMethodCall(
                candidate.service, rootPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            get << QStringLiteral("org.a11y.atspi.Application") << QLatin1String(name);
            const QDBusMessage reply = bus.call(get, QDBus::Block, std::max(1, deadline.remaining()));
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
            return QString();
        };
        application.toolkit = property("ToolkitName");
        application.toolkitVersion = property("Version");
        return application;
    }
    return std::nullopt;
}

namespace {

// GTK 4 before 4.10 marks nothing below the window as showing: there, visible stands for it.
quint64 shownMask(const QString& toolkit, const QString& version)
{
    const bool gtk4 = toolkit.contains(QLatin1String("gtk"), Qt::CaseInsensitive)
        && version.startsWith(QLatin1Char('4'));
    return 1ull << (gtk4 ? DesktopAccessibility::visibleState : DesktopAccessibility::showingState);
}

// The application's window in front: the one top-level element with the active state. GTK
// takes that state away while another client grabs a key: then the window that had it last
// (remembered, or told by its event) while it still shows. With two, or none ever, the front
// window is not known and no element of the application counts.
std::optional<AtspiReference> frontWindow(QDBusConnection& bus, const QString& service, const Deadline& deadline,
                                          std::pair<QString, QString>* remembered)
{
    std::optional<AtspiReference> front;
    for (const AtspiReference& window : childrenOf(bus, { service, QDBusObjectPath(rootPath) }, deadline)) {
        if (!(states(bus, window, deadline) & (1ull << DesktopAccessibility::activeState)))
            continue;
        if (front)
            return std::nullopt;
        front = window;
    }
    if (front) {
        *remembered = { front->service, front->path.path() };
        return front;
    }
    if (remembered->first != service)
        return std::nullopt;
    const AtspiReference last { remembered->first, QDBusObjectPath(remembered->second) };
    if (!(states(bus, last, deadline) & (1ull << DesktopAccessibility::showingState)))
        return std::nullopt;
    return last;
}

// The element's parent in the tree; none when it does not answer.
std::optional<AtspiReference> parentOf(QDBusConnection& bus, const AtspiReference& node, const Deadline& deadline)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        node.service, node.path.path(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << accessibleInterface << QStringLiteral("Parent");
    const QDBusMessage reply = bus.call(get, QDBus::Block, std::max(1, deadline.remaining()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QVariant parent = reply.arguments().constFirst().value<QDBusVariant>().variant();
    AtspiReference up;
    if (parent.canConvert<QDBusArgument>())
        parent.value<QDBusArgument>() >> up;
    return up;
}

// The children worth looking at: an item view with thousands of files is not walked through,
// its first items and its last ones (where an editor is added) are.
QList<AtspiReference> someChildrenOf(QDBusConnection& bus, const AtspiReference& node, const Deadline& deadline)
{
    QList<AtspiReference> children = childrenOf(bus, node, deadline);
    constexpr qsizetype head = 48, tail = 8;
    if (children.size() > head + tail)
        children = children.first(head) + children.last(tail);
    return children;
}

} // namespace

std::optional<DesktopAccessibility::Element> DesktopAccessibility::searchFocused(QDBusConnection& bus, qint64 processId,
                                                                                 int budgetMs, QString* toolkit)
{
    const Deadline deadline(budgetMs);
    const std::optional<Application> application = applicationOf(bus, processId, deadline);
    if (!application)
        return std::nullopt;
    if (toolkit)
        *toolkit = application->toolkit;
    const std::optional<AtspiReference> window = frontWindow(bus, application->service, deadline, &m_frontWindow);
    if (!window)
        return std::nullopt;
    const quint64 shown = shownMask(application->toolkit, application->toolkitVersion);

    // Through what is showing in the front window, to the deepest element with the focused
    // state: a container keeps that state while its text field has the keyboard.
    struct Node {
        AtspiReference reference;
        int depth;
        int parent; // index in visitedNodes
        bool focused { false };
    };
    std::vector<Node> visitedNodes;
    std::deque<Node> queue { { *window, 0, -1 } };
    std::optional<Node> deepest;
    std::optional<Node> searchBox;
    const bool gtk4 = shown == (1ull << visibleState);
    while (!queue.empty() && int(visitedNodes.size()) < nodeBudget && !deadline.expired()) {
        const Node node = queue.front();
        queue.pop_front();
        const quint64 bits = states(bus, node.reference, deadline);
        if (node.depth > 0 && !(bits & shown))
            continue;
        visitedNodes.push_back(node);
        const int index = int(visitedNodes.size()) - 1;
        visitedNodes.back().focused = bits & (1ull << focusedState);
        if (visitedNodes.back().focused && (!deepest || node.depth > deepest->depth))
            deepest = visitedNodes.back();
        if (gtk4 && !searchBox && (bits & (1ull << editableState))) {
            auto role = call(bus, node.reference.service, node.reference.path.path(), accessibleInterface,
                             QStringLiteral("GetRoleName"), deadline);
            if (role && role->arguments().constFirst().toString() == QLatin1String("search box"))
                searchBox = node;
        }
        for (const AtspiReference& child : someChildrenOf(bus, node.reference, deadline))
            queue.push_back({ child, node.depth + 1, index });
    }
    // GTK 4 before 4.10 marks no element of a search bar focused: the bar has the keys while the
    // button that shows it, beside one of its containers, is pressed (Nautilus's search).
    if (searchBox) {
        int ancestor = searchBox->parent;
        for (int level = 0; level < 3 && ancestor >= 0 && visitedNodes[ancestor].parent >= 0; ++level) {
            const Node& container = visitedNodes[visitedNodes[ancestor].parent];
            for (const AtspiReference& sibling : childrenOf(bus, container.reference, deadline)) {
                if (sibling.path == visitedNodes[ancestor].reference.path
                    || !(states(bus, sibling, deadline) & (1ull << pressedState)))
                    continue;
                auto role = call(bus, sibling.service, sibling.path.path(), accessibleInterface,
                                 QStringLiteral("GetRoleName"), deadline);
                const QString name = role ? role->arguments().constFirst().toString() : QString();
                if (name == QLatin1String("button") || name == QLatin1String("toggle button"))
                    return Element { searchBox->reference.service, searchBox->reference.path.path(),
                                     QStringLiteral("search box") };
            }
            ancestor = visitedNodes[ancestor].parent;
        }
    }
    if (!deepest)
        return std::nullopt;
    // A text field marks its own parts (a viewport) focused too: a focused field above the
    // deepest element is the one that has the keyboard.
    const Deadline roles;
    std::optional<Element> answer;
    for (std::optional<Node> node = deepest; node;
         node = node->parent >= 0 ? std::optional<Node>(visitedNodes[node->parent]) : std::nullopt) {
        if (!node->focused)
            continue;
        auto role = call(bus, node->reference.service, node->reference.path.path(), accessibleInterface,
                         QStringLiteral("GetRoleName"), roles);
        if (!role)
            break;
        const Element element { node->reference.service, node->reference.path.path(),
                                role->arguments().first().toString() };
        if (!answer)
            answer = element;
        const QString kind = roleFromAtspi(*element.role);
        if (kind == QLatin1String("AXTextField") || kind == QLatin1String("AXTextArea")
            || kind == QLatin1String("AXComboBox"))
            return element;
    }
    return answer;
}

bool DesktopAccessibility::liesInFrontWindow(QDBusConnection& bus, qint64 processId, const Element& element)
{
    const Deadline deadline;
    const std::optional<Application> application = applicationOf(bus, processId, deadline);
    if (!application || application->service != element.service)
        return false;
    const std::optional<AtspiReference> window = frontWindow(bus, application->service, deadline, &m_frontWindow);
    if (!window)
        return false;
    const quint64 shown = shownMask(application->toolkit, application->toolkitVersion);
    // The element showing, and up from it to the front window; a field of another window or of
    // a tab that is no longer shown does not count. GTK's rename editor tells no state at all,
    // and editors over a file view may have no way up or containers that say nothing of
    // themselves: only a state set that says "not shown" or another window rules one out.
    const quint64 bits = states(bus, { element.service, QDBusObjectPath(element.path) }, deadline);
    if (bits != 0 && !(bits & shown))
        return false;
    AtspiReference node { element.service, QDBusObjectPath(element.path) };
    for (int depth = 0; depth < 64 && !deadline.expired(); ++depth) {
        if (node.path == window->path)
            return true;
        const std::optional<AtspiReference> parent = parentOf(bus, node, deadline);
        if (!parent)
            return true;
        const AtspiReference up = *parent;
        // Up to a top-level window other than the front one. Qt gives an editor it adds over
        // a file view the application as its parent: that editor is no window of its own.
        if (up.path.path() == rootPath)
            return depth == 0;
        if (up.path.path().isEmpty() || up.path.path() == QLatin1String("/org/a11y/atspi/null") || up.path == node.path)
            return true;
        node = up;
    }
    return true;
}

bool DesktopAccessibility::isWithin(QDBusConnection& bus, const Element& element, const QString& ancestorPath)
{
    const Deadline deadline;
    AtspiReference node { element.service, QDBusObjectPath(element.path) };
    for (int depth = 0; depth < 64 && !deadline.expired(); ++depth) {
        const std::optional<AtspiReference> parent = parentOf(bus, node, deadline);
        if (!parent)
            return false;
        const AtspiReference up = *parent;
        if (up.path.path() == ancestorPath)
            return true;
        if (up.path.path().isEmpty() || up.path.path() == rootPath || up.path == node.path)
            return false;
        node = up;
    }
    return false;
}

std::optional<QString> DesktopAccessibility::frontWindowKind(qint64 processId)
{
    if (!m_session.isValid())
        return std::nullopt;
    const std::optional<quint32> active = m_session.windowProperty(m_session.root(),
                                                                   m_session.atom("_NET_ACTIVE_WINDOW"));
    if (!active || !*active || m_session.cardinalProperty(*active, m_session.atom("_NET_WM_PID")) != quint32(processId))
        return std::nullopt;
    // A transient window (a search, a rename or a properties dialog) is never the file view.
    const QList<quint32> types = m_session.windowListProperty(*active, m_session.atom("_NET_WM_WINDOW_TYPE"));
    const bool dialog = types.contains(m_session.atom("_NET_WM_WINDOW_TYPE_DIALOG"))
        || m_session.windowProperty(*active, XCB_ATOM_WM_TRANSIENT_FOR).value_or(0) != 0;
    if (dialog)
        return QStringLiteral("AXDialog");
    return std::nullopt;
}

std::optional<QString> DesktopAccessibility::shownFolder(qint64 processId)
{
    std::optional<QDBusConnection> bus = accessibilityBus();
    if (!bus || processId <= 0)
        return std::nullopt;
    const Deadline deadline(2 * timeBudgetMs);
    const std::optional<Application> application = applicationOf(*bus, processId, deadline);
    if (!application)
        return std::nullopt;
    const std::optional<AtspiReference> window = frontWindow(*bus, application->service, deadline, &m_frontWindow);
    if (!window)
        return std::nullopt;
    const quint64 shown = shownMask(application->toolkit, application->toolkitVersion);
    const auto name = [&](const AtspiReference& node) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            node.service, node.path.path(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << accessibleInterface << QStringLiteral("Name");
        const QDBusMessage reply = bus->call(get, QDBus::Block, std::max(1, deadline.remaining()));
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            ? reply.arguments().constFirst().value<QDBusVariant>().variant().toString()
            : QString();
    };
    const auto roleOf = [&](const AtspiReference& node) {
        auto role = call(*bus, node.service, node.path.path(), accessibleInterface, QStringLiteral("GetRoleName"),
                         deadline);
        return role ? role->arguments().constFirst().toString() : QString();
    };

    std::optional<QString> fromEntry;
    std::deque<std::pair<AtspiReference, int>> queue { { *window, 0 } };
    int visited = 0;
    while (!queue.empty() && visited < nodeBudget && !deadline.expired()) {
        const auto [node, depth] = queue.front();
        queue.pop_front();
        ++visited;
        const quint64 bits = states(*bus, node, deadline);
        if (depth > 0 && !(bits & shown))
            continue;
        const QString role = roleOf(node);
        if (role == QLatin1String("table") || role == QLatin1String("tree table") || role == QLatin1String("list")
            || role == QLatin1String("tree") || role == QLatin1String("layered pane")
            || role == QLatin1String("menu bar"))
            continue; // the files and places themselves
        const QList<AtspiReference> children = childrenOf(*bus, node, deadline);
        // A path bar: buttons only, the shown folder's pressed, its ancestors after it.
        QStringList names;
        bool pathBar = children.size() >= 2;
        bool pressed = false;
        for (const AtspiReference& child : children) {
            if (!pathBar)
                break;
            const QString childRole = roleOf(child);
            const bool toggle = childRole == QLatin1String("toggle button") || childRole == QLatin1String("check box");
            if (!toggle && childRole != QLatin1String("push button")) {
                pathBar = false;
                break;
            }
            if (!toggle)
                continue;
            if (!pressed && (states(*bus, child, deadline) & (1ull << checkedState)))
                pressed = true;
            if (pressed)
                names.append(name(child));
        }
        if (pathBar && pressed) {
            if (const std::optional<QString> folder = folderOfPathBar(names))
                return folder;
        }
        if (!fromEntry && (role == QLatin1String("text") || role == QLatin1String("entry"))
            && (bits & (1ull << editableState))) {
            if (auto text = call(*bus, node.service, node.path.path(), QStringLiteral("org.a11y.atspi.Text"),
                                 QStringLiteral("GetText"), deadline, { 0, -1 }))
                fromEntry = folderOfLocation(text->arguments().constFirst().toString());
        }
        for (const AtspiReference& child : children)
            queue.push_back({ child, depth + 1 });
    }
    return fromEntry;
}

std::optional<QString> DesktopAccessibility::folderOfPathBar(const QStringList& names, const QString& home)
{
    // The buttons run from the shown folder up to the bar's first one: the root ("/", or no
    // name with only an icon), else the home folder (by its name or the word for it).
    if (names.size() < 2 || names.constFirst().isEmpty())
        return std::nullopt;
    const QString top = names.constLast();
    QString base;
    if (top.isEmpty() || top == QLatin1String("/"))
        base = QStringLiteral("/");
    else if (top == QFileInfo(home).fileName() || top == QLatin1String("Home") || top == QStringLiteral("홈"))
        base = home;
    else
        return std::nullopt;
    QStringList parts;
    for (qsizetype i = names.size() - 2; i >= 0; --i) {
        if (names[i].isEmpty() || names[i].contains(QLatin1Char('/')) || names[i] == QLatin1String("..")
            || names[i] == QLatin1String("."))
            return std::nullopt;
        parts.append(names[i]);
    }
    const QString folder = QDir::cleanPath(base + QLatin1Char('/') + parts.join(QLatin1Char('/')));
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    return folder;
}

std::optional<QString> DesktopAccessibility::folderOfLocation(const QString& text)
{
    const QString trimmed = text.trimmed();
    QString path;
    if (trimmed.startsWith(QLatin1String("file:"))) {
        const QUrl url(trimmed);
        if (!url.isLocalFile())
            return std::nullopt;
        path = url.toLocalFile();
    } else if (trimmed.startsWith(QLatin1Char('/'))) {
        path = trimmed;
    } else {
        return std::nullopt;
    }
    path = QDir::cleanPath(path);
    if (!QFileInfo(path).isDir())
        return std::nullopt;
    return path;
}

std::optional<QString> DesktopAccessibility::focusedElementRole(qint64 processId)
{
    if (processId <= 0)
        return std::nullopt;
    if (std::optional<QString> kind = frontWindowKind(processId))
        return kind;
    if (processId == m_followed && m_listening) {
        if (!m_bus)
            return std::nullopt;
        // The element the last focus event named, while it is still shown in the front window
        // (and, for Qt, which keeps its focus while another client grabs a key, still
        // focused); else the tree is asked. An editor over a file view is only told by events.
        bool valid = m_focus && liesInFrontWindow(*m_bus, processId, *m_focus);
        if (valid && m_focusSurvivesGrab) {
            const Deadline deadline;
            valid = states(*m_bus, { m_focus->service, QDBusObjectPath(m_focus->path) }, deadline)
                & (1ull << focusedState);
        }
        if (!valid) {
            // Qt takes the focused state from a text field during a key grab and leaves it on
            // the field's containers: a container of the field named last still means the field.
            std::optional<Element> found = searchFocused(*m_bus, processId, searchBudgetMs);
            const bool containsFollowed = m_focus && found && m_focusSurvivesGrab && m_focus->path != found->path
                && liesInFrontWindow(*m_bus, processId, *m_focus) && isWithin(*m_bus, *m_focus, found->path);
            if (!containsFollowed)
                m_focus = found;
        }
        if (!m_focus)
            return std::nullopt;
        if (!m_focus->role) {
            const Deadline deadline;
            auto role = call(*m_bus, m_focus->service, m_focus->path, accessibleInterface,
                             QStringLiteral("GetRoleName"), deadline);
            if (!role)
                return std::nullopt;
            m_focus->role = role->arguments().first().toString();
        }
        const auto takesText = [](const QString& kind) {
            return kind == QLatin1String("AXTextField") || kind == QLatin1String("AXTextArea")
                || kind == QLatin1String("AXComboBox");
        };
        Element answer = *m_focus;
        // An element that takes no text, told by an event: the tree may know better (a GTK 4
        // search bar has the keys with none of its elements focused).
        if (valid && !takesText(roleFromAtspi(*answer.role)))
            if (const std::optional<Element> found = searchFocused(*m_bus, processId, searchBudgetMs);
                found && found->role)
                answer = *found;
        const QString role = roleFromAtspi(*answer.role);
        // Qt moves the focused state from a field to its containers during a key grab, and
        // after the window was left and entered again names only a container: the field last
        // seen with the keys, still shown inside the element found, still has them.
        if (takesText(role)) {
            m_lastField = answer;
        } else if (m_focusSurvivesGrab && m_lastField && m_lastField->path != answer.path
                   && liesInFrontWindow(*m_bus, processId, *m_lastField)
                   && isWithin(*m_bus, *m_lastField, answer.path)) {
            return roleFromAtspi(m_lastField->role.value_or(QString()));
        }
        return role;
    }
    std::optional<QDBusConnection> bus = accessibilityBus();
    if (!bus)
        return std::nullopt;
    const std::optional<Element> focused = searchFocused(*bus, processId, searchBudgetMs);
    if (!focused || !focused->role)
        return std::nullopt;
    return roleFromAtspi(*focused->role);
}

} // namespace platform
