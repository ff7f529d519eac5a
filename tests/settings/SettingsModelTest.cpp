#include "SettingsFixture.h"

#include "store/RecordingRules.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThreadPool>

namespace {

using Period = ClipboardStore::Period;
using testsupport::waitFor;

const QString keepTextDays = QStringLiteral("keepTextDays");
const QString keepImageDays = QStringLiteral("keepImageDays");
const QString expiryInformative = QStringLiteral("보관 기간을 줄이면 기간이 지난 기록을 바로 지웁니다.\n"
                                                 "고정한 항목은 남습니다. 되돌릴 수 없습니다.");

class SettingsModelTest : public SettingsTest { };

// Shortening to a period nothing is older than must not interrupt the user with a dialog.
TEST_F(SettingsModelTest, ShorterPeriodWithNothingTooOldSavesWithoutAsking)
{
    textAged(2 * day, QStringLiteral("recent"));
    SettingsModel& settings = makeModel();
    EXPECT_EQ(settings.retention().textPeriod(), Period::year);

    settings.retention().setTextPeriod(Period::week);

    EXPECT_TRUE(platform.dialogs().alerts.isEmpty());
    EXPECT_EQ(settings.retention().textPeriod(), Period::week);
    EXPECT_EQ(platform.defaults().integer(keepTextDays), 7);
    EXPECT_EQ(texts(), QStringList { "recent" });
}

// The confirmation counts exactly the entries that would go (pinned ones never do), and
// cancelling it must leave both the shown period and the stored one alone.
TEST_F(SettingsModelTest, ShorterPeriodAsksWithTheCountAndCancelKeepsEverything)
{
    for (int i = 0; i < 5; ++i)
        textAged(40 * day + i, QStringLiteral("old %1").arg(i));
    pinnedTextAged(50 * day, QStringLiteral("old but pinned"));
    textAged(1 * day, QStringLiteral("new"));
    platform.defaults().setInteger(keepTextDays, 90);
    SettingsModel& settings = makeModel();
    QSignalSpy changed(&settings.retention(), &RetentionSettings::textPeriodChanged);

    platform.dialogs().answers = { platform::alertFirstButton + 1 }; // 취소
    settings.retention().setTextPeriod(Period::month);

    ASSERT_EQ(platform.dialogs().alerts.size(), 1);
    const platform::Alert& alert = platform.dialogs().alerts.first();
    EXPECT_EQ(alert.message, QStringLiteral("오래된 기록 5개를 지우시겠습니까?"));
    EXPECT_EQ(alert.informative, expiryInformative);
    EXPECT_EQ(alert.buttons, (QStringList { QStringLiteral("줄이고 지우기"), QStringLiteral("취소") }));
    EXPECT_EQ(alert.destructiveButton, 0);
    EXPECT_EQ(settings.retention().textPeriod(), Period::quarter);
    EXPECT_EQ(platform.defaults().integer(keepTextDays), 90);
    EXPECT_EQ(store->items().size(), 7);
    EXPECT_EQ(changed.count(), 0);

    settings.retention().setTextPeriod(Period::month); // confirmed this time
    EXPECT_EQ(settings.retention().textPeriod(), Period::month);
    EXPECT_EQ(platform.defaults().integer(keepTextDays), 30);
    EXPECT_EQ(texts(), (QStringList { "new", "old but pinned" }));
    EXPECT_TRUE(waitFor([&] { return settings.storage().usage().startsWith(QStringLiteral("2개, ")); }))
        << settings.storage().usage().toStdString();
}

// Images have their own period; a text period of forever counts no text entry at all.
TEST_F(SettingsModelTest, ImagePeriodAndForever)
{
    textAged(800 * day, QStringLiteral("ancient text"));
    imageAged(20 * day, qRgb(1, 1, 1));
    imageAged(3 * day, qRgb(2, 2, 2));
    platform.defaults().setInteger(keepTextDays, 0);
    SettingsModel& settings = makeModel();
    EXPECT_EQ(settings.retention().textPeriod(), Period::forever);

    settings.retention().setImagePeriod(Period::week);
    ASSERT_EQ(platform.dialogs().alerts.size(), 1);
    EXPECT_EQ(platform.dialogs().alerts.first().message, QStringLiteral("오래된 기록 1개를 지우시겠습니까?"));
    EXPECT_EQ(platform.defaults().integer(keepImageDays), 7);
    EXPECT_EQ(store->items().size(), 2);

    platform.defaults().setInteger(keepTextDays, 365);
    makeModel();
    model->retention().setTextPeriod(Period::forever);
    EXPECT_EQ(platform.dialogs().alerts.size(), 1); // widening asks nothing
    EXPECT_EQ(platform.defaults().integer(keepTextDays), 0);
}

// A stored value that is no period must read as the default, not as some other period.
TEST_F(SettingsModelTest, InvalidStoredPeriodsReadAsDefaults)
{
    const struct {
        std::function<void()> store;
        Period text;
        Period image;
    } cases[] = {
        { [&] { platform.defaults().setInteger(keepImageDays, 45); }, Period::year, Period::month },
        { [&] { platform.defaults().setInteger(keepTextDays, -7); }, Period::year, Period::month },
        { [&] { platform.defaults().setString(keepTextDays, QStringLiteral("30")); }, Period::year, Period::month },
        { [&] {
             platform.defaults().setInteger(keepTextDays, 90);
             platform.defaults().setInteger(keepImageDays, 0);
         },
          Period::quarter, Period::forever },
    };
    for (const auto& c : cases) {
        platform.defaults().remove(keepTextDays);
        platform.defaults().remove(keepImageDays);
        c.store();
        SettingsModel& settings = makeModel();
        EXPECT_EQ(settings.retention().textPeriod(), c.text);
        EXPECT_EQ(settings.retention().imagePeriod(), c.image);
    }
}

TEST_F(SettingsModelTest, ExcludedNamesSummary)
{
    platform.workspace().install(QStringLiteral("/apps/a.desktop"), QStringLiteral("org.a"), QStringLiteral("A.app"));
    platform.workspace().install(QStringLiteral("/apps/b.desktop"), QStringLiteral("org.b"), QStringLiteral("B"));
    platform.workspace().install(QStringLiteral("/apps/c.desktop"), QStringLiteral("org.c"), QStringLiteral("C"));
    const struct {
        QStringList stored;
        QString names;
    } cases[] = {
        { {}, QString() },
        { { "org.a", "org.b", "org.c" }, QStringLiteral("A, B, C") },
        { { "org.a", "org.b", "org.c", "org.unknown" }, QStringLiteral("A, B 외 2개") },
        { { "org.c", "org.b", "org.a", "x", "y" }, QStringLiteral("C, B 외 3개") },
    };
    for (const auto& c : cases) {
        platform.defaults().setStringList(QStringLiteral("excludedApps"), c.stored);
        EXPECT_EQ(makeModel().excludedApps().summary(), c.names) << c.stored.join(' ').toStdString();
    }
}

// Until the first edit the built-in list applies without being stored; the first edit must
// store it whole, or the built-in entries would silently stop applying.
TEST_F(SettingsModelTest, FirstEditWritesTheWholeList)
{
    const QStringList builtIn = Preferences::builtInExcludedApps();
    platform.workspace().install(QStringLiteral("/apps/notes.desktop"), QStringLiteral("org.example.Notes"),
                                 QStringLiteral("Notes"));
    platform.workspace().install(QStringLiteral("/apps/keepass.desktop"), QStringLiteral("org.keepassxc.KeePassXC"),
                                 QStringLiteral("KeePassXC"));
    SettingsModel& settings = makeModel();
    EXPECT_EQ(settings.excludedApps().identifiers(), builtIn);
    EXPECT_FALSE(platform.defaults().contains(QStringLiteral("excludedApps")));

    platform.dialogs().chosenApplications = std::nullopt; // cancelled
    settings.excludedApps().add();
    EXPECT_FALSE(platform.defaults().contains(QStringLiteral("excludedApps")));
    ASSERT_EQ(platform.dialogs().chooserCalls.size(), 1);
    EXPECT_EQ(platform.dialogs().chooserCalls.first().mid(1),
              (QStringList { QStringLiteral("기록하지 않을 앱을 고르십시오."), QStringLiteral("추가") }));

    // A chosen file that is no application is skipped; one already listed is not doubled.
    platform.dialogs().chosenApplications = QStringList { "/apps/notes.desktop", "/tmp/notes.txt",
                                                          "/apps/keepass.desktop", "/apps/notes.desktop" };
    settings.excludedApps().add();
    const QStringList added = builtIn + QStringList { "org.example.Notes" };
    EXPECT_EQ(settings.excludedApps().identifiers(), added);
    EXPECT_EQ(platform.defaults().stringList(QStringLiteral("excludedApps")), added);

    // Nothing new chosen: the list is unchanged but still written.
    platform.defaults().remove(QStringLiteral("excludedApps"));
    platform.dialogs().chosenApplications = QStringList { "/apps/keepass.desktop" };
    settings.excludedApps().add();
    EXPECT_EQ(platform.defaults().stringList(QStringLiteral("excludedApps")), added);

    // Removing one keeps the others, built-in ones included.
    platform.defaults().remove(QStringLiteral("excludedApps"));
    settings.excludedApps().remove(QStringLiteral("org.keepassxc.KeePassXC"));
    QStringList removed = added;
    removed.removeAll(QStringLiteral("org.keepassxc.KeePassXC"));
    EXPECT_EQ(settings.excludedApps().identifiers(), removed);
    EXPECT_EQ(platform.defaults().stringList(QStringLiteral("excludedApps")), removed);
    // Applications that are not installed are listed by their ids.
    EXPECT_EQ(settings.excludedApps().names().first(), QStringLiteral("keepassxc"));
    EXPECT_EQ(settings.excludedApps().names().last(), QStringLiteral("Notes"));
}

// A refused shortcut must leave the old one working, and its message must not outlive the window.
TEST_F(SettingsModelTest, RefusedShortcutKeepsTheOldOne)
{
    using platform::MemoryHotKeys;
    MemoryHotKeys& keys = platform.hotKeys();
    platform.defaults().setString(QStringLiteral("hotKey"), QStringLiteral("ctrlBacktick"));
    hotKeys.registerPreset(HotKeyPreset::ctrlBacktick);
    keys.taken.append({ HotKeyPresets::keyCode(HotKeyPreset::optCmdV), HotKeyPresets::modifiers(HotKeyPreset::optCmdV) });
    SettingsModel& settings = makeModel();
    settings.startPolling();
    EXPECT_EQ(settings.shortcut().hotKey(), HotKeyPreset::ctrlBacktick);

    settings.shortcut().setHotKey(HotKeyPreset::optCmdV);
    EXPECT_EQ(settings.shortcut().hotKey(), HotKeyPreset::ctrlBacktick);
    EXPECT_EQ(settings.shortcut().hotKeyMessage(),
              HotKeyPresets::title(HotKeyPreset::optCmdV)
                  + QStringLiteral(" 단축키는 다른 앱이 쓰고 있어 쓸 수 없습니다"));
    EXPECT_EQ(platform.defaults().string(QStringLiteral("hotKey")), QStringLiteral("ctrlBacktick"));
    ASSERT_EQ(keys.registered.size(), 1);
    EXPECT_EQ(keys.registered.first(), (MemoryHotKeys::Combination { 50, 0x1000 }));

    settings.stopPolling();
    EXPECT_EQ(settings.shortcut().hotKeyMessage(), std::nullopt);

    settings.shortcut().setHotKey(HotKeyPreset::optCmdV);
    settings.shortcut().setHotKey(HotKeyPreset::ctrlCmdV); // a success clears the message too
    EXPECT_EQ(settings.shortcut().hotKeyMessage(), std::nullopt);
    EXPECT_EQ(settings.shortcut().hotKey(), HotKeyPreset::ctrlCmdV);
    EXPECT_EQ(platform.defaults().string(QStringLiteral("hotKey")), QStringLiteral("ctrlCmdV"));
}

// A desktop that binds the hot key itself answers once the settings are open: the advice must
// follow it. Where the program may add the desktop's shortcut itself, the chosen preset's keys
// go there, and a failure says so instead of claiming success.
TEST_F(SettingsModelTest, DesktopShortcutFollowsTheDesktopAndTheChosenPreset)
{
    using platform::MemoryHotKeys;
    MemoryHotKeys& keys = platform.hotKeys();
    keys.desktopShortcutOffered = true;
    SettingsModel& settings = makeModel();
    QSignalSpy advice(&settings.shortcut(), &ShortcutSettings::shortcutAdviceChanged);
    keys.setAdvice(QStringLiteral("데스크톱에 등록된 기록 창 단축키: Meta+Shift+V"));
    EXPECT_EQ(advice.count(), 1);
    EXPECT_EQ(settings.shortcut().property("shortcutAdvice").toString(),
              QStringLiteral("데스크톱에 등록된 기록 창 단축키: Meta+Shift+V"));
    EXPECT_TRUE(settings.shortcut().property("canAddDesktopShortcut").toBool());

    settings.shortcut().setHotKey(HotKeyPreset::ctrlBacktick);
    settings.shortcut().addDesktopShortcut();
    EXPECT_EQ(keys.desktopShortcuts, (QList<MemoryHotKeys::Combination> { { 50, 0x1000 } }));
    EXPECT_EQ(settings.shortcut().desktopShortcutMessage(),
              QStringLiteral("데스크톱 단축키에 추가했습니다: ") + HotKeyPresets::title(HotKeyPreset::ctrlBacktick));

    keys.desktopShortcutFailure = QStringLiteral("gsettings did not answer");
    settings.shortcut().addDesktopShortcut();
    EXPECT_EQ(settings.shortcut().desktopShortcutMessage(),
              QStringLiteral("데스크톱 단축키를 추가하지 못했습니다. 위의 안내대로 직접 지정하세요."));
    EXPECT_EQ(keys.desktopShortcuts.size(), 1);
}

// The switch must show what the system did, not what was asked.
TEST_F(SettingsModelTest, LoginSwitchShowsTheRealState)
{
    platform::MemoryLoginItem& loginItem = platform.loginItem();
    SettingsModel& settings = makeModel();

    loginItem.approvalNeeded = true;
    settings.convenience().setLaunchAtLogin(true);
    EXPECT_EQ(loginItem.registrations, 1);
    EXPECT_FALSE(settings.convenience().launchAtLogin());
    EXPECT_TRUE(platform.dialogs().errors.isEmpty());

    loginItem.approvalNeeded = false;
    loginItem.registerError = QStringLiteral("autostart folder is read-only");
    settings.convenience().setLaunchAtLogin(true);
    EXPECT_FALSE(settings.convenience().launchAtLogin());
    EXPECT_EQ(platform.dialogs().errors, QStringList { "autostart folder is read-only" });
    EXPECT_EQ(platform.workspace().selfActivations, 1);

    loginItem.registerError.reset();
    settings.convenience().setLaunchAtLogin(true);
    EXPECT_TRUE(settings.convenience().launchAtLogin());
    settings.convenience().setLaunchAtLogin(false);
    EXPECT_FALSE(settings.convenience().launchAtLogin());
    EXPECT_EQ(loginItem.unregistrations, 1);
}

// The banner depends on polling noticing trust coming back without reopening the window, and
// the timer must not keep running once the window is closed.
TEST_F(SettingsModelTest, PollingFollowsTrustAndLoginItemUntilStopped)
{
    platform.accessibility().trusted = false;
    monitor.check();
    SettingsModel& settings = makeModel();
    EXPECT_FALSE(settings.trusted());
    settings.startPolling();
    settings.startPolling(); // a second show must not start a second timer
    EXPECT_TRUE(settings.isPolling());
    QSignalSpy trustChanges(&settings, &SettingsModel::trustedChanged);

    platform.accessibility().trusted = true;
    platform.loginItem().current = platform::LoginItemStatus::enabled;
    platform.clock().advance(1.4);
    EXPECT_FALSE(settings.trusted());
    platform.clock().advance(0.1);
    EXPECT_TRUE(settings.trusted());
    EXPECT_TRUE(settings.convenience().launchAtLogin());
    platform.clock().advance(1.5);
    settings.refresh();
    EXPECT_EQ(trustChanges.count(), 1); // an unchanged state redraws nothing

    settings.stopPolling();
    EXPECT_FALSE(settings.isPolling());
    platform.accessibility().trusted = false;
    platform.clock().advance(60);
    EXPECT_TRUE(settings.trusted());
    EXPECT_EQ(platform.clock().activeTimers(), 0);
}

// Usage counts every entry and every file below the data folder, hidden and nested ones
// included, in decimal units; a link out of the folder adds nothing.
TEST_F(SettingsModelTest, UsageCountsEntriesAndFilesInDecimalUnits)
{
    textAged(1, QStringLiteral("a"));
    pinnedTextAged(1, QStringLiteral("b"));
    SettingsModel& settings = makeModel();
    settings.storage().measure();
    // The count is there at once; the size follows from the folder walk.
    EXPECT_TRUE(settings.storage().usage().startsWith(QStringLiteral("2개")));
    const QRegularExpression shape(QStringLiteral("^2개, [0-9.,]+ (kB|MB)$"));
    EXPECT_TRUE(waitFor([&] { return shape.match(settings.storage().usage()).hasMatch(); }))
        << settings.storage().usage().toStdString();

    // Put the total well into megabytes to see the decimal unit: 2.5 MB, not 2.4 MiB.
    ASSERT_TRUE(testsupport::writeFile(dataDir() + "/.hidden/deep/blob", QByteArray(2'500'000, 'x')));
    QTemporaryDir outside;
    ASSERT_TRUE(testsupport::writeFile(outside.path() + "/big", QByteArray(3'000'000, 'y')));
    QFile::link(outside.path() + "/big", dataDir() + "/link");
    settings.storage().measure();
    EXPECT_TRUE(waitFor([&] { return settings.storage().usage() == QStringLiteral("2개, 2.5 MB"); }))
        << settings.storage().usage().toStdString();
}

// The walk ends on a pool thread after the window (and its model) may be gone: its answer
// must then be dropped, not delivered to freed memory.
TEST_F(SettingsModelTest, AWalkThatEndsAfterTheModelIsGoneIsDropped)
{
    textAged(1, QStringLiteral("a"));
    for (int i = 0; i < 3; ++i) {
        makeModel().storage().measure();
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
    }
    // A model made afterwards still gets its own answer.
    SettingsModel& settings = makeModel();
    settings.storage().measure();
    EXPECT_TRUE(waitFor([&] { return settings.storage().usage().startsWith(QStringLiteral("1개, ")); }));
}

// One row per excluded application with its identifier, name and icon; an addition inserts
// rows at the end and a removal takes out its own row, so a view keeps the rows it shows.
TEST_F(SettingsModelTest, ExcludedAppsAreOneListModel)
{
    platform.workspace().install(QStringLiteral("/apps/n.desktop"), QStringLiteral("org.n"), QStringLiteral("Notes"));
    platform.workspace().install(QStringLiteral("/apps/m.desktop"), QStringLiteral("org.m"), QStringLiteral("Mail"));
    platform.defaults().setStringList(QStringLiteral("excludedApps"), { QStringLiteral("org.gone") });
    ExcludedAppsModel& apps = makeModel().excludedApps();
    ASSERT_EQ(apps.rowCount(), 1);
    EXPECT_EQ(apps.rowCount(apps.index(0)), 0);
    EXPECT_EQ(apps.roleNames().values(), ExcludedAppsModel::roles().values());
    QSignalSpy inserted(&apps, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&apps, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&apps, &QAbstractItemModel::modelReset);

    platform.dialogs().chosenApplications = QStringList { "/apps/n.desktop", "/apps/m.desktop" };
    apps.add();
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 1);
    EXPECT_EQ(inserted.first().at(2).toInt(), 2);
    EXPECT_EQ(apps.count(), 3);
    const QVariantMap row = apps.get(1);
    EXPECT_EQ(row.value(QStringLiteral("identifier")).toString(), QStringLiteral("org.n"));
    EXPECT_EQ(row.value(QStringLiteral("name")).toString(), QStringLiteral("Notes"));
    EXPECT_TRUE(row.contains(QStringLiteral("icon")));
    EXPECT_EQ(apps.data(apps.index(2), int(ExcludedAppsModel::Role::name)).toString(), QStringLiteral("Mail"));
    EXPECT_TRUE(apps.get(3).isEmpty());

    apps.remove(QStringLiteral("org.n"));
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.first().at(1).toInt(), 1);
    EXPECT_EQ(apps.names(), (QStringList { QStringLiteral("org.gone"), QStringLiteral("Mail") }));
    EXPECT_EQ(reset.size(), 0);
}

TEST_F(SettingsModelTest, ClearHistoryAsksAndKeepsPinned)
{
    textAged(1, QStringLiteral("loose"));
    pinnedTextAged(1, QStringLiteral("kept"));
    SettingsModel& settings = makeModel();

    platform.dialogs().answers = { platform::alertFirstButton + 1 };
    settings.storage().clearHistory();
    EXPECT_EQ(store->items().size(), 2);
    ASSERT_EQ(platform.dialogs().alerts.size(), 1);
    EXPECT_EQ(platform.dialogs().alerts.first(),
              (platform::Alert { QStringLiteral("클립보드 기록을 지우시겠습니까?"),
                                 QStringLiteral("고정한 항목은 남기고 나머지를 모두 지웁니다.\n되돌릴 수 없습니다."),
                                 { QStringLiteral("지우기"), QStringLiteral("취소") }, 0 }));

    settings.storage().clearHistory();
    EXPECT_EQ(texts(), QStringList { "kept" });
    EXPECT_TRUE(waitFor([&] { return settings.storage().usage().startsWith(QStringLiteral("1개, ")); }))
        << settings.storage().usage().toStdString();
}

TEST_F(SettingsModelTest, FinderPasteSwitchWritesThePreference)
{
    SettingsModel& settings = makeModel();
    EXPECT_TRUE(settings.convenience().finderPaste());
    settings.convenience().setFinderPaste(false);
    EXPECT_FALSE(settings.convenience().finderPaste());
    EXPECT_EQ(platform.defaults().boolean(QStringLiteral("finderImagePaste")), false);
    EXPECT_FALSE(makeModel().convenience().finderPaste());
}

} // namespace
