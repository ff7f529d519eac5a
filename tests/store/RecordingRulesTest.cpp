#include "StoreFixture.h"

#include "store/RecordingRules.h"

#include <QSignalSpy>

namespace {

using RecordingRulesTest = StoreTest;

TEST_F(RecordingRulesTest, PausedUntil)
{
    const double now = platform.clock().now();
    EXPECT_EQ(RecordingRules::pausedUntil(platform), std::nullopt);
    platform.defaults().setDate("pausedUntil", now + 1);
    EXPECT_EQ(RecordingRules::pausedUntil(platform), now + 1);
    platform.defaults().setDate("pausedUntil", now);
    EXPECT_EQ(RecordingRules::pausedUntil(platform), std::nullopt);
    platform.defaults().setString("pausedUntil", "4001-01-01");
    EXPECT_EQ(RecordingRules::pausedUntil(platform), std::nullopt);
}

TEST_F(RecordingRulesTest, IsExcluded)
{
    using List = QList<std::optional<QString>>;
    EXPECT_FALSE(RecordingRules::isExcluded(platform, {}));
    EXPECT_TRUE(RecordingRules::isExcluded(platform, List { std::nullopt, QString(), "com.bitwarden.desktop" }));
    EXPECT_FALSE(RecordingRules::isExcluded(platform, List { "org.keepassxc.keepassxc", "bitwarden " }));
    platform.defaults().setString("excludedApps", "com.example.x"); // not a list: the built-in one holds
    EXPECT_TRUE(RecordingRules::isExcluded(platform, List { "org.keepassxc.KeePassXC" }));
    platform.defaults().setStringList("excludedApps", {});
    EXPECT_FALSE(RecordingRules::isExcluded(platform, List { "org.keepassxc.KeePassXC" }));
}

// Fresh defaults exclude the common Linux password managers by their desktop-file ids, and the
// macOS identifiers, which name nothing here, are gone from the list.
TEST_F(RecordingRulesTest, BuiltInListNamesTheLinuxPasswordManagers)
{
    using List = QList<std::optional<QString>>;
    const QStringList passwordManagers { "org.keepassxc.KeePassXC", "keepassxc", "bitwarden", "com.bitwarden.desktop",
                                         "1password", "keepass2", "org.gnome.seahorse.Application",
                                         "org.gnome.World.Secrets", "org.kde.kwalletmanager5" };
    EXPECT_EQ(Preferences::builtInExcludedApps(), passwordManagers);
    for (const QString& id : passwordManagers)
        EXPECT_TRUE(RecordingRules::isExcluded(platform, List { id })) << id.toStdString();
    EXPECT_FALSE(RecordingRules::isExcluded(platform, List { "com.apple.Passwords", "com.apple.keychainaccess" }));

    // A list of the user's own replaces the built-in one entirely.
    platform.defaults().setStringList("excludedApps", { "org.example.Vault" });
    EXPECT_TRUE(RecordingRules::isExcluded(platform, List { "org.example.Vault" }));
    EXPECT_FALSE(RecordingRules::isExcluded(platform, List { "org.keepassxc.KeePassXC" }));
}

TEST_F(RecordingRulesTest, AppName)
{
    platform.workspace().install("/usr/share/applications/a.desktop", "org.example.A", "Writer.app");
    platform.workspace().install("/usr/share/applications/b.desktop", "org.example.B", "Viewer.APP");
    platform.workspace().install("/usr/share/applications/c.desktop", "org.example.C", "메모");
    EXPECT_EQ(RecordingRules::appName(platform, "org.example.A"), QStringLiteral("Writer"));
    EXPECT_EQ(RecordingRules::appName(platform, "org.example.B"), QStringLiteral("Viewer.APP"));
    EXPECT_EQ(RecordingRules::appName(platform, "org.example.C"), QStringLiteral("메모"));
    EXPECT_EQ(RecordingRules::appName(platform, "org.example.missing"), QStringLiteral("org.example.missing"));
}

// A timed pause ends by itself at the first poll after its end, leaving the stale date stored;
// what was copied during the pause is never recorded, also not after it.
TEST_F(RecordingRulesTest, PauseThatEnds)
{
    open();
    QSignalSpy changes(store.get(), &ClipboardStore::isPausedChanged);
    const double until = platform.clock().now() + 15 * 60;
    store->pause(until);
    EXPECT_TRUE(store->isPaused());
    copyText(QStringLiteral("during the pause"));
    platform.clock().advance(15 * 60);
    store->poll();
    EXPECT_FALSE(store->isPaused());
    EXPECT_EQ(platform.defaults().date("pausedUntil"), until);
    store->poll();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(store->items().isEmpty());
    copyText(QStringLiteral("after"));
    EXPECT_EQ(texts(), QStringList { "after" });
}

// Starting a pause first records what the poll had not yet seen; ending one consumes what was
// copied during it.
TEST_F(RecordingRulesTest, PauseAndResumeAroundUnseenCopies)
{
    open();
    platform.pasteboard().copyText(QStringLiteral("just before"));
    store->pause(platform::distantFuture);
    EXPECT_EQ(texts(), QStringList { "just before" });
    platform.pasteboard().copyText(QStringLiteral("just before resuming"));
    store->pause(std::nullopt);
    EXPECT_FALSE(store->isPaused());
    EXPECT_FALSE(platform.defaults().contains("pausedUntil"));
    store->poll();
    EXPECT_EQ(texts(), QStringList { "just before" });
}

TEST_F(RecordingRulesTest, PauseSurvivesRestart)
{
    open();
    store->pause(platform::distantFuture);
    platform.pasteboard().copyText(QStringLiteral("while not running"));
    started();
    EXPECT_TRUE(store->isPaused());
    EXPECT_TRUE(store->items().isEmpty());
}

TEST_F(RecordingRulesTest, PauseWithPastDate)
{
    open();
    const double past = platform.clock().now() - 1;
    store->pause(past);
    EXPECT_FALSE(store->isPaused());
    EXPECT_EQ(platform.defaults().date("pausedUntil"), past);
}

} // namespace
