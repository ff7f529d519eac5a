#include "app/SingleInstance.h"

#include "TestSupport.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A second start must hand over to the running copy instead of recording alongside it, and a
// socket left by a crashed copy must not keep the next start from running.
TEST(SingleInstanceTest, SecondStartHandsOverAndStaleSocketsAreTakenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("instance"));

    SingleInstance nobody(path);
    EXPECT_FALSE(nobody.handOverToRunningCopy());

    QFile stale(path); // what a crashed copy leaves: a socket file nobody listens on
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    SingleInstance running(path);
    ASSERT_TRUE(running.listen());
    QSignalSpy reopened(&running, &SingleInstance::reopenRequested);

    // Anything but the request is ignored.
    QLocalSocket stranger;
    stranger.connectToServer(path);
    ASSERT_TRUE(stranger.waitForConnected(1000));
    stranger.write("quit\n");
    stranger.flush();
    testsupport::spin(100);
    EXPECT_EQ(reopened.count(), 0);

    bool handedOver = false;
    SingleInstance second(path);
    // The running copy answers on its event loop, so the hand-over runs from a queued call.
    QMetaObject::invokeMethod(&second, [&] { handedOver = second.handOverToRunningCopy(); }, Qt::QueuedConnection);
    EXPECT_TRUE(testsupport::waitFor([&] { return reopened.count() == 1; }, 3000));
    EXPECT_TRUE(handedOver);
}

} // namespace
