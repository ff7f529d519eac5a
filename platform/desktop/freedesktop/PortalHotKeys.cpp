/*
 * Gets one global shortcut from the desktop portal over D-Bus and calls a handler when it is
 * pressed. registerHotKey stores the trigger and starts a session; the answer to CreateSession
 * leads to bind, and the answer to BindShortcuts leads to setBound, which tells the settings that
 * the advice changed. Both calls go through request, which pairs a call with a PortalRequest
 * waiting for its Response signal. A generation number ties each answer to the session it was
 * asked for, so answers to a replaced session are dropped. Presses come in through activated,
 * which checks session, id and registration before calling the handler.
 */
#include "PortalHotKeys.h"

#include "brand/Brand.h"
#include "platform/Keys.h"
#include "platform/desktop/KeyMap.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>

#include <xkbcommon/xkbcommon.h>

namespace platform {

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");
constexpr uint responseSuccess = 0;

// The answer to one portal request, which comes as a Response signal on the request's own
// object. Lives until the answer came or the call failed.
class PortalRequest final : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(uint response, const QVariantMap& results)>;
    // The parent owns the request, so an answer still outstanding when PortalHotKeys goes is
    // dropped with it, and its callback cannot reach a destroyed object.
    PortalRequest(Done done, QObject* parent)
        : QObject(parent)
        , m_done(std::move(done))
    {
    }

    void fail()
    {
        // Any code other than success or cancellation: "ended in another way".
        response(2, {});
    }

public slots:
    void response(uint code, const QVariantMap& results)
    {
        // The callback is moved out and the member cleared before it runs, so a second Response,
        // or a fail() after an answer, finds nothing to call. Deletion is deferred because this
        // runs inside a signal delivered to this very object.
        Done done = std::move(m_done);
        m_done = nullptr;
        deleteLater();
        if (done)
            done(code, results);
    }

private:
    Done m_done;
};

// Reads a handle sent either as a D-Bus object path or as a plain string; a missing value gives an
// empty string, which startSession treats as failure.
QString objectPathText(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

// The order of the fields and the begin and end of the structure make up the wire signature
// (sa{sv}). The reading operator below must mirror it exactly.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

void PortalHotKeys::registerTypes()
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcuts>();
}

PortalHotKeys::PortalHotKeys(QDBusConnection bus, QString fallbackAdvice, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_fallbackAdvice(std::move(fallbackAdvice))
{
    // Must come before the first binding: Qt cannot marshal the shortcut list until its types are
    // registered.
    registerTypes();
    // Given with the service's name, Qt passes on only what its owner sends.
    m_bus.connect(service, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                  SLOT(activated(QDBusMessage)));
}

PortalHotKeys::~PortalHotKeys()
{
    // The session is closed so that the portal does not keep it; NoBlock sends the message without
    // waiting for a reply, so shutdown does not hang on a slow portal.
    if (!m_session.isEmpty())
        m_bus.call(QDBusMessage::createMethodCall(service, m_session, sessionInterface, QStringLiteral("Close")),
                   QDBus::NoBlock);
}

bool PortalHotKeys::isOffered(QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({ shortcutsInterface, QStringLiteral("version") });
    // The portal starts on the first call to it; a second is plenty.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    // An error reply, such as an unknown interface or a timeout, means not offered. The version
    // number itself is not looked at.
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Modifiers come in the fixed order CTRL, ALT, SHIFT, LOGO: Command and Shift with a key whose
// symbol is named v give "SHIFT+LOGO+v". The fixed order also lets registerHotKey compare triggers
// as text.
std::optional<QString> PortalHotKeys::preferredTrigger(int keyCode, quint32 modifiers)
{
    const std::optional<KeyMapping> key = keyMappingForCode(keyCode);
    if (!key)
        return std::nullopt;
    char name[64];
    // xkbcommon returns the length of the name, or a negative number for an invalid symbol.
    if (xkb_keysym_get_name(key->keysym, name, sizeof name) <= 0)
        return std::nullopt;
    QStringList parts;
    if (modifiers & keys::controlKey)
        parts << QStringLiteral("CTRL");
    if (modifiers & keys::optionKey)
        parts << QStringLiteral("ALT");
    if (modifiers & keys::shiftKey)
        parts << QStringLiteral("SHIFT");
    if (modifiers & keys::cmdKey)
        parts << QStringLiteral("LOGO");
    parts << QString::fromLatin1(name);
    return parts.join(u'+');
}

// For the connection :1.42 and the token sorvel1 the path is
// /org/freedesktop/portal/desktop/request/1_42/sorvel1. It has to match the portal's own rule
// letter for letter, or request would listen on the wrong object.
QString PortalHotKeys::requestPath(const QString& uniqueName, const QString& token)
{
    QString sender = uniqueName;
    if (sender.startsWith(u':'))
        sender.remove(0, 1);
    sender.replace(u'.', u'_');
    return portalPath + QStringLiteral("/request/") + sender + u'/' + token;
}

// Two kinds of nothing are kept apart: no value when the id is not among the results, and an empty
// string when it is there without a trigger description. desktopShortcutAdvice words them
// differently.
std::optional<QString> PortalHotKeys::boundTrigger(const QVariantMap& results, const QString& id)
{
    const QVariant value = results.value(QStringLiteral("shortcuts"));
    PortalShortcuts shortcuts;
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        // The reading operator expects exactly this shape, so anything else is turned away before
        // extraction begins.
        if (argument.currentSignature() != QLatin1String("a(sa{sv})"))
            return std::nullopt;
        argument >> shortcuts;
    } else if (value.canConvert<PortalShortcuts>()) {
        shortcuts = value.value<PortalShortcuts>();
    }
    for (const PortalShortcut& shortcut : std::as_const(shortcuts))
        if (shortcut.id == id)
            return shortcut.properties.value(QStringLiteral("trigger_description")).toString();
    return std::nullopt;
}

void PortalHotKeys::installHandler(std::function<void()> onPressed)
{
    m_handler = std::move(onPressed);
}

// Zero means that the request was taken, not that the desktop bound the key; that shows later in
// the advice. A key without a trigger gives 1 and leaves an earlier registration as it was. There
// is one shortcut, so ref is the constant 1.
int PortalHotKeys::registerHotKey(int keyCode, quint32 modifiers, quint64& ref)
{
    const std::optional<QString> trigger = preferredTrigger(keyCode, modifiers);
    if (!trigger)
        return 1;
    m_registered = true;
    ref = 1;
    // Registering the same trigger again, as after unregisterHotKey, keeps the session and just
    // lets presses through again.
    if (trigger == m_trigger)
        return 0;
    m_trigger = trigger;
    // A session binds its shortcuts once: another trigger needs a session of its own.
    startSession();
    return 0;
}

void PortalHotKeys::unregisterHotKey(quint64)
{
    // The portal has no way to take one shortcut back; its presses are ignored until the next
    // registration.
    m_registered = false;
}

// Three states: nothing bound gives the fallback advice, bound without a key asks the user to
// assign one in the system settings, and bound with a key shows the desktop's own description of
// it.
QString PortalHotKeys::desktopShortcutAdvice()
{
    if (!m_boundTrigger)
        return m_fallbackAdvice;
    if (m_boundTrigger->isEmpty())
        return QStringLiteral(
                   "데스크톱에 기록 창 단축키가 등록되었지만 아직 키가 없습니다. 시스템 설정 → 바로 가기에서 ")
            + QString::fromUtf8(brand::displayName) + QStringLiteral("의 키를 지정하세요.");
    return QStringLiteral("데스크톱에 등록된 기록 창 단축키: ") + *m_boundTrigger
        + QStringLiteral(" (시스템 설정 → 바로 가기에서 바꿀 수 있습니다)");
}

void PortalHotKeys::setAdviceChangedHandler(std::function<void()> handler)
{
    m_adviceChanged = std::move(handler);
}

// Tokens count up and are not reused by this object, so two requests do not share a path. The
// first session takes sorvel1 and sorvel2, its binding sorvel3.
QString PortalHotKeys::nextToken()
{
    return QStringLiteral("sorvel%1").arg(++m_tokens);
}

// The token must be the same one that the arguments carry as handle_token, since the path listened
// on is derived from it. done runs at most once, for an answer or for a failed call.
void PortalHotKeys::request(const QString& method, const QList<QVariant>& arguments, const QString& token,
                            std::function<void(uint response, const QVariantMap& results)> done)
{
    // The portal names the request's object after the caller and the token; listening there
    // before the call, no answer can come before the listener.
    const QString expected = requestPath(m_bus.baseService(), token);
    auto* answer = new PortalRequest(std::move(done), this);
    m_bus.connect(service, expected, requestInterface, QStringLiteral("Response"), answer,
                  SLOT(response(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(service, portalPath, shortcutsInterface, method);
    call.setArguments(arguments);
    // The watcher is a child of answer, and answer is the context of the connection: if the
    // Response arrives first and answer is deleted, the watcher goes too and the lambda is not
    // called on a dead object.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), answer);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, answer, [this, answer, watcher, expected, method] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            qWarning("hot key portal: %s failed: %s", qPrintable(method), qPrintable(reply.error().message()));
            // A failed call brings no Response signal. Ending it here runs the callback with a
            // failure code and frees the request.
            answer->fail();
            return;
        }
        // Portals older than the naming rule answer with another object.
        const QString path = reply.value().path();
        if (path != expected)
            m_bus.connect(service, path, requestInterface, QStringLiteral("Response"), answer,
                          SLOT(response(uint, QVariantMap)));
    });
}

void PortalHotKeys::startSession()
{
    if (!m_session.isEmpty())
        m_bus.call(QDBusMessage::createMethodCall(service, m_session, sessionInterface, QStringLiteral("Close")),
                   QDBus::NoBlock);
    // While this is empty, activated ignores presses; it stays so until the new session is
    // confirmed.
    m_session.clear();
    // With two quick changes of trigger the first answer carries generation 1 while the member is
    // already 2, so the first callback returns without touching the newer session.
    const quint64 generation = ++m_generation;
    const QString token = nextToken();
    const QVariantMap options { { QStringLiteral("handle_token"), token },
                                { QStringLiteral("session_handle_token"), nextToken() } };
    request(QStringLiteral("CreateSession"), { options }, token,
            [this, generation](uint response, const QVariantMap& results) {
                if (generation != m_generation)
                    return;
                const QString session = objectPathText(results.value(QStringLiteral("session_handle")));
                if (response != responseSuccess || session.isEmpty()) {
                    qWarning("hot key portal: no shortcuts session (answer %u)", response);
                    setBound(std::nullopt);
                    return;
                }
                // Stored before bind, which passes it to the portal as the session's path.
                m_session = session;
                bind(generation);
            });
}

void PortalHotKeys::bind(quint64 generation)
{
    if (!m_trigger)
        return;
    const QString token = nextToken();
    // The description is what the desktop can show the user; the preferred trigger is a wish. The
    // empty string among the arguments below is the parent window: there is none to attach a
    // dialog to.
    const PortalShortcuts shortcuts { { shortcutId,
                                        { { QStringLiteral("description"), QStringLiteral("기록 창 열기") },
                                          { QStringLiteral("preferred_trigger"), *m_trigger } } } };
    const QVariantMap options { { QStringLiteral("handle_token"), token } };
    request(QStringLiteral("BindShortcuts"),
            { QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts), QString(), options },
            token, [this, generation](uint response, const QVariantMap& results) {
                if (generation != m_generation)
                    return;
                if (response != responseSuccess) {
                    qWarning("hot key portal: the desktop bound no shortcut (answer %u)", response);
                    setBound(std::nullopt);
                    return;
                }
                // The portal can answer with success and still leave the shortcut out; the result
                // then has no value and the settings fall back to the general advice.
                const std::optional<QString> trigger = boundTrigger(results, shortcutId);
                qInfo("hot key portal: the desktop bound the shortcut to \"%s\"",
                      qPrintable(trigger.value_or(QString())));
                setBound(trigger);
            });
}

// The handler is called just when the value differs, and after it is stored, so that it can ask
// for the new advice straight away.
void PortalHotKeys::setBound(std::optional<QString> trigger)
{
    if (trigger == m_boundTrigger)
        return;
    m_boundTrigger = std::move(trigger);
    if (m_adviceChanged)
        m_adviceChanged();
}

void PortalHotKeys::activated(const QDBusMessage& message)
{
    // The message comes untyped, so its signature is checked before the first two arguments are
    // read as an object path and a string.
    if (!message.signature().startsWith(QLatin1String("os")))
        return;
    const QDBusObjectPath session = message.arguments().value(0).value<QDBusObjectPath>();
    const QString id = message.arguments().value(1).toString();
    if (!m_registered || m_session.isEmpty() || session.path() != m_session || id != shortcutId || !m_handler)
        return;
    // A copy is called, so the handler may install another one while it runs without destroying
    // itself.
    const auto handler = m_handler;
    handler();
}

} // namespace platform

#include "PortalHotKeys.moc"
