#include "platform/SafeFiles.h"

#include "OddFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using platform::readRegularFile;
using platform::replaceFile;
using testsupport::OddFile;

namespace {

class SafeFilesOddTest : public ::testing::TestWithParam<OddFile> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir().mkpath(scratch()));
        if (!GetParam().make(path(), scratch()))
            GTEST_SKIP() << "cannot be made here (it needs root)";
    }
    QString path() const { return root.filePath(QStringLiteral("settings.conf")); }
    QString scratch() const { return root.filePath(QStringLiteral("elsewhere")); }

    QTemporaryDir root;
};

// Whatever stands at the name that is not a regular file of the user's own, directly or at the
// end of a link, is neither replaced nor written into, and nothing is left beside it; reading
// what is no regular file answers at once with nothing.
TEST_P(SafeFilesOddTest, IsLeftAsItIs)
{
    const QByteArray before = testsupport::stateOf(path());
    const std::optional<QString> failure = replaceFile(path(), "\"didFirstLaunch\"=bool:true\n");
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->isEmpty());
    EXPECT_EQ(testsupport::stateOf(path()), before);
    for (const QString& folder : { root.path(), scratch() })
        for (const QString& name :
             QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << "left behind: " << name.toStdString();

    if (!GetParam().regular) {
        int error = 0;
        EXPECT_EQ(readRegularFile(path(), 1 << 20, &error), std::nullopt);
        EXPECT_NE(error, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Odd, SafeFilesOddTest, ::testing::ValuesIn(testsupport::oddFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

// A missing file is made with the mode asked for; the user's own file is replaced whole; through
// a link (as dotfile managers keep them) the file it leads to is replaced and the link stays.
TEST(SafeFilesTest, ReplacesTheUsersOwnFilesAndLinksToThem)
{
    QTemporaryDir root;
    const QString fresh = root.filePath(QStringLiteral("fresh"));
    EXPECT_EQ(replaceFile(fresh, "one", 0600), std::nullopt);
    EXPECT_EQ(readRegularFile(fresh, 100), QByteArray("one"));
    EXPECT_EQ(testsupport::fileMode(fresh), 0600u);
    EXPECT_EQ(replaceFile(fresh, "two", 0644), std::nullopt);
    EXPECT_EQ(readRegularFile(fresh, 100), QByteArray("two"));
    EXPECT_EQ(testsupport::fileMode(fresh), 0644u);

    const QString kept = root.filePath(QStringLiteral("dotfiles/sorvel.conf"));
    ASSERT_TRUE(testsupport::writeFile(kept, "old"));
    const QString linked = root.filePath(QStringLiteral("config/sorvel.conf"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(linked).path()));
    ASSERT_TRUE(QFile::link(QStringLiteral("../dotfiles/sorvel.conf"), linked)); // relative, as stow makes them
    EXPECT_EQ(replaceFile(linked, "new"), std::nullopt);
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    EXPECT_EQ(readRegularFile(kept, 100), QByteArray("new"));
    EXPECT_EQ(
        QDir(QFileInfo(linked).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("sorvel.conf") });
    EXPECT_EQ(
        QDir(QFileInfo(kept).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("sorvel.conf") });
}

// Reading never waits and never reads more than asked: a larger file is refused whole.
TEST(SafeFilesTest, ReadsOnlyBoundedRegularFiles)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("file"));
    ASSERT_TRUE(testsupport::writeFile(path, QByteArray(101, 'x')));
    int error = 0;
    EXPECT_EQ(readRegularFile(path, 100, &error), std::nullopt);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(readRegularFile(path, 101), QByteArray(101, 'x'));
    EXPECT_EQ(readRegularFile(root.filePath(QStringLiteral("missing")), 100, &error), std::nullopt);
    EXPECT_EQ(error, ENOENT);
}

} // namespace
