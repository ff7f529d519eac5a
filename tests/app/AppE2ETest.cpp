// The whole program on a real X server: recording, the hot key, the paste, and a restart.
#include "E2ESupport.h"
#include "StoredHistory.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using testsupport::spin;
using testsupport::waitFor;

namespace {

using storedhistory::databasePath;
using storedhistory::dataDir;
using storedhistory::storedTexts;

class AppE2ETest : public ::testing::Test {
protected:
    // Starts sorvel and waits until start-up has gone through the hot key and the permission
    // watch (the watch logs its first line right after the hot key was registered), and then
    // built the panel, the last of it.
    void startSorvel()
    {
        sorvel = std::make_unique<e2e::Process>(QStringLiteral(SORVEL_EXECUTABLE), QStringList {}, QByteArray {},
                                                e2e::Process::Errors::merge);
        ASSERT_TRUE(sorvel->waitForOutput("start: accessibility trusted=true", 30000))
            << sorvel->output().toStdString();
        ASSERT_TRUE(sorvel->waitForOutput("start: panel ready", 30000)) << sorvel->output().toStdString();
    }
    void stopSorvel()
    {
        sorvel->stop();
        sorvel.reset();
    }
    // The panel opens on the hot key with the newest entry chosen; typing filters, Return pastes.
    void pasteThroughPanel(const QString& query)
    {
        ASSERT_TRUE(e2e::xdotool({ "key", "--clearmodifiers", "super+shift+v" }));
        ASSERT_TRUE(waitFor(e2e::panelHasKeyboard, 15000)) << "the panel did not get the keyboard";
        ASSERT_TRUE(e2e::xdotool({ "type", "--delay", "120", query }));
        spin(500);
        ASSERT_TRUE(e2e::xdotool({ "key", "Return" }));
    }

    std::unique_ptr<e2e::Process> sorvel;
};

// Guards the road of one copy and one paste through the real services, and the history's
// survival of a restart without a copy being recorded twice.
TEST_F(AppE2ETest, RecordsPastesAndSurvivesARestart)
{
    startSorvel();
    ASSERT_TRUE(QFileInfo::exists(databasePath()));

    auto first = e2e::xclipCopy(QStringLiteral("첫 번째 항목").toUtf8());
    ASSERT_TRUE(waitFor([] { return storedTexts() == QStringList { QStringLiteral("첫 번째 항목") }; }, 20000))
        << storedTexts().join(u'|').toStdString();
    auto second = e2e::xclipCopy(QByteArray("second entry"));
    ASSERT_TRUE(waitFor([] { return storedTexts().size() == 2; }, 20000));
    EXPECT_EQ(storedTexts(), (QStringList { "second entry", QStringLiteral("첫 번째 항목") }));

    e2e::TestWindow window;
    ASSERT_TRUE(window.isReady()) << "test window: running=" << window.process().isRunning()
                                  << " exit=" << window.process().exitCode() << " output=" << window.process().output().toStdString();
    pasteThroughPanel(QStringLiteral("첫"));
    ASSERT_TRUE(window.waitForText(QStringLiteral("첫 번째 항목"), 20000)) << window.text().toStdString();
    // The paste moved the entry to the top; its own clipboard write is no new entry.
    ASSERT_TRUE(waitFor([] { return storedTexts().value(0) == QStringLiteral("첫 번째 항목"); }, 20000));
    spin(1000);
    EXPECT_EQ(storedTexts(), (QStringList { QStringLiteral("첫 번째 항목"), "second entry" }));

    // Something already recorded is on the clipboard while the program is away.
    auto again = e2e::xclipCopy(QByteArray("second entry"));
    EXPECT_TRUE(waitFor(
        [] {
            return storedTexts() == QStringList { "second entry", QStringLiteral("첫 번째 항목") };
        },
        20000))
        << storedTexts().join(u'|').toStdString();
    stopSorvel();

    startSorvel();
    spin(1500);
    EXPECT_EQ(storedTexts(), (QStringList { "second entry", QStringLiteral("첫 번째 항목") }));

    // The restarted program knows the old entries: the panel finds and pastes one of them.
    ASSERT_TRUE(window.activate());
    pasteThroughPanel(QStringLiteral("second"));
    ASSERT_TRUE(window.waitForText(QStringLiteral("첫 번째 항목second entry"), 20000)) << window.text().toStdString();
    spin(800);
    EXPECT_EQ(storedTexts().size(), 2);
    stopSorvel();
}

} // namespace

namespace {

// Guards the copy made a moment before the hot key: it must already be the panel's first row, so
// Return pastes it and not the entry before it. The keys follow the copy by less than one timer
// interval, so only the capture on the clipboard's change notice can have recorded it.
TEST_F(AppE2ETest, CopyJustBeforeTheHotKeyIsInThePanel)
{
    startSorvel();
    auto older = e2e::xclipCopy(QByteArray("the entry before"));
    ASSERT_TRUE(waitFor([] { return storedTexts().value(0) == QStringLiteral("the entry before"); }, 20000));

    e2e::TestWindow window;
    ASSERT_TRUE(window.isReady());
    auto latest = e2e::xclipCopy(QStringLiteral("방금 복사한 것").toUtf8());
    ASSERT_TRUE(e2e::xdotool({ "key", "--clearmodifiers", "super+shift+v" }));
    ASSERT_TRUE(waitFor(e2e::panelHasKeyboard, 15000)) << "the panel did not get the keyboard";
    ASSERT_TRUE(e2e::xdotool({ "key", "Return" }));
    ASSERT_TRUE(window.waitForText(QStringLiteral("방금 복사한 것"), 20000)) << window.text().toStdString();
    stopSorvel();
}

// Guards the panel opened without a global key, as a desktop's own shortcut settings do: by a
// second start with --show-panel and by the running copy's bus method, each opening the panel
// with the keyboard so that a typed query and Return paste; the second call closes it.
TEST_F(AppE2ETest, ShowPanelCommandAndBusMethodTogglePanel)
{
    startSorvel();
    auto copied = e2e::xclipCopy(QStringLiteral("명령으로 연 창").toUtf8());
    ASSERT_TRUE(waitFor([] { return storedTexts().value(0) == QStringLiteral("명령으로 연 창"); }, 5000));
    e2e::TestWindow window;
    ASSERT_TRUE(window.isReady());

    const auto showPanel = [] {
        e2e::Process command(QStringLiteral(SORVEL_EXECUTABLE), { QStringLiteral("--show-panel") }, QByteArray {},
                             e2e::Process::Errors::merge);
        EXPECT_TRUE(command.finish(15000)) << command.output().toStdString();
        EXPECT_EQ(command.exitCode(), 0) << command.output().toStdString();
    };

    showPanel();
    spin(700);
    ASSERT_TRUE(e2e::xdotool({ "type", "--delay", "120", QStringLiteral("명령") }));
    spin(500);
    ASSERT_TRUE(e2e::xdotool({ "key", "Return" }));
    ASSERT_TRUE(window.waitForText(QStringLiteral("명령으로 연 창"))) << window.text().toStdString();

    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("com.tavrilo.app"), QStringLiteral("/com/tavrilo/app"),
                                                       QStringLiteral("com.tavrilo.app"), QStringLiteral("ShowPanel"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    spin(700);
    ASSERT_TRUE(e2e::xdotool({ "key", "Return" }));
    ASSERT_TRUE(window.waitForText(QStringLiteral("명령으로 연 창명령으로 연 창"))) << window.text().toStdString();

    // Open, then closed by the second call: a typed key then goes to the window, not to the panel.
    showPanel();
    spin(700);
    showPanel();
    spin(700);
    ASSERT_TRUE(window.activate());
    ASSERT_TRUE(e2e::xdotool({ "type", "z" }));
    EXPECT_TRUE(window.waitForText(QStringLiteral("명령으로 연 창명령으로 연 창z"))) << window.text().toStdString();
    stopSorvel();
}

} // namespace

namespace {

// Started three times at once, the program runs once: the two later starts hand over and end,
// and the one that runs records a copy once.
TEST(AppInstanceE2ETest, StartsAtTheSameMomentLeaveOneCopy)
{
    std::vector<std::unique_ptr<e2e::Process>> starts;
    for (int i = 0; i < 3; ++i)
        starts.push_back(std::make_unique<e2e::Process>(QStringLiteral(SORVEL_EXECUTABLE), QStringList {}, QByteArray {},
                                                        e2e::Process::Errors::merge));
    const auto running = [&] {
        return std::count_if(starts.begin(), starts.end(), [](const auto& start) { return start->isRunning(); });
    };
    ASSERT_TRUE(waitFor([&] { return running() == 1; }, 20000)) << running() << " copies run";
    e2e::Process* copy = nullptr;
    for (const auto& start : starts)
        if (start->isRunning())
            copy = start.get();
        else
            EXPECT_EQ(start->exitCode(), 0);
    ASSERT_TRUE(copy->waitForOutput("start: accessibility trusted=true", 30000)) << copy->output().toStdString();
    ASSERT_TRUE(copy->waitForOutput("start: panel ready", 30000)) << copy->output().toStdString();
    EXPECT_EQ(running(), 1);

    auto copied = e2e::xclipCopy(QByteArray("copied once"));
    ASSERT_TRUE(waitFor([] { return storedTexts().contains(QStringLiteral("copied once")); }, 20000));
    spin(800);
    EXPECT_EQ(storedTexts().count(QStringLiteral("copied once")), 1);
    copy->stop();
}

} // namespace

namespace {

struct QuitSignal {
    const char* name;
    int number;
};

class AppSignalE2ETest : public ::testing::TestWithParam<QuitSignal> { };

// The signals a session's end, a service manager or Ctrl+C send end the program as its quit
// command does: a normal exit, the database closed with no journal left, no partial image file,
// and what was copied just before is kept, the image included.
TEST_P(AppSignalE2ETest, EndsCleanly)
{
    e2e::Process sorvel(QStringLiteral(SORVEL_EXECUTABLE), QStringList {}, QByteArray {}, e2e::Process::Errors::merge);
    ASSERT_TRUE(sorvel.waitForOutput("start: accessibility trusted=true", 30000)) << sorvel.output().toStdString();
    // Start-up done: the signal is handled by a main loop that is free, as it is for the user.
    ASSERT_TRUE(sorvel.waitForOutput("start: panel ready", 30000)) << sorvel.output().toStdString();
    auto text = e2e::xclipCopy(QByteArray("kept through the signal"));
    ASSERT_TRUE(waitFor([] { return storedTexts().contains(QStringLiteral("kept through the signal")); }, 20000));

    QImage noise(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 251, (x * y) % 253, (x + y * 31) % 255));
    auto image = e2e::xclipCopy(testsupport::encoded(noise, "PNG"), QStringLiteral("image/png"));
    spin(150); // the capture is under way or done when the signal comes
    ASSERT_EQ(::kill(pid_t(sorvel.pid()), GetParam().number), 0);
    ASSERT_TRUE(sorvel.finish(30000));
    EXPECT_EQ(sorvel.exitCode(), 0) << sorvel.output().toStdString();

    EXPECT_FALSE(QFileInfo::exists(databasePath() + QStringLiteral("-journal")));
    const QStringList files = QDir(dataDir() + QStringLiteral("/images")).entryList(QDir::Files);
    EXPECT_TRUE(files.filter(QStringLiteral(".partial")).isEmpty()) << files.join(u' ').toStdString();
    EXPECT_TRUE(storedTexts().contains(QStringLiteral("kept through the signal")));
}

INSTANTIATE_TEST_SUITE_P(Signals, AppSignalE2ETest,
                         ::testing::Values(QuitSignal { "SIGTERM", SIGTERM }, QuitSignal { "SIGINT", SIGINT },
                                           QuitSignal { "SIGHUP", SIGHUP }),
                         [](const ::testing::TestParamInfo<QuitSignal>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The desktop's notification server, as far as the program uses it: it owns the name on the
// session bus and records the summaries of the notifications posted.
class NotificationServer final : public QDBusVirtualObject {
public:
    NotificationServer()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        registered = bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this)
            && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~NotificationServer() override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QLatin1String("Notify") && message.arguments().size() >= 5)
            summaries.append(message.arguments().at(3).toString());
        connection.send(message.createReply(QVariantList { QVariant::fromValue(uint(summaries.size())) }));
        return true;
    }

    bool registered { false };
    QStringList summaries;
};

// A data folder the program cannot write to: the history in it is still in the panel (an old
// entry is found and pasted), the desktop shows one notice in Korean, and a copy made meanwhile
// reaches the file once the folder can be written again.
TEST_F(AppE2ETest, ReadOnlyDataFolderShowsTheHistoryAndTellsTheUser)
{
    startSorvel();
    auto old = e2e::xclipCopy(QByteArray("from before the lock"));
    ASSERT_TRUE(waitFor([] { return storedTexts().contains(QStringLiteral("from before the lock")); }, 5000));
    stopSorvel();
    old.reset();

    NotificationServer server;
    ASSERT_TRUE(server.registered);
    testsupport::ReadOnlyFolder readOnly(dataDir());
    if (!readOnly.ok)
        GTEST_SKIP() << "the data folder cannot be made read-only here";
    startSorvel();
    EXPECT_TRUE(sorvel->output().contains("history could not be opened")) << sorvel->output().toStdString();
    ASSERT_TRUE(waitFor([&] { return server.summaries.contains(QStringLiteral("클립보드 기록을 저장할 수 없습니다")); }, 5000))
        << server.summaries.join(u'|').toStdString();

    e2e::TestWindow window;
    ASSERT_TRUE(window.isReady());
    auto meanwhile = e2e::xclipCopy(QByteArray("copied while locked"));
    spin(1000);
    ASSERT_TRUE(window.activate());
    pasteThroughPanel(QStringLiteral("before the lock"));
    ASSERT_TRUE(window.waitForText(QStringLiteral("from before the lock"))) << window.text().toStdString();
    EXPECT_FALSE(storedTexts().contains(QStringLiteral("copied while locked")));

    readOnly.undo();
    auto later = e2e::xclipCopy(QByteArray("copied once writable"));
    ASSERT_TRUE(waitFor([] { return storedTexts().contains(QStringLiteral("copied once writable")); }, 5000));
    EXPECT_TRUE(storedTexts().contains(QStringLiteral("copied while locked")));
    EXPECT_EQ(server.summaries.count(QStringLiteral("클립보드 기록을 저장할 수 없습니다")), 1);
    stopSorvel();
}

} // namespace

