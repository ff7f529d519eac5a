#include "platform/desktop/freedesktop/DesktopLoginItem.h"
#include "OddFiles.h"
#include "TestSupport.h"
#include "XdgEnvironment.h"
#include "platform/desktop/freedesktop/DesktopEntries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::DesktopEntries;
using platform::DesktopLoginItem;
using platform::LoginItemStatus;

namespace {

class DesktopLoginItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        env.set("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
        env.set("LANG", "ko_KR.UTF-8");
        env.unset("LC_ALL");
        env.unset("LC_MESSAGES");
    }

    QString entry() const { return root.filePath(QStringLiteral("config/autostart/com.tavrilo.app.desktop")); }

    // An executable file at root/relative; its folder is created.
    QString program(const QString& relative) const
    {
        const QString path = root.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(testsupport::writeFile(path, "#!/bin/sh\nexit 0\n"));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // PATH holds root/bin alone.
    void pathIsBin()
    {
        QDir().mkpath(root.filePath(QStringLiteral("bin")));
        env.set("PATH", root.filePath(QStringLiteral("bin")).toUtf8());
    }
    QString writtenExec() const
    {
        const auto written = DesktopEntries::atPath(entry());
        return written ? written->exec : QString();
    }
    // The value of one key of the written entry as it stands in the file.
    QString writtenValue(const QByteArray& key) const
    {
        QFile file(entry());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith(key + '='))
                return QString::fromUtf8(line.mid(key.size() + 1));
        return {};
    }

    QTemporaryDir root;
    testsupport::ScopedEnvironment env;
};

} // namespace

TEST_F(DesktopLoginItemTest, RegisterUnregisterAndStatus)
{
    DesktopLoginItem item;
    EXPECT_EQ(item.entryPath(), entry());
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt); // nothing to remove is no error

    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    auto written = DesktopEntries::atPath(entry());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->name, QStringLiteral("소르벨"));
    EXPECT_EQ(written->type, QStringLiteral("Application"));
    EXPECT_EQ(written->exec, QCoreApplication::applicationFilePath());

    ASSERT_EQ(item.registerItem(), std::nullopt); // again: still one valid entry
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);

    ASSERT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
}

// Guards against reporting "on" for an entry the session manager will not start.
TEST_F(DesktopLoginItemTest, EntriesTheSessionSkipsAreNotRegistered)
{
    pathIsBin();
    program(QStringLiteral("bin/sorvel"));
    DesktopLoginItem item;
    const QList<std::pair<QByteArray, LoginItemStatus>> cases {
        { "[Desktop Entry]\nType=Application\nName=Sorvel\nExec=sorvel\n", LoginItemStatus::enabled },
        { "[Desktop Entry]\nType=Application\nName=Sorvel\nExec=sorvel\nHidden=true\n", LoginItemStatus::notRegistered },
        { "[Desktop Entry]\nType=Application\nExec=sorvel\nX-GNOME-Autostart-enabled=false\n", LoginItemStatus::notRegistered },
        { "[Desktop Entry]\nExec=sorvel\nX-GNOME-Autostart-enabled=true\nHidden=false\n", LoginItemStatus::enabled },
        { "not an entry at all", LoginItemStatus::notRegistered },
        // The entry is there but starts nothing: a removed build folder, an uninstalled program.
        { "[Desktop Entry]\nType=Application\nExec=/nowhere/build/app/sorvel\n", LoginItemStatus::notFound },
        { "[Desktop Entry]\nType=Application\nExec=sorvel-gone\n", LoginItemStatus::notFound },
        { "[Desktop Entry]\nType=Application\nExec=\n", LoginItemStatus::notFound },
    };
    for (const auto& [text, status] : cases) {
        SCOPED_TRACE(text.constData());
        ASSERT_TRUE(testsupport::writeFile(entry(), text));
        EXPECT_EQ(item.status(), status);
    }
}

// The installed copy registers by name, so the entry keeps working wherever the package puts
// it; a copy from a build folder registers the path it runs from.
TEST_F(DesktopLoginItemTest, InstalledCopyRegistersByNameOtherCopiesByPath)
{
    pathIsBin();
    const QString installed = program(QStringLiteral("bin/sorvel"));
    const QString linkedTarget = program(QStringLiteral("opt/sorvel/sorvel"));
    const QString build = program(QStringLiteral("clone/build/app/sorvel"));
    struct Case {
        const char* name;
        QString executable;
        QString linkOnPath; // when set, bin/sorvel becomes a link to it
        QString exec;
        bool installedCopy; // registers itself at its first launch
    };
    const QList<Case> cases {
        { "installed", installed, {}, QStringLiteral("sorvel"), true },
        { "installedThroughLink", linkedTarget, linkedTarget, QStringLiteral("sorvel"), true },
        { "buildFolder", build, {}, build, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(root.filePath(QStringLiteral("bin/sorvel")));
        if (c.linkOnPath.isEmpty()) {
            program(QStringLiteral("bin/sorvel"));
        } else {
            ASSERT_TRUE(QFile::link(c.linkOnPath, root.filePath(QStringLiteral("bin/sorvel"))));
        }
        DesktopLoginItem item(entry(), c.executable);
        EXPECT_EQ(item.isInstalledCopy(), c.installedCopy);
        ASSERT_EQ(item.registerItem(), std::nullopt);
        EXPECT_EQ(writtenExec(), c.exec);
        // The session manager skips the entry once this program is gone.
        EXPECT_EQ(writtenValue("TryExec"), c.exec);
        EXPECT_EQ(item.status(), LoginItemStatus::enabled);
        EXPECT_EQ(item.staleProgram(), std::nullopt); // what it just wrote needs no renewal
    }

    // The build copy with no sorvel on PATH at all.
    env.set("PATH", root.filePath(QStringLiteral("empty")).toUtf8());
    DesktopLoginItem alone(entry(), build);
    EXPECT_FALSE(alone.isInstalledCopy());
    ASSERT_EQ(alone.registerItem(), std::nullopt);
    EXPECT_EQ(writtenExec(), build);

    // TryExec is a plain string: a space stays, a backslash is escaped, nothing is quoted.
    const QString odd = program(QStringLiteral("a b/c\\d/sorvel"));
    DesktopLoginItem spaced(entry(), odd);
    ASSERT_EQ(spaced.registerItem(), std::nullopt);
    EXPECT_EQ(DesktopLoginItem::programOf(writtenExec()), odd);
    EXPECT_EQ(writtenValue("TryExec"), QString(odd).replace(QStringLiteral("\\"), QStringLiteral("\\\\")));
}

// An entry left by a build folder (since removed, or still there), or one without TryExec, is
// taken over by the installed copy; an entry switched off, or any entry seen from a copy that is
// not installed, is left.
TEST_F(DesktopLoginItemTest, StaleEntriesArePointedAtTheInstalledCopy)
{
    pathIsBin();
    const QString installed = program(QStringLiteral("bin/sorvel"));
    const QString build = program(QStringLiteral("clone/build/app/sorvel"));
    struct Case {
        const char* name;
        QString executable; // the copy that starts
        QByteArray entry;   // the entry it finds; empty: none
        std::optional<QString> stale;
    };
    const QByteArray head = "[Desktop Entry]\nType=Application\nName=Sorvel\n";
    const QList<Case> cases {
        { "removedBuild", installed, head + "Exec=/gone/clone/build/app/sorvel\n",
          QStringLiteral("/gone/clone/build/app/sorvel") },
        { "otherCopy", installed, head + "Exec=" + build.toUtf8() + "\n", build },
        { "byName", installed, head + "Exec=sorvel\nTryExec=sorvel\n", std::nullopt },
        { "byItsOwnPath", installed, head + "Exec=" + installed.toUtf8() + "\nTryExec=" + installed.toUtf8() + "\n",
          std::nullopt },
        // Written by an earlier version: renewed, so that it is passed over once the program is gone.
        { "byNameWithoutTryExec", installed, head + "Exec=sorvel\n", QStringLiteral("sorvel") },
        { "switchedOff", installed, head + "Exec=/gone/sorvel\nX-GNOME-Autostart-enabled=false\n", std::nullopt },
        { "hidden", installed, head + "Exec=/gone/sorvel\nHidden=true\n", std::nullopt },
        { "noEntry", installed, {}, std::nullopt },
        { "notInstalled", build, head + "Exec=/gone/sorvel\n", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(entry());
        if (!c.entry.isEmpty()) {
            ASSERT_TRUE(testsupport::writeFile(entry(), c.entry));
        }
        DesktopLoginItem item(entry(), c.executable);
        EXPECT_EQ(item.staleProgram(), c.stale);
        if (c.stale) {
            ASSERT_EQ(item.registerItem(), std::nullopt);
            EXPECT_EQ(writtenExec(), QStringLiteral("sorvel"));
            EXPECT_EQ(item.status(), LoginItemStatus::enabled);
            EXPECT_EQ(item.staleProgram(), std::nullopt);
        }
    }
}

TEST_F(DesktopLoginItemTest, WriteFailuresAreReportedNotSwallowed)
{
    ASSERT_TRUE(testsupport::writeFile(root.filePath(QStringLiteral("blocker")), "x"));
    DesktopLoginItem blocked(root.filePath(QStringLiteral("blocker/autostart/com.tavrilo.app.desktop")), QStringLiteral("/usr/bin/sorvel"));
    auto error = blocked.registerItem();
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
    EXPECT_EQ(blocked.status(), LoginItemStatus::notRegistered);

    // A folder where the entry should be cannot be removed as a file.
    QDir().mkpath(root.filePath(QStringLiteral("odd/com.tavrilo.app.desktop/inner")));
    DesktopLoginItem odd(root.filePath(QStringLiteral("odd/com.tavrilo.app.desktop")), QStringLiteral("/usr/bin/sorvel"));
    EXPECT_TRUE(odd.unregisterItem());
}

// Guards against registering through a link that replaces what it leads to: an entry path that is
// a link to a FIFO or to another user's file (both made in the test's folder) is refused and left
// as it is, with a message; a link to the user's own file is written through.
TEST_F(DesktopLoginItemTest, OnlyTheUsersOwnEntryIsReplaced)
{
    const QString scratch = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(scratch) && QDir().mkpath(QFileInfo(entry()).path()));
    for (const testsupport::OddFile& odd : testsupport::oddFiles()) {
        SCOPED_TRACE(odd.name);
        QFile::remove(entry());
        QDir(scratch).removeRecursively();
        QDir().mkpath(scratch);
        QDir(entry()).removeRecursively();
        if (!odd.make(entry(), scratch))
            continue; // cannot be made here (it needs root)
        const QByteArray before = testsupport::stateOf(entry());
        DesktopLoginItem item(entry(), QStringLiteral("/usr/bin/sorvel"));
        const std::optional<QString> error = item.registerItem();
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->contains(QStringLiteral("저장할 수 없습니다"))) << error->toStdString();
        EXPECT_EQ(testsupport::stateOf(entry()), before);
    }
    QFile::remove(entry());
    const QString kept = scratch + QStringLiteral("/mine.desktop");
    ASSERT_TRUE(testsupport::writeFile(kept, "[Desktop Entry]\n"));
    ASSERT_TRUE(QFile::link(kept, entry()));
    DesktopLoginItem item(entry(), QStringLiteral("/usr/bin/sorvel"));
    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_TRUE(QFileInfo(entry()).isSymLink());
    QFile written(kept);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("Exec="));
}

// Guards against an install path with spaces, quotes or '%' starting the wrong program or none.
TEST(DesktopLoginItemExecTest, ExecIsQuotedAsDesktopEntriesRequire)
{
    struct Case {
        QString executable;
        QString execLine;  // as the file holds it
        QString execValue; // after the file's string escapes
    };
    const QList<Case> cases {
        { QStringLiteral("/usr/bin/sorvel"), QStringLiteral("/usr/bin/sorvel"), QStringLiteral("/usr/bin/sorvel") },
        { QStringLiteral("/opt/my apps/sorvel"), QStringLiteral("\"/opt/my apps/sorvel\""), QStringLiteral("\"/opt/my apps/sorvel\"") },
        { QStringLiteral("/home/u/100%/sorvel"), QStringLiteral("/home/u/100%%/sorvel"), QStringLiteral("/home/u/100%%/sorvel") },
        { QStringLiteral("/home/u/a\"b$c`d\\e/sorvel"), QStringLiteral("\"/home/u/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e/sorvel\""),
          QStringLiteral("\"/home/u/a\\\"b\\$c\\`d\\\\e/sorvel\"") },
        { QStringLiteral("/home/유저/소르벨"), QStringLiteral("/home/유저/소르벨"), QStringLiteral("/home/유저/소르벨") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.executable));
        EXPECT_EQ(DesktopLoginItem::execValue(c.executable), c.execLine);
        EXPECT_EQ(DesktopEntries::unescape(DesktopLoginItem::execValue(c.executable)), c.execValue);
        EXPECT_EQ(DesktopLoginItem::programOf(c.execValue), c.executable);
        EXPECT_EQ(DesktopLoginItem::programOf(c.execValue + QStringLiteral(" --hidden %U")), c.executable);
    }
}
