/*
 * Points HOME and the XDG variables at folders inside a temporary directory and compares what
 * DesktopPaths reports with paths built by hand. One test covers the data and configuration
 * folders and their defaults, the other the desktop folder, which depends on a user-dirs.dirs file
 * and on what exists on disk. Both reuse a single DesktopPaths object while its surroundings
 * change, so an answer kept from an earlier call would fail them.
 */
#include "platform/desktop/freedesktop/DesktopPaths.h"
#include "TestSupport.h"
#include "XdgEnvironment.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::DesktopPaths;

TEST(DesktopPathsTest, BaseFoldersFollowTheXdgRules)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    testsupport::ScopedEnvironment env;
    const QString home = root.filePath(QStringLiteral("home"));
    env.set("HOME", home.toUtf8());
    // Built before the XDG variables are set, so the expectations below hold only if they are read
    // at call time.
    DesktopPaths paths;

    // The trailing slash is deliberate: the reported path must come back without it.
    env.set("XDG_DATA_HOME", root.filePath(QStringLiteral("data/")).toUtf8());
    env.set("XDG_CONFIG_HOME", root.filePath(QStringLiteral("conf")).toUtf8());
    EXPECT_EQ(paths.applicationSupport(), root.filePath(QStringLiteral("data")));
    EXPECT_EQ(paths.config(), root.filePath(QStringLiteral("conf")));
    EXPECT_EQ(paths.home(), home);

    // Unset, empty and relative values all mean the default below the home folder.
    for (const QByteArray& value : { QByteArray(), QByteArray(""), QByteArray("relative/data") }) {
        SCOPED_TRACE(value.constData());
        // isNull() tells QByteArray() from QByteArray(""), whereas isEmpty() is true for both and
        // would never exercise the unset case.
        if (value.isNull()) {
            env.unset("XDG_DATA_HOME");
            env.unset("XDG_CONFIG_HOME");
        } else {
            env.set("XDG_DATA_HOME", value);
            env.set("XDG_CONFIG_HOME", value);
        }
        EXPECT_EQ(paths.applicationSupport(), home + QStringLiteral("/.local/share"));
        EXPECT_EQ(paths.config(), home + QStringLiteral("/.config"));
    }
}

// Guards against an image being written into a folder that is not the user's desktop: a
// missing folder, or the home folder that xdg-user-dirs uses to switch the desktop off.
TEST(DesktopPathsTest, DesktopFolderOrNone)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    testsupport::ScopedEnvironment env;
    const QString home = root.filePath(QStringLiteral("home"));
    const QString config = root.filePath(QStringLiteral("config"));
    QDir().mkpath(home);
    env.set("HOME", home.toUtf8());
    env.set("XDG_CONFIG_HOME", config.toUtf8());
    DesktopPaths paths;

    struct Case {
        const char* userDirs; // nullptr: no user-dirs.dirs
        const char* create;   // a folder below home to create, or nullptr
        QString expected;
    };
    // With $HOME expanded, the third case names a folder that gets created and is returned. The
    // fourth names one that never exists, and the last resolves to the home folder itself, so both
    // expect an empty path.
    const QList<Case> cases {
        { nullptr, nullptr, QString() },
        { nullptr, "Desktop", home + QStringLiteral("/Desktop") },
        { "XDG_DESKTOP_DIR=\"$HOME/바탕화면\"\n", "바탕화면", home + QStringLiteral("/바탕화면") },
        { "XDG_DESKTOP_DIR=\"$HOME/없는 폴더\"\n", nullptr, QString() },
        { "XDG_DESKTOP_DIR=\"$HOME/\"\n", nullptr, QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userDirs ? c.userDirs : "no user-dirs.dirs");
        // Each case starts from an empty home and no user-dirs.dirs; otherwise the Desktop folder
        // made for the second case would still be there for the later ones.
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        QFile::remove(config + QStringLiteral("/user-dirs.dirs"));
        if (c.userDirs) {
            ASSERT_TRUE(testsupport::writeFile(config + QStringLiteral("/user-dirs.dirs"), c.userDirs));
        }
        if (c.create)
            QDir(home).mkpath(QString::fromUtf8(c.create));
        EXPECT_EQ(paths.desktop(), c.expected);
    }
}
