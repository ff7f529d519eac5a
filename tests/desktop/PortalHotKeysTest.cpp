#include "platform/desktop/freedesktop/PortalHotKeys.h"
#include "PrivateBus.h"
#include "TestSupport.h"
#include "platform/Keys.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <gtest/gtest.h>

using platform::PortalHotKeys;
using platform::PortalShortcut;
using platform::PortalShortcuts;
using testsupport::FakeService;
using testsupport::PrivateBus;
using testsupport::spin;
using testsupport::waitFor;

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// A portal that answers each request with the object the naming rule gives it; its answers
// (Response signals) come when the test sends them.
class FakePortal {
public:
    explicit FakePortal(PrivateBus& bus)
        : fake(bus, PortalHotKeys::service, portalPath, [](const QDBusMessage& call) {
            // A property read carries no options map and expects a variant back, so it is handled
            // before the token lookup. The 2 is unsigned and wrapped in QDBusVariant to give the
            // reply that D-Bus type.
            if (call.member() == QLatin1String("Get"))
                return call.createReply(QVariant::fromValue(QDBusVariant(2u)));
            // The path is built from the caller's bus name and the token it chose, so the caller
            // can work out the same path itself. answer() later repeats this computation to signal
            // from that very object.
            const QString token = optionsOf(call).value(QStringLiteral("handle_token")).toString();
            return call.createReply(
                QVariant::fromValue(QDBusObjectPath(PortalHotKeys::requestPath(call.service(), token))));
        })
    {
    }

    static QVariantMap optionsOf(const QDBusMessage& call)
    {
        // The options are taken as the last argument whatever the method. Off the wire a map
        // arrives as an undecoded QDBusArgument and needs qdbus_cast; a call without arguments
        // reads index -1, which value() turns into an invalid QVariant and so an empty map.
        const QVariant last = call.arguments().value(call.arguments().size() - 1);
        return last.canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(last.value<QDBusArgument>()) : last.toMap();
    }
    // Waits for the count-th call of the method and answers it.
    bool answer(const QString& method, int count, uint response, const QVariantMap& results)
    {
        // Calls that came before this one count too, so a test may answer late. count starts at 1:
        // a count of 2 waits for two calls and then answers the one at index 1.
        if (!waitFor([&] { return fake.calls(method).size() >= count; }, 5000))
            return false;
        const QDBusMessage call = fake.calls(method).at(count - 1);
        const QString token = optionsOf(call).value(QStringLiteral("handle_token")).toString();
        fake.emitSignal(PortalHotKeys::requestPath(call.service(), token), requestInterface, QStringLiteral("Response"),
                        { response, results });
        return true;
    }
    // The handle is sent as a plain string here, although BindShortcuts and Activated carry the
    // session as an object path.
    static QVariantMap session(const QString& path) { return { { QStringLiteral("session_handle"), path } }; }
    static QVariantMap bound(const QString& trigger)
    {
        const PortalShortcuts shortcuts { { PortalHotKeys::shortcutId,
                                            { { QStringLiteral("description"), QStringLiteral("기록 창 열기") },
                                              { QStringLiteral("trigger_description"), trigger } } } };
        // Qt D-Bus can marshal this custom list type only once it has been registered with it.
        return { { QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts) } };
    }
    void activate(const QString& session, const QString& id)
    {
        // Presses come from the portal's main object, not from a request path, so the session
        // argument is what ties them to one client.
        fake.emitSignal(portalPath, shortcutsInterface, QStringLiteral("Activated"),
                        { QVariant::fromValue(QDBusObjectPath(session)), id, qulonglong(1), QVariantMap() });
    }

    FakeService fake;
};

class PortalHotKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // dead bus.
        ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
        keys.installHandler([this] { ++presses; });
        keys.setAdviceChangedHandler([this] { ++adviceChanges; });
    }
    bool registerShiftSuperV()
    {
        quint64 ref = 0;
        // A result of 0 means only that the request was accepted: it is returned before the portal
        // has reported a session or a binding.
        return keys.registerHotKey(platform::keys::ansiV, platform::keys::cmdKey | platform::keys::shiftKey, ref) == 0;
    }

    const QString sessionPath = portalPath + QStringLiteral("/session/test/s1");
    // Declaration order matters from here on: the portal and the client connect through bus, and
    // keys uses client. Destruction runs the other way, so keys goes first and the daemon last.
    PrivateBus bus;
    FakePortal portal { bus };
    QDBusConnection client { bus.connect(QStringLiteral("client")) };
    PortalHotKeys keys { client, QStringLiteral("fallback advice") };
    int presses { 0 };
    int adviceChanges { 0 };
};

} // namespace

// The road on KDE: a session, the preset bound with its trigger, what the desktop bound shown
// in the settings, and its presses delivered.
TEST_F(PortalHotKeysTest, BindsThePresetAndShowsWhatTheDesktopBound)
{
    EXPECT_TRUE(PortalHotKeys::isOffered(client));
    // Nothing is bound yet, so the text given to the constructor is what shows.
    EXPECT_EQ(keys.desktopShortcutAdvice(), QStringLiteral("fallback advice"));
    ASSERT_TRUE(registerShiftSuperV());
    ASSERT_TRUE(portal.answer(QStringLiteral("CreateSession"), 1, 0, FakePortal::session(sessionPath)));

    // The session answer crosses the bus asynchronously, so the call has to be awaited before
    // first() may be used on the list.
    ASSERT_TRUE(waitFor([&] { return portal.fake.calls(QStringLiteral("BindShortcuts")).size() == 1; }, 5000));
    const QDBusMessage bind = portal.fake.calls(QStringLiteral("BindShortcuts")).first();
    EXPECT_EQ(bind.arguments().value(0).value<QDBusObjectPath>().path(), sessionPath);
    const auto shortcuts = qdbus_cast<PortalShortcuts>(bind.arguments().value(1).value<QDBusArgument>());
    ASSERT_EQ(shortcuts.size(), 1);
    EXPECT_EQ(shortcuts.first().id, PortalHotKeys::shortcutId);
    EXPECT_EQ(shortcuts.first().properties.value(QStringLiteral("preferred_trigger")).toString(),
              QStringLiteral("SHIFT+LOGO+v"));

    // The desktop kept the trigger the user had given it before.
    ASSERT_TRUE(portal.answer(QStringLiteral("BindShortcuts"), 1, 0, FakePortal::bound(QStringLiteral("Meta+Alt+H"))));
    ASSERT_TRUE(waitFor([&] { return adviceChanges == 1; }, 5000));
    // Looks for the trigger inside the advice, which leaves the wording around it free to change.
    EXPECT_TRUE(keys.desktopShortcutAdvice().contains(QStringLiteral("Meta+Alt+H")))
        << keys.desktopShortcutAdvice().toStdString();

    portal.activate(sessionPath, PortalHotKeys::shortcutId);
    EXPECT_TRUE(waitFor([&] { return presses == 1; }, 5000));
}

// Guards against a press that is not the portal's, or not this program's shortcut, opening the
// panel: a signal from another connection, for another session or another shortcut, and any
// press after the hot key was taken back.
TEST_F(PortalHotKeysTest, OnlyThePortalsPressesOfOurShortcutCount)
{
    ASSERT_TRUE(registerShiftSuperV());
    ASSERT_TRUE(portal.answer(QStringLiteral("CreateSession"), 1, 0, FakePortal::session(sessionPath)));
    ASSERT_TRUE(
        portal.answer(QStringLiteral("BindShortcuts"), 1, 0, FakePortal::bound(QStringLiteral("Meta+Shift+V"))));
    // The binding must be complete before the checks below, or a count of 0 would prove nothing.
    ASSERT_TRUE(waitFor([&] { return adviceChanges == 1; }, 5000));

    QDBusConnection forger = bus.connect(QStringLiteral("forger"));
    // Path, interface, name and arguments match a genuine press; only the sending connection
    // differs.
    QDBusMessage forged = QDBusMessage::createSignal(portalPath, shortcutsInterface, QStringLiteral("Activated"));
    forged.setArguments(
        { QVariant::fromValue(QDBusObjectPath(sessionPath)), PortalHotKeys::shortcutId, qulonglong(1), QVariantMap() });
    forger.send(forged);
    // The next two come from the real portal, each with one wrong part: first the session, then
    // the shortcut id.
    portal.activate(portalPath + QStringLiteral("/session/other/s9"), PortalHotKeys::shortcutId);
    portal.activate(sessionPath, QStringLiteral("another-shortcut"));
    spin(300);
    EXPECT_EQ(presses, 0);

    keys.unregisterHotKey(1);
    // The same signal is counted as a press in the test above, so here only the unregistering can
    // keep the count at 0.
    portal.activate(sessionPath, PortalHotKeys::shortcutId);
    spin(300);
    EXPECT_EQ(presses, 0);
}

// Another preset gets a session of its own, and a late answer about the old one is dropped; a
// cancelled dialog leaves the desktop's own shortcut settings as the way.
TEST_F(PortalHotKeysTest, AnotherPresetStartsOverAndARefusalLeavesTheAdvice)
{
    ASSERT_TRUE(registerShiftSuperV());
    quint64 ref = 0;
    // The preset changes while the first CreateSession is still unanswered, which makes that
    // answer, sent below, the late one.
    ASSERT_EQ(keys.registerHotKey(platform::keys::ansiGrave, platform::keys::controlKey, ref), 0);
    const QString second = portalPath + QStringLiteral("/session/test/s2");
    ASSERT_TRUE(portal.answer(QStringLiteral("CreateSession"), 1, 0, FakePortal::session(sessionPath)));
    ASSERT_TRUE(portal.answer(QStringLiteral("CreateSession"), 2, 0, FakePortal::session(second)));
    ASSERT_TRUE(waitFor([&] { return portal.fake.calls(QStringLiteral("BindShortcuts")).size() == 1; }, 5000));
    // Leaves time for a second BindShortcuts, for the dropped session, to turn up before the list
    // is copied and counted.
    spin(200);
    const QList<QDBusMessage> binds = portal.fake.calls(QStringLiteral("BindShortcuts"));
    ASSERT_EQ(binds.size(), 1);
    EXPECT_EQ(binds.first().arguments().value(0).value<QDBusObjectPath>().path(), second);
    const auto shortcuts = qdbus_cast<PortalShortcuts>(binds.first().arguments().value(1).value<QDBusArgument>());
    ASSERT_EQ(shortcuts.size(), 1);
    EXPECT_EQ(shortcuts.first().properties.value(QStringLiteral("preferred_trigger")).toString(),
              QStringLiteral("CTRL+grave"));

    ASSERT_TRUE(portal.answer(QStringLiteral("BindShortcuts"), 1, 1, {})); // the user cancelled the desktop's dialog
    spin(300);
    // A refusal changes nothing the user sees, so the advice stays the fallback and the change
    // handler is not called.
    EXPECT_EQ(keys.desktopShortcutAdvice(), QStringLiteral("fallback advice"));
    EXPECT_EQ(adviceChanges, 0);
}

TEST(PortalHotKeysTriggers, PresetsBecomeShortcutTriggers)
{
    using namespace platform::keys;
    struct Case {
        int keyCode;
        quint32 modifiers;
        const char* trigger;
    };
    const Case cases[] = {
        { ansiV, cmdKey | shiftKey, "SHIFT+LOGO+v" },
        { ansiV, optionKey | cmdKey, "ALT+LOGO+v" },
        { ansiV, controlKey | cmdKey, "CTRL+LOGO+v" },
        { ansiGrave, controlKey, "CTRL+grave" },
    };
    // A missing trigger is compared as an empty string, so it fails that one case and the loop
    // goes on.
    for (const Case& c : cases)
        EXPECT_EQ(PortalHotKeys::preferredTrigger(c.keyCode, c.modifiers).value_or(QString()),
                  QString::fromLatin1(c.trigger));
    // A key code with no known key yields no trigger, even with a valid modifier. In the path
    // below, ":1.42" becomes "1_42": the colon is dropped and the dot replaced, since D-Bus object
    // paths allow neither.
    EXPECT_FALSE(PortalHotKeys::preferredTrigger(-1, cmdKey));
    EXPECT_EQ(PortalHotKeys::requestPath(QStringLiteral(":1.42"), QStringLiteral("t1")),
              QStringLiteral("/org/freedesktop/portal/desktop/request/1_42/t1"));
}

TEST(PortalHotKeysOffer, NoPortalOnTheBusIsNoOffer)
{
    PrivateBus bus;
    // Without this check a daemon that failed to start would also give "not offered", and the test
    // would pass for the wrong reason.
    ASSERT_TRUE(bus.isRunning());
    EXPECT_FALSE(PortalHotKeys::isOffered(bus.connect(QStringLiteral("lonely"))));
}
