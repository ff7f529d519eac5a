/*
 * Checks on an in-memory platform how a renamed program deals with its old copy: quitOldApp() asks
 * running old copies to quit, and finish() renews the login item and offers to trash the old
 * bundle. A test first sets up running applications, installed bundles, defaults and dialog
 * answers, then makes the call and reads back what the platform recorded. Two stored flags steer
 * finish(): it does nothing until didFirstLaunch is set, and it sets didRebrandToSorvel, after
 * which further calls do nothing.
 */
#include "app/Rebrand.h"

#include "brand/AppInfo.h"
#include "platform/memory/MemoryPlatform.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString ownIdentifier = QStringLiteral("com.tavrilo.app");
const QString oldBundle = QStringLiteral("/Applications/Tavrilo.app");

class RebrandTest : public ::testing::Test {
protected:
    // The path is optional because a running process may have none to report; the identifier
    // defaults to the program's own, so a case names one only to differ.
    platform::RunningApplication running(qint64 pid, const std::optional<QString>& path,
                                         const QString& identifier = ownIdentifier)
    {
        platform::RunningApplication application;
        application.processId = pid;
        application.bundleIdentifier = identifier;
        application.bundlePath = path;
        return application;
    }
    void firstLaunchDone() { platform.defaults().setBoolean(QStringLiteral("didFirstLaunch"), true); }

    // Declared before platform, whose initializer reads root.path(): members are initialized in
    // declaration order.
    QTemporaryDir root;
    platform::MemoryPlatform platform { root.path() };
};

// Only a copy of the old program may be asked to quit: never this process, never a copy
// installed under another name, never a program with another identifier.
TEST_F(RebrandTest, QuitOldAppAsksOnlyOldCopies)
{
    platform::MemoryWorkspace& workspace = platform.workspace();
    // Each entry but 11 and 15 fails one condition: 13 has no path to judge by, and 14 has the old
    // bundle name but a foreign identifier. The trailing slash of 15 must not hide the old name.
    workspace.running = {
        running(workspace.ownPid, QStringLiteral("/opt/Tavrilo.app")),
        running(11, QStringLiteral("/opt/old/Tavrilo.app")),
        running(12, QStringLiteral("/usr/bin/sorvel")),
        running(13, std::nullopt),
        running(14, QStringLiteral("/x/Tavrilo.app"), QStringLiteral("org.other")),
        running(15, QStringLiteral("/Applications/Tavrilo.app/")),
    };
    Rebrand::quitOldApp(platform, 200);
    QList<qint64> asked;
    for (const platform::RunningApplication& application : workspace.terminateRequests)
        asked.append(application.processId);
    EXPECT_EQ(asked, (QList<qint64> { 11, 15 }));
}

// A copy that will not quit must not hold the start-up for longer than the wait.
TEST_F(RebrandTest, QuitOldAppGivesUpAfterTheWait)
{
    // The application stays in the running list after the request, so only the wait of 300 can end
    // the call; the request is still sent just once.
    platform.workspace().quitsWhenAsked = false;
    platform.workspace().running = { running(11, oldBundle) };
    Rebrand::quitOldApp(platform, 300);
    EXPECT_EQ(platform.workspace().terminateRequests.size(), 1);
    EXPECT_FALSE(platform.workspace().isTerminated(platform.workspace().running.first()));
}

TEST_F(RebrandTest, NothingWhenThisProgramStillHasTheOldName)
{
    // Everything else here would call for action: an old copy runs, its bundle is installed and
    // the first launch is done. Only the program's own path holds both functions back, and the
    // flag stays unset so the work is still open after a real rename.
    platform.workspace().ownPath = QStringLiteral("/Applications/Tavrilo.app");
    platform.workspace().running = { running(11, oldBundle) };
    platform.workspace().install(oldBundle, ownIdentifier, QStringLiteral("Tavrilo"));
    firstLaunchDone();
    Rebrand::quitOldApp(platform, 200);
    Rebrand::finish(platform);
    EXPECT_TRUE(platform.workspace().terminateRequests.isEmpty());
    EXPECT_TRUE(platform.dialogs().alerts.isEmpty());
    EXPECT_TRUE(platform.log().texts().isEmpty());
    EXPECT_FALSE(platform.defaults().contains(QStringLiteral("didRebrandToSorvel")));
}

// Without the old program the first launch only renews a login item that is (or should be)
// there; a second launch does nothing at all.
TEST_F(RebrandTest, FinishRenewsTheLoginItemOnce)
{
    using Status = platform::LoginItemStatus;
    const struct {
        Status status;
        int registrations;
    } cases[] = { { Status::notRegistered, 0 }, { Status::enabled, 1 }, { Status::requiresApproval, 0 }, { Status::notFound, 1 } };
    for (const auto& c : cases) {
        // The flag that finish() stores would silence the next row, so each row gets its own
        // platform.
        platform::MemoryPlatform fresh(root.path());
        fresh.defaults().setBoolean(QStringLiteral("didFirstLaunch"), true);
        fresh.loginItem().current = c.status;
        Rebrand::finish(fresh);
        EXPECT_EQ(fresh.log().texts(), QStringList { QStringLiteral("rebrand: login item status=%1").arg(int(c.status)) });
        EXPECT_EQ(fresh.loginItem().registrations, c.registrations);
        EXPECT_TRUE(fresh.dialogs().alerts.isEmpty());
        EXPECT_EQ(fresh.defaults().boolean(QStringLiteral("didRebrandToSorvel")), true);

        Rebrand::finish(fresh);
        EXPECT_EQ(fresh.log().texts().size(), 1);
        EXPECT_EQ(fresh.loginItem().registrations, c.registrations);
    }

    Rebrand::finish(platform); // before the first launch has finished: nothing
    EXPECT_TRUE(platform.log().texts().isEmpty());
}

TEST_F(RebrandTest, OfferToTrashTheOldProgram)
{
    const QString message = QStringLiteral("Tavrilo가 ") + AppInfo::name() + QStringLiteral("으로 바뀌었습니다");
    const QString informative = QStringLiteral("기록과 설정은 그대로 이어집니다.\n"
                                               "이전 Tavrilo 앱은 이제 필요 없습니다. 휴지통으로 옮기시겠습니까?");
    const struct {
        QString identifier;
        int answer;
        std::optional<QString> trashError;
        bool asked;
        QStringList trashed;
        QStringList log;
    } cases[] = {
        { ownIdentifier, platform::alertFirstButton, std::nullopt, true, { oldBundle }, {} },
        { ownIdentifier, platform::alertFirstButton + 1, std::nullopt, true, {}, {} },
        { ownIdentifier, platform::alertFirstButton, QStringLiteral("read-only"), true, {}, { "rebrand: read-only" } },
        { QStringLiteral("org.someone.else"), platform::alertFirstButton, std::nullopt, false, {}, {} },
    };
    for (const auto& c : cases) {
        platform::MemoryPlatform fresh(root.path());
        fresh.defaults().setBoolean(QStringLiteral("didFirstLaunch"), true);
        fresh.workspace().install(oldBundle, c.identifier, QStringLiteral("Tavrilo"));
        // A set error makes the move to the trash fail: the third row then expects nothing trashed
        // and the error text in the log.
        fresh.workspace().trashError = c.trashError;
        fresh.dialogs().answers = { c.answer };
        Rebrand::finish(fresh);

        // Stops the test on a wrong count, since first() below needs a non-empty list.
        ASSERT_EQ(fresh.dialogs().alerts.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(fresh.dialogs().alerts.first(),
                      (platform::Alert { message, informative, { QStringLiteral("휴지통으로 옮기기"), QStringLiteral("그대로 두기") } }));
            EXPECT_EQ(fresh.workspace().selfActivations, 1);
        }
        EXPECT_EQ(fresh.workspace().trashed, c.trashed);
        // mid(1) drops the login item status line, which finish() logs before any trash error.
        EXPECT_EQ(fresh.log().texts().mid(1), c.log);

        // This holds for a refusal and for a failed move too: neither is tried again.
        Rebrand::finish(fresh); // answered once, never asked again
        EXPECT_EQ(fresh.dialogs().alerts.size(), c.asked ? 1 : 0);
    }
}

} // namespace
