#include "platform/desktop/freedesktop/DesktopNotifications.h"
#include "PrivateBus.h"
#include "TestSupport.h"

#include <QDBusMetaType>
#include <QMap>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <atomic>

using platform::DesktopNotifications;
using platform::Notification;
using testsupport::FakeService;
using testsupport::PrivateBus;
using testsupport::waitFor;

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

// A notification server that hands out ids from 1 and keeps an id it is asked to replace.
class NotificationServer {
public:
    explicit NotificationServer(PrivateBus& bus)
        : fake(bus, service, path, [this](const QDBusMessage& call) {
            if (call.member() != QLatin1String("Notify"))
                return call.createReply();
            uint replaces = call.arguments().value(1).toUInt();
            return call.createReply(QVariant::fromValue(replaces ? replaces : ++m_next));
        })
    {
    }

    QList<QDBusMessage> notifies() const { return fake.calls(QStringLiteral("Notify")); }

    FakeService fake;

private:
    std::atomic<uint> m_next { 0 };
};

class DesktopNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start"; }

    PrivateBus bus;
};

Notification lost(const QString& title = QStringLiteral("Sorvel 권한이 꺼졌습니다"))
{
    return { QStringLiteral("accessibility-lost"), title, QStringLiteral("본문"), true };
}

} // namespace

TEST_F(DesktopNotificationsTest, AuthorizationFollowsTheServerOnTheBus)
{
    DesktopNotifications notifications(QStringLiteral("소르벨"), bus.connect(QStringLiteral("client")));
    std::optional<bool> withoutServer;
    notifications.requestAuthorization([&](bool granted) { withoutServer = granted; });
    ASSERT_TRUE(waitFor([&] { return withoutServer.has_value(); }));
    EXPECT_FALSE(*withoutServer);

    NotificationServer server(bus);
    std::optional<bool> withServer;
    notifications.requestAuthorization([&](bool granted) { withServer = granted; });
    ASSERT_TRUE(waitFor([&] { return withServer.has_value(); }));
    EXPECT_TRUE(*withServer);
}

// Guards against a notification per post stacking up instead of replacing the one shown, also
// when the second post leaves before the server answered the first.
TEST_F(DesktopNotificationsTest, SameIdentifierReplacesOtherIdentifierDoesNot)
{
    NotificationServer server(bus);
    DesktopNotifications notifications(QStringLiteral("소르벨"), bus.connect(QStringLiteral("client")));

    notifications.add(lost(QStringLiteral("첫째")));
    notifications.add(lost(QStringLiteral("둘째"))); // before the first reply
    ASSERT_TRUE(waitFor([&] { return server.notifies().size() == 2; }));
    notifications.add(lost(QStringLiteral("셋째")));
    notifications.add({ QStringLiteral("other"), QStringLiteral("다른 알림"), QString(), false });
    ASSERT_TRUE(waitFor([&] { return server.notifies().size() == 4; }));

    // The third post may wait for the second's answer, so the server can see it after "other".
    QMap<QString, uint> replacesByTitle;
    for (const QDBusMessage& call : server.notifies())
        replacesByTitle.insert(call.arguments().value(3).toString(), call.arguments().value(1).toUInt());
    EXPECT_EQ(replacesByTitle,
              (QMap<QString, uint> { { QStringLiteral("첫째"), 0 }, { QStringLiteral("둘째"), 1 }, { QStringLiteral("셋째"), 1 },
                                     { QStringLiteral("다른 알림"), 0 } }));
    const QList<QDBusMessage> calls = server.notifies();
    EXPECT_EQ(calls[1].arguments().value(3).toString(), QStringLiteral("둘째"));

    // app name, icon, body, the default action that makes a click reach us, the sound hint
    const QList<QVariant> first = calls[0].arguments();
    ASSERT_EQ(first.size(), 8);
    EXPECT_EQ(first[0].toString(), QStringLiteral("소르벨"));
    EXPECT_FALSE(first[2].toString().isEmpty());
    EXPECT_EQ(first[4].toString(), QStringLiteral("본문"));
    EXPECT_TRUE(first[5].toStringList().contains(QStringLiteral("default")));
    for (const QDBusMessage& call : calls) {
        const QVariantMap hints = qdbus_cast<QVariantMap>(call.arguments().value(6));
        const bool quiet = call.arguments().value(3).toString() == QStringLiteral("다른 알림");
        EXPECT_EQ(hints.value(QStringLiteral("suppress-sound")).toBool(), quiet);
        EXPECT_EQ(hints.contains(QStringLiteral("sound-name")), !quiet);
    }
}

TEST_F(DesktopNotificationsTest, RemoveClosesTheShownNotificationAndNextPostIsNew)
{
    NotificationServer server(bus);
    DesktopNotifications notifications(QStringLiteral("소르벨"), bus.connect(QStringLiteral("client")));

    notifications.removeDelivered(QStringLiteral("accessibility-lost")); // nothing shown: no call
    notifications.add(lost());
    notifications.removeDelivered(QStringLiteral("accessibility-lost")); // while the post is on its way
    ASSERT_TRUE(waitFor([&] { return !server.fake.calls(QStringLiteral("CloseNotification")).isEmpty(); }));
    EXPECT_EQ(server.fake.calls(QStringLiteral("CloseNotification")).constFirst().arguments().value(0).toUInt(), 1u);

    notifications.add(lost());
    ASSERT_TRUE(waitFor([&] { return server.notifies().size() == 2; }));
    EXPECT_EQ(server.notifies().constLast().arguments().value(1).toUInt(), 0u);
    testsupport::spin(50);
    EXPECT_EQ(server.fake.calls(QStringLiteral("CloseNotification")).size(), 1);
}

// Guards against clicks on other programs' notifications, other actions, or a signal forged by
// a client that does not own the server's name reaching the handler.
TEST_F(DesktopNotificationsTest, OnlyADefaultClickOnOurNotificationFromTheServerReachesTheHandler)
{
    NotificationServer server(bus);
    DesktopNotifications notifications(QStringLiteral("소르벨"), bus.connect(QStringLiteral("client")));
    QStringList clicked;
    notifications.setClickHandler([&](const QString& identifier) { clicked.append(identifier); });
    notifications.add(lost());
    ASSERT_TRUE(waitFor([&] { return server.notifies().size() == 1; }));
    testsupport::spin(50); // the reply with the id

    const QString interface = QStringLiteral("org.freedesktop.Notifications");
    server.fake.emitSignal(interface, QStringLiteral("ActionInvoked"), { 99u, QStringLiteral("default") });
    server.fake.emitSignal(interface, QStringLiteral("ActionInvoked"), { 1u, QStringLiteral("reply") });
    QDBusConnection forger = bus.connect(QStringLiteral("forger"));
    QDBusMessage forged = QDBusMessage::createSignal(path, interface, QStringLiteral("ActionInvoked"));
    forged << 1u << QStringLiteral("default");
    forger.send(forged);
    testsupport::spin(100);
    EXPECT_TRUE(clicked.isEmpty());

    server.fake.emitSignal(interface, QStringLiteral("ActionInvoked"), { 1u, QStringLiteral("default") });
    ASSERT_TRUE(waitFor([&] { return !clicked.isEmpty(); }));
    EXPECT_EQ(clicked, QStringList { QStringLiteral("accessibility-lost") });
}

// Guards against replacing an id the server already closed: the server would keep it closed.
TEST_F(DesktopNotificationsTest, NotificationClosedByTheServerIsPostedAnew)
{
    NotificationServer server(bus);
    DesktopNotifications notifications(QStringLiteral("소르벨"), bus.connect(QStringLiteral("client")));
    notifications.add(lost());
    ASSERT_TRUE(waitFor([&] { return server.notifies().size() == 1; }));
    testsupport::spin(50);
    server.fake.emitSignal(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("NotificationClosed"), { 1u, 2u });
    testsupport::spin(100);
    notifications.add(lost());
    ASSERT_TRUE(waitFor([&] { return server.notifies().size() == 2; }));
    EXPECT_EQ(server.notifies().constLast().arguments().value(1).toUInt(), 0u);
}
