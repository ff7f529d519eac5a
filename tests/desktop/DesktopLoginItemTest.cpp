#include "TestSupport.h"
#include "XdgEnvironment.h"
#include "platform/desktop/DesktopEntries.h"
#include "platform/desktop/DesktopLoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
    DesktopLoginItem item;
    const QList<std::pair<QByteArray, LoginItemStatus>> cases {
        { "[Desktop Entry]\nType=Application\nName=Sorvel\nExec=sorvel\n", LoginItemStatus::enabled },
        { "[Desktop Entry]\nType=Application\nName=Sorvel\nExec=sorvel\nHidden=true\n", LoginItemStatus::notRegistered },
        { "[Desktop Entry]\nType=Application\nExec=sorvel\nX-GNOME-Autostart-enabled=false\n", LoginItemStatus::notRegistered },
        { "[Desktop Entry]\nExec=sorvel\nX-GNOME-Autostart-enabled=true\nHidden=false\n", LoginItemStatus::enabled },
        { "not an entry at all", LoginItemStatus::notRegistered },
    };
    for (const auto& [text, status] : cases) {
        SCOPED_TRACE(text.constData());
        ASSERT_TRUE(testsupport::writeFile(entry(), text));
        EXPECT_EQ(item.status(), status);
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
    }
}
