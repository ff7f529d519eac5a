#include "app/SingleInstance.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using testsupport::spin;
using testsupport::waitFor;

// A socket path longer than a local socket address takes, whatever the checkout's depth.
QString longSocketPath(const QTemporaryDir& dir)
{
    return dir.filePath(QString(120, u'x'));
}

// A second start must hand over to the running copy instead of recording alongside it, and a
// socket left by a crashed copy must not keep the next start from running.
TEST(SingleInstanceTest, SecondStartHandsOverAndStaleSocketsAreTakenOver)
{
    QTemporaryDir dir(QString::fromLatin1(testsupport::socketFolderTemplate));
    const QString path = dir.filePath(QStringLiteral("instance"));

    QFile stale(path); // what a crashed copy leaves: a socket file nobody listens on
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    SingleInstance running(path);
    ASSERT_TRUE(running.claim());
    QSignalSpy reopened(&running, &SingleInstance::reopenRequested);

    // Anything but the request is ignored.
    QLocalSocket stranger;
    stranger.connectToServer(path);
    ASSERT_TRUE(stranger.waitForConnected(1000));
    stranger.write("quit\n");
    stranger.flush();
    spin(100);
    EXPECT_EQ(reopened.count(), 0);

    SingleInstance second(path);
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(waitFor([&] { return reopened.count() == 1; }, 3000));

    // The start that lost left the running copy's socket in place: a third one still reaches it.
    SingleInstance third(path);
    EXPECT_FALSE(third.claim());
    EXPECT_TRUE(waitFor([&] { return reopened.count() == 2; }, 3000));

    // A start with --show-panel asks for the panel, not for the settings.
    QSignalSpy panel(&running, &SingleInstance::showPanelRequested);
    SingleInstance fourth(path);
    EXPECT_FALSE(fourth.claim(SingleInstance::Request::showPanel));
    EXPECT_TRUE(waitFor([&] { return panel.count() == 1; }, 3000));
    spin(100);
    EXPECT_EQ(reopened.count(), 2);
}

// Each display has its own copy; the screen of a display is the same server. Paths too long for
// a socket address get a short stand-in of their own, the same for every start.
TEST(SingleInstanceTest, SocketIsPerDisplayAndAlwaysFitsAnAddress)
{
    const QString runtime = QStringLiteral("/run/user/1000");
    EXPECT_NE(SingleInstance::socketPathFor(runtime, QStringLiteral(":0")),
              SingleInstance::socketPathFor(runtime, QStringLiteral(":1")));
    EXPECT_EQ(SingleInstance::socketPathFor(runtime, QStringLiteral(":1")),
              SingleInstance::socketPathFor(runtime, QStringLiteral(":1.0")));
    EXPECT_NE(SingleInstance::socketPathFor(runtime, QStringLiteral(":1")),
              SingleInstance::socketPathFor(runtime, QStringLiteral("localhost:1")));
    EXPECT_FALSE(SingleInstance::socketPathFor(runtime, QStringLiteral("../x")).contains(QStringLiteral("/../")));

    const QString shortPath = SingleInstance::socketPathFor(runtime, QStringLiteral(":0"));
    EXPECT_EQ(SingleInstance::usableSocketPath(shortPath), shortPath);

    const QString deep = QStringLiteral("/home/someone/") + QString(100, u'd');
    const QString standIn = SingleInstance::usableSocketPath(SingleInstance::socketPathFor(deep, QStringLiteral(":0")));
    EXPECT_LE(QFile::encodeName(standIn).size(), 107);
    EXPECT_EQ(standIn, SingleInstance::usableSocketPath(SingleInstance::socketPathFor(deep, QStringLiteral(":0"))));
    EXPECT_NE(standIn, SingleInstance::usableSocketPath(SingleInstance::socketPathFor(deep, QStringLiteral(":1"))));
    EXPECT_EQ(QFileInfo(QFileInfo(standIn).path()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

// Copies started at the same moment, on a path too long for a socket address: in every round
// exactly one runs and every other one handed over to it. The winner is then killed, leaving its
// socket behind, and the next round must elect a new copy all the same.
TEST(SingleInstanceTest, ConcurrentStartsLeaveExactlyOneCopy)
{
    QTemporaryDir dir;
    const QString path = longSocketPath(dir);
    constexpr int starts = 6;
    for (int round = 0; round < 8; ++round) {
        std::vector<std::unique_ptr<QProcess>> copies;
        for (int i = 0; i < starts; ++i) {
            auto copy = std::make_unique<QProcess>();
            copy->start(QStringLiteral(SORVEL_INSTANCE_PROBE), { path });
            copies.push_back(std::move(copy));
        }
        const auto ended = [&] {
            return std::count_if(copies.begin(), copies.end(),
                                 [](const auto& copy) { return copy->state() == QProcess::NotRunning; });
        };
        ASSERT_TRUE(waitFor([&] { return ended() == starts - 1; }, 15000)) << "round " << round << ": " << ended() << " ended";
        spin(200);
        ASSERT_EQ(ended(), starts - 1) << "round " << round;
        QProcess* winner = nullptr;
        for (const auto& copy : copies) {
            if (copy->state() != QProcess::NotRunning)
                winner = copy.get();
            else
                EXPECT_EQ(copy->exitCode(), 3) << "round " << round;
        }
        ASSERT_NE(winner, nullptr);
        QByteArray output;
        EXPECT_TRUE(waitFor([&] {
            output += winner->readAllStandardOutput();
            return output.count("reopen\n") == starts - 1;
        }, 5000)) << "round " << round << ": " << output.toStdString();
        EXPECT_TRUE(output.startsWith("running\n")) << output.toStdString();
        ::kill(pid_t(winner->processId()), SIGKILL);
        winner->waitForFinished(3000);
    }
    const QString standIn = SingleInstance::usableSocketPath(path);
    QFile::remove(standIn);
    QFile::remove(standIn + QStringLiteral(".lock"));
}

} // namespace

namespace {

// Idle connections (a client that connects and never writes) and a process out of descriptors
// must not end the socket: the copy that runs, left four descriptors to spare, holds 300 idle
// connections open against it, and later starts still reach it, one after the other.
TEST(SingleInstanceTest, SocketOutlivesIdleClientsAndRunningOutOfDescriptors)
{
    QTemporaryDir dir(QString::fromLatin1(testsupport::socketFolderTemplate));
    const QString path = dir.filePath(QStringLiteral("instance"));
    QProcess running;
    running.start(QStringLiteral(SORVEL_INSTANCE_PROBE), { path, QStringLiteral("4") });
    ASSERT_TRUE(running.waitForStarted());
    QByteArray output;
    const auto said = [&](const QByteArray& line, int times) {
        return waitFor([&] {
                   output += running.readAllStandardOutput();
                   return output.count(line) >= times || running.state() != QProcess::Running;
               })
            && output.count(line) >= times;
    };
    ASSERT_TRUE(said("running\n", 1)) << output.toStdString();

    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 300; ++i) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(path);
        idle.push_back(std::move(socket));
    }
    for (int start = 1; start <= 3; ++start) {
        QProcess later;
        later.start(QStringLiteral(SORVEL_INSTANCE_PROBE), { path });
        ASSERT_TRUE(later.waitForFinished(20000));
        EXPECT_EQ(later.exitCode(), 3) << "start " << start;
        EXPECT_TRUE(said("reopen\n", start)) << "start " << start << ": " << output.toStdString();
    }
    EXPECT_EQ(running.state(), QProcess::Running);
    EXPECT_TRUE(QFileInfo(path).exists());
    running.kill();
    running.waitForFinished();
}

// A start that finds another copy holding the election but cannot reach it says so: the probe
// ends with its own status, and the program itself with a line on standard error and status 1
// instead of a silent success.
TEST(SingleInstanceTest, UnreachableRunningCopyIsAFailure)
{
    QTemporaryDir runtime(QString::fromLatin1(testsupport::socketFolderTemplate));
    const QString display = QStringLiteral(":sorvel-unreachable");
    const QString path = SingleInstance::socketPathFor(runtime.path(), display);
    // Holds the election and never listens, as a copy stuck before its socket would.
    const int lock = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC,
                            0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    QProcess probe;
    probe.start(QStringLiteral(SORVEL_INSTANCE_PROBE), { path });
    ASSERT_TRUE(probe.waitForFinished(20000));
    EXPECT_EQ(probe.exitCode(), 4);

    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(SORVEL_EXECUTABLE), { QStringLiteral("--show-panel") });
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("연결하지 못해"))) << errors.toStdString();
    ::close(lock);
}

struct FolderCase {
    const char* name;
    // Makes what stands at folder before the program looks; false when it cannot here.
    std::function<bool(const QString& folder)> make;
    bool usable;
};
void PrintTo(const FolderCase& c, std::ostream* out)
{
    *out << c.name;
}

bool makeFolder(const QString& folder, mode_t mode)
{
    const QByteArray name = QFile::encodeName(folder);
    return ::mkdir(name.constData(), mode) == 0 && ::chmod(name.constData(), mode) == 0;
}

class PrivateFolderTest : public ::testing::TestWithParam<FolderCase> { };

// The short folder for the socket is used only when it is the user's alone; one found in any
// other state is refused as it is, never made private first (another user may have put a
// socket of theirs in it while it was open).
TEST_P(PrivateFolderTest, OnlyTheUsersOwnFolderIsUsed)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("sorvel-test"));
    if (!GetParam().make(folder))
        GTEST_SKIP() << "cannot be made here (it needs root)";
    const unsigned modeBefore = testsupport::fileMode(folder);
    const std::optional<QString> used = SingleInstance::privateFolder(folder);
    EXPECT_EQ(used.has_value(), GetParam().usable);
    if (used) {
        EXPECT_EQ(testsupport::fileMode(folder), 0700u);
    } else {
        EXPECT_EQ(testsupport::fileMode(folder), modeBefore);
    }
}

const uid_t stranger = 54321;

INSTANTIATE_TEST_SUITE_P(
    Folders, PrivateFolderTest,
    ::testing::Values(FolderCase { "Missing", [](const QString&) { return true; }, true },
                      FolderCase { "Private",
                                   [](const QString& f) {
                                       return makeFolder(f, 0700) && testsupport::writeFile(f + "/instance-1", "x");
                                   },
                                   true },
                      FolderCase { "OpenToAll", [](const QString& f) { return makeFolder(f, 0777); }, false },
                      FolderCase { "OpenToTheGroup", [](const QString& f) { return makeFolder(f, 0750); }, false },
                      FolderCase { "AnotherUsers",
                                   [](const QString& f) {
                                       return makeFolder(f, 0700)
                                           && ::chown(QFile::encodeName(f).constData(), stranger, stranger) == 0;
                                   },
                                   false },
                      FolderCase { "HoldsAnotherUsersSocket",
                                   [](const QString& f) {
                                       if (!makeFolder(f, 0700))
                                           return false;
                                       const QByteArray socket = QFile::encodeName(f + QStringLiteral("/instance-1"));
                                       sockaddr_un address {};
                                       address.sun_family = AF_UNIX;
                                       std::memcpy(address.sun_path, socket.constData(), size_t(socket.size()));
                                       const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                                       const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address),
                                                                 sizeof address)
                                           == 0;
                                       ::close(fd);
                                       return bound && ::chown(socket.constData(), stranger, stranger) == 0;
                                   },
                                   false },
                      FolderCase {
                          "LinkToAPrivateFolder",
                          [](const QString& f) { return makeFolder(f + ".real", 0700) && QFile::link(f + ".real", f); },
                          false },
                      FolderCase { "File", [](const QString& f) { return testsupport::writeFile(f, "x"); }, false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
