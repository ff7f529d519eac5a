/*
 * Finds out which kind of element holds the keyboard focus in another process by asking the AT-SPI
 * accessibility bus over D-Bus, and gives its role as an "AX" name. followFocus() subscribes to
 * focus events and searches the process's element tree once; stateChanged() then keeps m_focus
 * current. focusedElementRole() answers from m_focus for the followed process and searches the
 * tree afresh for another one. These paths share one bus connection, m_bus, and a cache of process
 * ids by bus name, both renewed when the connection is lost. Waiting calls run under a Deadline,
 * so a program that does not answer delays the caller for a limited time.
 */
#include "DesktopAccessibility.h"

#include "X11Session.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <deque>

namespace {

// An element's address on the bus: the name of the connection that owns it and its object path
// there. Neither half identifies an element alone, since programs use the same paths.
struct AtspiReference {
    QString service;
    QDBusObjectPath path;
};

// The fields must be read in the order in which they travel, service before path.
const QDBusArgument& operator>>(const QDBusArgument& argument, AtspiReference& reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

// Nothing here sends a reference, but registering the type with QtDBus takes both operators.
QDBusArgument& operator<<(QDBusArgument& argument, const AtspiReference& reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

} // namespace

// The macro specialises a Qt template, so it has to stand outside every namespace.
Q_DECLARE_METATYPE(AtspiReference)

namespace platform {

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString busName = QStringLiteral("sorvel-a11y");
const QString focusEvent = QStringLiteral("object:state-changed:focused");
constexpr int timeBudgetMs = 250; // one answer, like an accessibility messaging timeout
constexpr int nodeBudget = 2000;  // a huge tree (a spreadsheet) is not walked to its end

// One time budget shared by several calls in a row: if the first takes 180 of 250 ms, the next may
// wait 70. Each new Deadline starts a full budget, so a path that makes several can wait for their
// sum.
class Deadline {
public:
    explicit Deadline(int budgetMs = timeBudgetMs) : m_budget(budgetMs) { m_timer.start(); }
    // Held at zero because QtDBus reads a timeout of -1 as its own default, which is far longer
    // than the budget.
    int remaining() const { return int(std::max<qint64>(0, m_budget - m_timer.elapsed())); }
    bool expired() const { return remaining() == 0; }

private:
    int m_budget;
    QElapsedTimer m_timer;
};

// Sends one method call and waits for the reply. None on a spent budget, an error or a reply
// without arguments, so a caller that got a message may take its first argument unchecked.
std::optional<QDBusMessage> call(QDBusConnection& bus, const QString& service, const QString& path,
                                 const QString& interface, const QString& method, const Deadline& deadline,
                                 const QVariantList& arguments = {})
{
    if (deadline.expired())
        return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Block waits without running the event loop, so stateChanged() cannot change m_focus in the
    // middle of a search.
    QDBusMessage reply = bus.call(message, QDBus::Block, deadline.remaining());
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply;
}

// A failed call gives an empty list, like an element without children, so a search passes over
// that branch and goes on.
QList<AtspiReference> childrenOf(QDBusConnection& bus, const AtspiReference& node, const Deadline& deadline)
{
    auto reply = call(bus, node.service, node.path.path(), accessibleInterface, QStringLiteral("GetChildren"), deadline);
    if (!reply)
        return {};
    return qdbus_cast<QList<AtspiReference>>(reply->arguments().first());
}

// The state set arrives as 32-bit words, low word first, and is joined so that state n is bit n:
// bit 1 of the second word becomes bit 33. A failed call gives 0, which reads as neither showing
// nor focused.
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

DesktopAccessibility::DesktopAccessibility(X11Session& session) : m_session(session)
{
    // QtDBus derives the D-Bus signature from the operators above; the list is a type of its own
    // and is registered separately.
    qDBusRegisterMetaType<AtspiReference>();
    qDBusRegisterMetaType<QList<AtspiReference>>();
}

// Ends the event subscription, if there is one, while the object can still be disconnected.
DesktopAccessibility::~DesktopAccessibility() { followFocus(0); }

// Whether the X server offers XTEST, the extension for synthetic input. The first answer, yes or
// no, is kept for the life of the object.
bool DesktopAccessibility::isTrusted()
{
    // The extension list of a running server does not change.
    if (!m_trusted)
        m_trusted = m_session.isValid() && m_session.hasExtension("XTEST");
    return *m_trusted;
}

// There is no permission to ask the user for here, so this only reports the present answer.
bool DesktopAccessibility::requestTrust()
{
    return isTrusted();
}

// Compares whole names, without regard to case or outer spaces, so "password text" is a field
// while "text" is an area. Names outside the three groups are built from their words: "push
// button" becomes "AXPushButton".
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
    // An empty name, or one of separators only, leaves the bare prefix and counts as unknown.
    return out == QLatin1String("AX") ? QStringLiteral("AXUnknown") : out;
}

// The open connection if it still works, else a new one; none when the session has no
// accessibility bus or it does not answer. Callers ask here again instead of assuming that an
// earlier connection lasts.
std::optional<QDBusConnection> DesktopAccessibility::accessibilityBus()
{
    if (m_bus && m_bus->isConnected())
        return m_bus;
    if (m_bus) { // the bus went away: a new one has a new address
        m_bus.reset();
        // Subscriptions and bus names belong to the old bus. Clearing the flag makes followFocus()
        // subscribe again, and a cached name could mean another process on the new bus.
        m_listening = false;
        m_processes.clear();
        // Qt keeps connections by name and would hand the dead one back to connectToBus() below if
        // it were not removed first.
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

// The process behind a bus name, as the bus daemon knows it. A failed query is stored as 0, which
// matches no process that is searched for, as those ids are positive.
qint64 DesktopAccessibility::processOf(QDBusConnection& bus, const QString& service)
{
    if (auto it = m_processes.constFind(service); it != m_processes.cend())
        return *it;
    const Deadline deadline;
    auto pid = call(bus, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"), deadline,
                    { service });
    const qint64 processId = pid ? pid->arguments().first().toLongLong() : 0;
    // The whole cache goes at once; a name still in use costs one more query.
    if (m_processes.size() > 500) // names of applications long gone
        m_processes.clear();
    m_processes.insert(service, processId);
    return processId;
}

void DesktopAccessibility::followFocus(qint64 processId)
{
    // Repeating the same process is free while events arrive, but tries again when the
    // subscription could not be made before.
    if (processId == m_followed && (processId == 0 || m_listening))
        return;
    // Reset before anything can fail, so the element of the previous process is never reported for
    // the new one.
    m_followed = processId;
    m_focus.reset();
    m_focusSurvivesGrab = false;
    const QString registry = QStringLiteral("org.a11y.atspi.Registry");
    const QString registryPath = QStringLiteral("/org/a11y/atspi/registry");
    if (processId <= 0) {
        // Applications send events only while someone listens: nobody is told of them now.
        if (m_listening && m_bus && m_bus->isConnected()) {
            // The arguments must match those of connect() below, or the subscription stays.
            m_bus->disconnect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
                              { QStringLiteral("focused") }, QString(), this, SLOT(stateChanged(QDBusMessage)));
            QDBusMessage deregister = QDBusMessage::createMethodCall(registry, registryPath, registry, QStringLiteral("DeregisterEvent"));
            deregister << focusEvent;
            // Nobody needs the answer, so this does not wait, not even in the destructor.
            m_bus->call(deregister, QDBus::NoBlock);
        }
        m_listening = false;
        return;
    }
    std::optional<QDBusConnection> bus = accessibilityBus();
    if (!bus)
        return;
    if (!m_listening) {
        // Empty service and path take events from every program, so the subscription outlasts a
        // change of process and stateChanged() does the filtering. It is made before the search
        // below: a focus change during the search is then delivered afterwards instead of being
        // lost.
        m_listening = bus->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
                                   { QStringLiteral("focused") }, QString(), this, SLOT(stateChanged(QDBusMessage)));
        const Deadline deadline;
        if (!call(*bus, registry, registryPath, registry, QStringLiteral("RegisterEvent"), deadline, { focusEvent })) {
            // Newer registries also take the properties to send along and the listener's name.
            call(*bus, registry, registryPath, registry, QStringLiteral("RegisterEvent"), deadline,
                 { focusEvent, QStringList(), bus->baseService() });
        }
    }
    // Where the focus is now; the events tell where it goes from here.
    QString toolkit;
    // The toolkit name is filled in once the application is found, even if no focused element is;
    // otherwise it stays empty and the test below is false.
    m_focus = searchFocused(*bus, processId, timeBudgetMs, &toolkit);
    // Qt leaves the focus where it is while another client grabs a key (GTK takes it away), so
    // for Qt programs the element can be asked at the key itself.
    m_focusSurvivesGrab = toolkit.contains(QLatin1String("qt"), Qt::CaseInsensitive);
}

void DesktopAccessibility::stateChanged(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (!m_followed || !m_bus || arguments.size() < 2 || arguments[0].toString() != QLatin1String("focused"))
        return;
    // Only gains count. A key grab takes the focus away from the application for as long as
    // it lasts and gives it back after, and the loss arrives after the key that caused it:
    // following losses would turn a text field into "nothing focused" for the next key.
    if (arguments[1].toInt() != 1)
        return;
    // Compared by process and not by bus name, since one process may hold several connections.
    if (processOf(*m_bus, message.service()) != m_followed)
        return;
    // Stored at once with its role still open; focusedElementRole() fetches the role itself if it
    // is asked before the reply below comes.
    m_focus = Element { message.service(), message.path(), std::nullopt };
    QDBusMessage roleCall = QDBusMessage::createMethodCall(message.service(), message.path(), accessibleInterface,
                                                           QStringLiteral("GetRoleName"));
    // Asked without waiting, so a slow program does not hold up the event loop.
    auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(roleCall, timeBudgetMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, service = message.service(), path = message.path()](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QString> reply = *finished;
                // The focus may have moved before the reply came; without this comparison the old
                // element's role would be put on the new one.
                if (reply.isValid() && m_focus && m_focus->service == service && m_focus->path == path)
                    m_focus->role = reply.value();
            });
}

// Picks the application out of the registry's children by process id, then walks its tree. None
// when the application is not registered, nothing is focused or a budget ran out; the caller
// cannot tell these apart.
std::optional<DesktopAccessibility::Element> DesktopAccessibility::searchFocused(QDBusConnection& bus, qint64 processId,
                                                                                 int budgetMs, QString* toolkit)
{
    const Deadline deadline(budgetMs);
    // The application of that process among the registry's children.
    std::optional<AtspiReference> application;
    const QList<AtspiReference> applications =
        childrenOf(bus, { QStringLiteral("org.a11y.atspi.Registry"), QDBusObjectPath(rootPath) }, deadline);
    for (const AtspiReference& candidate : applications) {
        if (processOf(bus, candidate.service) == processId) {
            application = candidate;
            break;
        }
    }
    if (!application)
        return std::nullopt;
    if (toolkit) {
        QDBusMessage get = QDBusMessage::createMethodCall(application->service, rootPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.a11y.atspi.Application") << QStringLiteral("ToolkitName");
        // At least 1 ms, so a spent budget still gives a valid timeout. A failure leaves *toolkit
        // as it was and the search goes on.
        const QDBusMessage reply = bus.call(get, QDBus::Block, std::max(1, deadline.remaining()));
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            *toolkit = reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
    }

    // Breadth first through what is showing, to the element with the focused state.
    std::deque<AtspiReference> queue { *application };
    int visited = 0;
    // Both limits are needed: the node count bounds a fast program with a huge tree, the deadline
    // a slow one with a small tree.
    while (!queue.empty() && visited < nodeBudget && !deadline.expired()) {
        const AtspiReference node = queue.front();
        queue.pop_front();
        ++visited;
        // The first node is the application itself, taken as showing without a query, so its
        // children are looked at whatever states it would report.
        const quint64 bits = visited == 1 ? (1ull << showingState) : states(bus, node, deadline);
        if (bits & (1ull << focusedState)) {
            auto role = call(bus, node.service, node.path.path(), accessibleInterface, QStringLiteral("GetRoleName"), deadline);
            if (!role)
                return std::nullopt;
            return Element { node.service, node.path.path(), role->arguments().first().toString() };
        }
        // What is not showing is dropped with everything below it, which spares the calls for
        // hidden pages and closed menus.
        if (visited > 1 && !(bits & (1ull << showingState)))
            continue;
        for (const AtspiReference& child : childrenOf(bus, node, deadline))
            queue.push_back(child);
    }
    return std::nullopt;
}

std::optional<QString> DesktopAccessibility::focusedElementRole(qint64 processId)
{
    if (processId <= 0)
        return std::nullopt;
    if (processId == m_followed && m_listening) {
        if (!m_bus)
            return std::nullopt;
        if (m_focusSurvivesGrab) {
            // A focus event that has not come yet (a slow or busy program) would leave the
            // element of before: what still has the focus is asked, else the tree searched.
            const Deadline deadline;
            // A failed query gives 0 and so counts as focus lost, which leads to the search.
            const bool stillFocused = m_focus
                && (states(*m_bus, { m_focus->service, QDBusObjectPath(m_focus->path) }, deadline) & (1ull << focusedState));
            // The result replaces the old element even when it is none, so an outdated one is not
            // reported.
            if (!stillFocused)
                m_focus = searchFocused(*m_bus, processId, timeBudgetMs);
        }
        if (!m_focus)
            return std::nullopt;
        // The role is still open when the reply to stateChanged() has not come or failed. Once
        // fetched it is kept with the element, and the next question needs no call for it.
        if (!m_focus->role) {
            const Deadline deadline;
            auto role = call(*m_bus, m_focus->service, m_focus->path, accessibleInterface, QStringLiteral("GetRoleName"), deadline);
            if (!role)
                return std::nullopt;
            m_focus->role = role->arguments().first().toString();
        }
        return roleFromAtspi(*m_focus->role);
    }
    // For a process that is not followed, or not being listened to, each question costs a full
    // search, and m_focus stays untouched.
    std::optional<QDBusConnection> bus = accessibilityBus();
    if (!bus)
        return std::nullopt;
    const std::optional<Element> focused = searchFocused(*bus, processId, timeBudgetMs);
    if (!focused || !focused->role)
        return std::nullopt;
    return roleFromAtspi(*focused->role);
}

} // namespace platform
