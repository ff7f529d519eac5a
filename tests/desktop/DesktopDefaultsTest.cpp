#include "platform/desktop/DesktopDefaults.h"
#include "OddFiles.h"
#include "TestSupport.h"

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

// Guards against one bad line (a crash mid-edit, a hand edit, invalid UTF-8, a value of a later
// version) costing the user every other preference, or itself at the next save.
TEST_F(DesktopDefaultsTest, DamagedFileKeepsEveryLine)
{
    const QByteArray bad = "\"keepImageDays\"=int:thirty\n"
                           "garbage without structure\n"
                           "\"broken\xff\"=bool:maybe\n"
                           "\"excludedApps\"=list:[\"a\",1]\n";
    ASSERT_TRUE(testsupport::writeFile(path(),
                                       "\"keepTextDays\"=int:30\n" + bad
                                           + "\"hotKey\"=string:\"ctrlBacktick\"\n"
                                             "\"didFirstLaunch\"=bool:true"));
    DesktopDefaults defaults(path());
    EXPECT_EQ(defaults.integer(QStringLiteral("keepTextDays")), 30);
    EXPECT_EQ(defaults.string(QStringLiteral("hotKey")), QStringLiteral("ctrlBacktick"));
    EXPECT_EQ(defaults.boolean(QStringLiteral("didFirstLaunch")), true);
    EXPECT_FALSE(defaults.contains(QStringLiteral("keepImageDays")));
    EXPECT_FALSE(defaults.contains(QStringLiteral("excludedApps")));

    // Reading alone does not rewrite the file; the next write keeps every good value and every
    // line that could not be read, as it was.
    EXPECT_TRUE(contents().contains("garbage"));
    defaults.setBoolean(QStringLiteral("finderImagePaste"), true);
    defaults.flush();
    EXPECT_TRUE(contents().contains(bad)) << contents().toStdString();
    DesktopDefaults reread(path());
    EXPECT_EQ(reread.integer(QStringLiteral("keepTextDays")), 30);
    EXPECT_EQ(reread.string(QStringLiteral("hotKey")), QStringLiteral("ctrlBacktick"));
    EXPECT_EQ(reread.boolean(QStringLiteral("didFirstLaunch")), true);
    EXPECT_EQ(reread.boolean(QStringLiteral("finderImagePaste")), true);
}

// Guards against a write for every copy: the same value again writes nothing, and a burst of
// changes ends with the last one on disk.
TEST_F(DesktopDefaultsTest, WritesOnlyChangesAndTheLastOfABurst)
{
    DesktopDefaults defaults(path());
    defaults.setInteger(QStringLiteral("lastChangeCount"), 1);
    defaults.flush();
    const QByteArray written = testsupport::stateOf(path());
    defaults.setInteger(QStringLiteral("lastChangeCount"), 1);
    defaults.remove(QStringLiteral("missing"));
    defaults.flush();
    EXPECT_EQ(testsupport::stateOf(path()), written);

    for (qint64 count = 2; count <= 500; ++count)
        defaults.setInteger(QStringLiteral("lastChangeCount"), count);
    defaults.flush();
    EXPECT_EQ(DesktopDefaults(path()).integer(QStringLiteral("lastChangeCount")), 500);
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

namespace {

class DesktopDefaultsOddFileTest : public ::testing::TestWithParam<testsupport::OddFile> {
protected:
    QTemporaryDir root;
};

// Guards against a start that hangs on a FIFO or fills the memory from a device at the
// preferences' name, and against a save that replaces whatever stands there (or at the end of a
// link there): the preferences live in memory, and the thing is left as it was. Only things made
// in the test's own folder stand there.
TEST_P(DesktopDefaultsOddFileTest, StartsAndKeepsValuesInMemoryLeavingItAsItIs)
{
    const QString path = root.filePath(QStringLiteral("config/com.tavrilo.app.conf"));
    const QString scratch = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()) && QDir().mkpath(scratch));
    if (!GetParam().make(path, scratch))
        GTEST_SKIP() << "cannot be made here (it needs root)";
    const QByteArray before = testsupport::stateOf(path);
    {
        DesktopDefaults defaults(path);
        defaults.setInteger(QStringLiteral("keepTextDays"), 7);
        defaults.flush();
        EXPECT_EQ(defaults.integer(QStringLiteral("keepTextDays")), 7);
        EXPECT_EQ(testsupport::stateOf(path), before);
    }
    EXPECT_EQ(testsupport::stateOf(path), before);
}

INSTANTIATE_TEST_SUITE_P(Odd, DesktopDefaultsOddFileTest, ::testing::ValuesIn(testsupport::oddFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

// A preferences file kept by a dotfile manager, a link to the user's own file elsewhere, is
// written where it leads, and the link stays.
TEST_F(DesktopDefaultsTest, LinkToTheUsersOwnFileIsWrittenThrough)
{
    const QString kept = root.filePath(QStringLiteral("dotfiles/sorvel.conf"));
    ASSERT_TRUE(testsupport::writeFile(kept, "\"keepTextDays\"=int:30\n"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path()).path()));
    ASSERT_TRUE(QFile::link(kept, path()));
    DesktopDefaults defaults(path());
    EXPECT_EQ(defaults.integer(QStringLiteral("keepTextDays")), 30);
    defaults.setInteger(QStringLiteral("keepImageDays"), 7);
    defaults.flush();
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(DesktopDefaults(kept).integer(QStringLiteral("keepImageDays")), 7);
}

} // namespace
