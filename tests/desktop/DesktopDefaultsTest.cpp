#include "TestSupport.h"
#include "platform/desktop/DesktopDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::DesktopDefaults;

namespace {

class DesktopDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    QString path() const { return root.filePath(QStringLiteral("config/com.tavrilo.app.conf")); }
    QByteArray contents() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir root;
};

} // namespace

// Guards against a preference that does not survive a restart with its type, or a file other
// users can read.
TEST_F(DesktopDefaultsTest, EveryTypeSurvivesARestartInAPrivateFile)
{
    {
        DesktopDefaults defaults(path());
        defaults.setInteger(QStringLiteral("lastChangeCount"), -9007199254740993LL);
        defaults.setDate(QStringLiteral("pausedUntil"), 64092211200.0);
        defaults.setBoolean(QStringLiteral("finderImagePaste"), false);
        defaults.setString(QStringLiteral("hotKey"), QStringLiteral("줄\n바꿈=\"따옴표\""));
        defaults.setStringList(QStringLiteral("excludedApps"), { QStringLiteral("org.keepassxc.KeePassXC"), QString() });
        defaults.setString(QStringLiteral("gone"), QStringLiteral("x"));
        defaults.remove(QStringLiteral("gone"));
    }
    ASSERT_TRUE(QFileInfo::exists(path()));
    EXPECT_EQ(QFile::permissions(path()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    DesktopDefaults reread(path());
    EXPECT_EQ(reread.integer(QStringLiteral("lastChangeCount")), -9007199254740993LL);
    EXPECT_EQ(reread.date(QStringLiteral("pausedUntil")), 64092211200.0);
    EXPECT_EQ(reread.boolean(QStringLiteral("finderImagePaste")), false);
    EXPECT_EQ(reread.string(QStringLiteral("hotKey")), QStringLiteral("줄\n바꿈=\"따옴표\""));
    EXPECT_EQ(reread.stringList(QStringLiteral("excludedApps")), (QStringList { QStringLiteral("org.keepassxc.KeePassXC"), QString() }));
    EXPECT_FALSE(reread.contains(QStringLiteral("gone")));
    // typed reads still answer none for another type after the round trip
    EXPECT_FALSE(reread.integer(QStringLiteral("pausedUntil")));
    EXPECT_FALSE(reread.string(QStringLiteral("finderImagePaste")));

    // No temporary file is left beside the preferences.
    EXPECT_EQ(QDir(QFileInfo(path()).absolutePath()).entryList(QDir::Files), QStringList { QStringLiteral("com.tavrilo.app.conf") });
}

// Guards against one bad line (a crash mid-edit, a hand edit, invalid UTF-8) costing the user
// every other preference.
TEST_F(DesktopDefaultsTest, DamagedFileLosesOnlyItsBadLines)
{
    ASSERT_TRUE(testsupport::writeFile(path(),
                                       "\"keepTextDays\"=int:30\n"
                                       "\"keepImageDays\"=int:thirty\n"
                                       "garbage without structure\n"
                                       "\"hotKey\"=string:\"ctrlBacktick\"\n"
                                       "\"broken\xff\"=bool:maybe\n"
                                       "\"excludedApps\"=list:[\"a\",1]\n"
                                       "\"didFirstLaunch\"=bool:true"));
    DesktopDefaults defaults(path());
    EXPECT_EQ(defaults.integer(QStringLiteral("keepTextDays")), 30);
    EXPECT_EQ(defaults.string(QStringLiteral("hotKey")), QStringLiteral("ctrlBacktick"));
    EXPECT_EQ(defaults.boolean(QStringLiteral("didFirstLaunch")), true);
    EXPECT_FALSE(defaults.contains(QStringLiteral("keepImageDays")));
    EXPECT_FALSE(defaults.contains(QStringLiteral("excludedApps")));

    // Reading alone does not rewrite the file; the next write keeps every good value.
    EXPECT_TRUE(contents().contains("garbage"));
    defaults.setBoolean(QStringLiteral("finderImagePaste"), true);
    DesktopDefaults reread(path());
    EXPECT_EQ(reread.integer(QStringLiteral("keepTextDays")), 30);
    EXPECT_EQ(reread.string(QStringLiteral("hotKey")), QStringLiteral("ctrlBacktick"));
    EXPECT_EQ(reread.boolean(QStringLiteral("didFirstLaunch")), true);
    EXPECT_EQ(reread.boolean(QStringLiteral("finderImagePaste")), true);
}

// Guards against the program ending, or a folder being replaced, when the file cannot be written.
TEST_F(DesktopDefaultsTest, UnwritableLocationKeepsValuesInMemory)
{
    const QString blocker = root.filePath(QStringLiteral("file-not-folder"));
    ASSERT_TRUE(testsupport::writeFile(blocker, "x"));
    DesktopDefaults defaults(blocker + QStringLiteral("/com.tavrilo.app.conf"));
    defaults.setInteger(QStringLiteral("keepTextDays"), 7);
    EXPECT_EQ(defaults.integer(QStringLiteral("keepTextDays")), 7);
    EXPECT_TRUE(QFileInfo(blocker).isFile());
}
