#include "DesktopAccessibility.h"

#include "X11Session.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <deque>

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

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
constexpr int focusedState = 12;  // ATSPI_STATE_FOCUSED
constexpr int showingState = 24;  // ATSPI_STATE_SHOWING
constexpr int timeBudgetMs = 250; // the whole search, like an accessibility messaging timeout
constexpr int nodeBudget = 2000;  // a huge tree (a spreadsheet) is not walked to its end

class Deadline {
public:
    Deadline() { m_timer.start(); }
    int remaining() const { return int(std::max<qint64>(0, timeBudgetMs - m_timer.elapsed())); }
    bool expired() const { return remaining() == 0; }

private:
    QElapsedTimer m_timer;
};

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

QList<AtspiReference> children(QDBusConnection& bus, const AtspiReference& node, const Deadline& deadline)
{
    auto reply = call(bus, node.service, node.path.path(), accessibleInterface, QStringLiteral("GetChildren"), deadline);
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

DesktopAccessibility::DesktopAccessibility(X11Session& session) : m_session(session)
{
    qDBusRegisterMetaType<AtspiReference>();
    qDBusRegisterMetaType<QList<AtspiReference>>();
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
    if (name == QLatin1String("entry") || name == QLatin1String("password text") || name == QLatin1String("editbar")
        || name == QLatin1String("spin button"))
        return QStringLiteral("AXTextField");
    if (name == QLatin1String("text") || name == QLatin1String("paragraph") || name == QLatin1String("document text")
        || name == QLatin1String("terminal"))
        return QStringLiteral("AXTextArea");
    if (name == QLatin1String("combo box"))
        return QStringLiteral("AXComboBox");
    QString out = QStringLiteral("AX");
    const QStringList words = name.split(QRegularExpression(QStringLiteral("[\\s_-]+")), Qt::SkipEmptyParts);
    for (const QString& word : words)
        out += word.left(1).toUpper() + word.mid(1);
    return out == QLatin1String("AX") ? QStringLiteral("AXUnknown") : out;
}

std::optional<QString> DesktopAccessibility::focusedElementRole(qint64 processId)
{
    if (processId <= 0)
        return std::nullopt;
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
    QDBusConnection bus = QDBusConnection::connectToBus(address->arguments().first().toString(), QStringLiteral("sorvel-a11y"));
    if (!bus.isConnected())
        return std::nullopt;

    // The application of that process among the registry's children.
    std::optional<AtspiReference> application;
    const QList<AtspiReference> applications =
        children(bus, { QStringLiteral("org.a11y.atspi.Registry"), QDBusObjectPath(rootPath) }, deadline);
    for (const AtspiReference& candidate : applications) {
        auto pid = call(bus, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"), deadline,
                        { candidate.service });
        if (pid && pid->arguments().first().toLongLong() == processId) {
            application = candidate;
            break;
        }
    }
    if (!application)
        return std::nullopt;

    // Breadth first through what is showing, to the element with the focused state.
    std::deque<AtspiReference> queue { *application };
    int visited = 0;
    while (!queue.empty() && visited < nodeBudget && !deadline.expired()) {
        const AtspiReference node = queue.front();
        queue.pop_front();
        ++visited;
        const quint64 bits = visited == 1 ? (1ull << showingState) : states(bus, node, deadline);
        if (bits & (1ull << focusedState)) {
            auto role = call(bus, node.service, node.path.path(), accessibleInterface, QStringLiteral("GetRoleName"), deadline);
            if (!role)
                return std::nullopt;
            return roleFromAtspi(role->arguments().first().toString());
        }
        if (visited > 1 && !(bits & (1ull << showingState)))
            continue;
        for (const AtspiReference& child : children(bus, node, deadline))
            queue.push_back(child);
    }
    return std::nullopt;
}

} // namespace platform
