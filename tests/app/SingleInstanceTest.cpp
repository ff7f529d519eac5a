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
#include <memory>
#include <vector>
#include <signal.h>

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
