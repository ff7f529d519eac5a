/*
 * Checks how the desktop's file manager is recognised, how the folder it is showing is worked out,
 * and how it is asked to show a file. The fixture gives each of its tests a fresh temporary folder
 * and points the XDG variables into it, so the entries and default lists a test writes there
 * decide the answers. Lookups that need a file manager get a fake FileManager1 service on a
 * private bus, or this very process with folder watches of its own; parsing and naming rules are
 * called directly with strings. Within a test the order matters: files, environment and watches
 * build up step by step, and later expectations rest on what earlier steps left behind.
 */
#include "platform/desktop/freedesktop/DesktopFileManager.h"
#include "PrivateBus.h"
#include "TestSupport.h"
#include "XdgEnvironment.h"
#include "platform/desktop/freedesktop/DesktopAccessibility.h"

#include <QDBusMetaType>
#include <QDBusVariant>
#include <QCoreApplication>
#include <QDir>
#include <QFileSystemWatcher>
#include <QMap>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>

using platform::DesktopFileManager;
using platform::FolderLookupError;
using testsupport::FakeService;
using testsupport::PrivateBus;
using testsupport::writeFile;

namespace {

using Windows = QMap<QString, QStringList>;

class DesktopFileManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake service sends this map inside a variant, which Qt can marshal only once the
        // type is registered. Registering again for the next test is harmless.
        qDBusRegisterMetaType<Windows>();
        // A fatal failure in SetUp keeps the test body from running, so nothing is written under a
        // folder that could not be made.
        ASSERT_TRUE(root.isValid());
        env.set("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
        env.set("XDG_CONFIG_DIRS", root.filePath(QStringLiteral("etc")).toUtf8());
        env.set("XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toUtf8());
        env.set("XDG_DATA_DIRS", root.filePath(QStringLiteral("system")).toUtf8());
        // A colon-separated list of names. The second one, in lower case, is the prefix of the
        // gnome-mimeapps.list that the first test writes.
        env.set("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    }

    // Writes folder/applications/id.desktop below root; "system" is the folder XDG_DATA_DIRS
    // names. The program defaults to the id. An Exec line in extra replaces that default, so the
    // entry never has two; the check is a plain substring search, so a TryExec line would suppress
    // the default as well.
    void entry(const QString& folder, const QString& id, const QByteArray& extra = {})
    {
        writeFile(root.filePath(folder + QStringLiteral("/applications/") + id + QStringLiteral(".desktop")),
                  "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\n" + (extra.contains("Exec=") ? QByteArray() : "Exec=" + id.toUtf8() + "\n") + extra);
    }

    // Declared before env, so it is destroyed after it: the folder outlives the object that was
    // given paths into it.
    QTemporaryDir root;
    testsupport::ScopedEnvironment env;
};

// Reduces an answer to its folder, with nullopt for any error, so that one comparison covers both
// outcomes. The kind of error is lost here; the table test reads it from the answer itself.
std::optional<QString> folderOf(const std::variant<QString, FolderLookupError>& answer)
{
    if (auto* folder = std::get_if<QString>(&answer))
        return *folder;
    return std::nullopt;
}

} // namespace

TEST_F(DesktopFileManagerTest, IdentifierIsTheDefaultHandlerOfFolders)
{
    entry(QStringLiteral("system"), QStringLiteral("org.gnome.Nautilus"), "MimeType=inode/directory;\nCategories=System;FileManager;\n");
    entry(QStringLiteral("system"), QStringLiteral("pcmanfm"), "MimeType=inode/directory;\nCategories=System;FileManager;\n");
    // Claims folders like the other two but lacks the FileManager category, so it must not be
    // chosen when no list exists.
    entry(QStringLiteral("system"), QStringLiteral("code"), "MimeType=inode/directory;\n");

    // Without any list: an installed file manager.
    QString fallback = DesktopFileManager::identifier();
    // Both entries qualify equally, so the test does not fix which of them wins.
    EXPECT_TRUE(fallback == QStringLiteral("org.gnome.Nautilus") || fallback == QStringLiteral("pcmanfm")) << qPrintable(fallback);

    // The system's desktop-specific list, then the user's list above it; an id that is not
    // installed is passed over.
    writeFile(root.filePath(QStringLiteral("system/applications/gnome-mimeapps.list")),
              "[Default Applications]\ninode/directory=org.gnome.Nautilus.desktop\n");
    EXPECT_EQ(DesktopFileManager::identifier(), QStringLiteral("org.gnome.Nautilus"));
    // The user's list beats the system one, which still names Nautilus. Here code stands only
    // under Added Associations and does not count, gone has no entry file and is skipped, and
    // pcmanfm is left.
    writeFile(root.filePath(QStringLiteral("config/mimeapps.list")),
              "[Added Associations]\ninode/directory=code.desktop;\n[Default Applications]\n"
              "inode/directory=gone.desktop;pcmanfm.desktop;\n");
    EXPECT_EQ(DesktopFileManager::identifier(), QStringLiteral("pcmanfm"));

    // No connection of this name was ever opened, so the manager has no bus. Recognising an id has
    // to work from the entries and lists alone.
    DesktopFileManager manager(QDBusConnection(QStringLiteral("none")));
    EXPECT_TRUE(manager.isFileManager(QStringLiteral("pcmanfm")));
    // Installed and able to open folders, but not the default, so its windows do not count. The
    // next two lines show that ids are compared with case and that an empty id matches nothing.
    EXPECT_FALSE(manager.isFileManager(QStringLiteral("org.gnome.Nautilus")));
    EXPECT_FALSE(manager.isFileManager(QStringLiteral("PCManFM")));
    EXPECT_FALSE(manager.isFileManager(QString()));
}

// MATE names caja-folder-handler as the handler while Caja's windows belong to caja; without
// any list, the desktop's own file manager. Guards against the paste never firing there.
TEST_F(DesktopFileManagerTest, EveryIdOfTheFileManagerCounts)
{
    entry(QStringLiteral("system"), QStringLiteral("caja"), "Exec=caja %U\nMimeType=inode/directory;\nCategories=FileManager;\n");
    // Has neither a MimeType nor a category; what ties it to caja is that both Exec lines start
    // the same program.
    entry(QStringLiteral("system"), QStringLiteral("caja-folder-handler"), "Exec=caja --no-desktop %U\nNoDisplay=true\n");
    entry(QStringLiteral("system"), QStringLiteral("thunar"), "Exec=thunar %U\nMimeType=inode/directory;\nCategories=FileManager;\n");
    entry(QStringLiteral("system"), QStringLiteral("exo-file-manager"), "Exec=exo-open --launch FileManager %u\n");
    entry(QStringLiteral("system"), QStringLiteral("exo-web-browser"), "Exec=exo-open --launch WebBrowser %u\n");
    // Made before the desktop name and the lists below are set, and used after both lists: its
    // answers are expected to fit the state at the time of the call.
    DesktopFileManager manager(QDBusConnection(QStringLiteral("none")));

    env.set("XDG_CURRENT_DESKTOP", "MATE");
    EXPECT_EQ(DesktopFileManager::identifier(), QStringLiteral("caja"));
    writeFile(root.filePath(QStringLiteral("system/applications/mimeapps.list")),
              "[Default Applications]\ninode/directory=caja-folder-handler.desktop\n");
    // The configured handler comes first, followed by the other entry that runs the same program.
    // thunar runs another one and stays out, although it is a file manager too.
    EXPECT_EQ(DesktopFileManager::identifiers(), (QStringList { "caja-folder-handler", "caja" }));
    EXPECT_TRUE(manager.isFileManager(QStringLiteral("caja")));
    EXPECT_FALSE(manager.isFileManager(QStringLiteral("thunar")));

    // A launcher of whatever is configured makes no family of the entries that use it.
    writeFile(root.filePath(QStringLiteral("config/mimeapps.list")),
              "[Default Applications]\ninode/directory=exo-file-manager.desktop\n");
    // Both exo entries run exo-open, so grouping by program alone would add exo-web-browser and
    // take a browser window for a file manager's.
    EXPECT_EQ(DesktopFileManager::identifiers(), (QStringList { "exo-file-manager" }));
    EXPECT_FALSE(manager.isFileManager(QStringLiteral("exo-web-browser")));
}

// The last resort for file managers that tell no folder: the window title, only for a folder
// the process watches and only when exactly one such folder has that name. This process plays
// the file manager, watching folders as file managers do.
TEST_F(DesktopFileManagerTest, FolderFromTheTitleOnlyWhenUnambiguous)
{
    // The whole title comes first, since a folder's own name may contain a dash, then the part
    // before the separator. A hyphen and a long dash both separate, but only with something in
    // front: "- x" gives just itself, and a blank title gives nothing.
    EXPECT_EQ(DesktopFileManager::folderNamesInTitle(QStringLiteral("사진 - Thunar")), (QStringList { "사진 - Thunar", "사진" }));
    EXPECT_EQ(DesktopFileManager::folderNamesInTitle(QStringLiteral("a — Dolphin")), (QStringList { "a — Dolphin", "a" }));
    EXPECT_EQ(DesktopFileManager::folderNamesInTitle(QStringLiteral("/tmp/x - y")), (QStringList { "/tmp/x - y", "/tmp/x" }));
    EXPECT_EQ(DesktopFileManager::folderNamesInTitle(QStringLiteral("- x")), (QStringList { "- x" }));
    EXPECT_TRUE(DesktopFileManager::folderNamesInTitle(QStringLiteral("  ")).isEmpty());

    const QString home = root.filePath(QStringLiteral("home"));
    env.set("HOME", home.toUtf8());
    // Two names occur twice on purpose: 보고서 under work and old, 사진 at the top and under .hidden.
    // Which of them is watched has to decide.
    for (const char* folder : { "사진", "work/보고서", "old/보고서", "work/a", "deep/1/2/3/b", ".hidden/사진" })
        QDir().mkpath(home + QLatin1Char('/') + QString::fromUtf8(folder));
    // On Linux this holds inotify watches in the test process, which is what makes it look like a
    // file manager with these folders open.
    QFileSystemWatcher watcher;
    DesktopFileManager manager(QDBusConnection(QStringLiteral("none")));
    DesktopFileManager::Window window;
    window.processId = QCoreApplication::applicationPid();
    // Captures window by reference, so the change of processId at the end of the test reaches this
    // lookup too.
    const auto folderFor = [&](const QString& title) {
        window.title = title;
        return folderOf(manager.insertionFolder(window));
    };
    watcher.addPaths({ home + QStringLiteral("/사진"), home + QStringLiteral("/work/보고서"), home + QStringLiteral("/work/a"),
                       home + QStringLiteral("/deep/1/2/3/b") });
    // Checked first, because if the watches could not be read, the expectations of no folder below
    // would pass for the wrong reason.
    ASSERT_TRUE(DesktopFileManager::watchedFolders(window.processId).has_value());
    EXPECT_EQ(folderFor(QStringLiteral("사진 - Thunar")), home + QStringLiteral("/사진")); // not the hidden one
    EXPECT_EQ(folderFor(QStringLiteral("보고서 — Dolphin")), home + QStringLiteral("/work/보고서")); // the watched one
    // A title without any separator, and a folder several levels below home: the depth must not
    // hide it.
    EXPECT_EQ(folderFor(QStringLiteral("b")), home + QStringLiteral("/deep/1/2/3/b"));
    // Some titles carry the full path; it is taken as it stands, once the part after the dash is
    // dropped.
    EXPECT_EQ(folderFor(home + QStringLiteral("/work/a - Thunar")), home + QStringLiteral("/work/a"));
    EXPECT_EQ(folderFor(QStringLiteral("없음 - Thunar")), std::nullopt);
    EXPECT_EQ(folderFor(QStringLiteral("old")), std::nullopt); // there, but not shown
    // 홈 is a word for the home folder, not a name on disk. It gives nothing until home itself is
    // watched, and after that both the word and the real name "home" lead there.
    EXPECT_EQ(folderFor(QStringLiteral("홈 — Dolphin")), std::nullopt);
    watcher.addPath(home);
    EXPECT_EQ(folderFor(QStringLiteral("홈 — Dolphin")), home);
    EXPECT_EQ(folderFor(QStringLiteral("home - Thunar")), home);
    // The same title gave work/보고서 above. With old/보고서 watched as well, two folders fit, and no
    // answer is better than a wrong one.
    watcher.addPath(home + QStringLiteral("/old/보고서"));
    EXPECT_EQ(folderFor(QStringLiteral("보고서 - Thunar")), std::nullopt) << "two shown folders of that name";
    window.processId = 0;
    EXPECT_EQ(folderFor(QStringLiteral("사진 - Thunar")), std::nullopt) << "nothing confirms it";
}

// A table of what the file manager answers and the folder or error that must come of it.
// Guards against a paste going into a folder the user is not looking at.
TEST_F(DesktopFileManagerTest, InsertionFolderOnlyFromAnUnambiguousLocalWindow)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    const QString shown = root.filePath(QStringLiteral("보이는 폴더"));
    const QString other = root.filePath(QStringLiteral("other"));
    QDir().mkpath(shown);
    QDir().mkpath(other);
    // Fully encoded, so the space and the Korean letters arrive as percent escapes and must be
    // decoded to get the local path back.
    const QString shownUri = QUrl::fromLocalFile(shown).toString(QUrl::FullyEncoded);

    // One row: the map of window object paths to their locations that the service returns, and
    // what must come of it. kind is compared only when the answer is an error, so rows that expect
    // a folder leave it at its default.
    struct Case {
        const char* name;
        std::optional<Windows> windows; // none: the property is refused with the error below
        QString error;
        std::optional<QString> folder;
        FolderLookupError::Kind kind { FolderLookupError::Kind::other };
        QString front {}; // the front window's object path
    };
    // With no title to go by, a window's first location counts, as in the first row. Several
    // windows are fine if they agree on the folder. If they differ, only the front window's path
    // can decide: /w/2 picks its own folder, while /w/3, which is not listed, gives an error
    // rather than a guess.
    const QList<Case> cases {
        { "one window", Windows { { "/w/1", { shownUri, QUrl::fromLocalFile(other).toString() } } }, {}, shown },
        { "two windows on the same folder", Windows { { "/w/1", { shownUri } }, { "/w/2", { shownUri } } }, {}, shown },
        { "two windows on different folders", Windows { { "/w/1", { shownUri } }, { "/w/2", { QUrl::fromLocalFile(other).toString() } } }, {}, {} },
        { "two windows, the front one known", Windows { { "/w/1", { QUrl::fromLocalFile(other).toString() } }, { "/w/2", { shownUri } } }, {}, shown,
          FolderLookupError::Kind::other, QStringLiteral("/w/2") },
        { "the front one is not among them", Windows { { "/w/1", { shownUri } }, { "/w/2", { QUrl::fromLocalFile(other).toString() } } }, {}, {},
          FolderLookupError::Kind::other, QStringLiteral("/w/3") },
        { "no window", Windows {}, {}, {} },
        { "remote folder", Windows { { "/w/1", { QStringLiteral("sftp://host/home") } } }, {}, {} },
        { "missing folder", Windows { { "/w/1", { QUrl::fromLocalFile(root.filePath(QStringLiteral("gone"))).toString() } } }, {}, {} },
        { "property unknown", std::nullopt, QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), {} },
        { "refused", std::nullopt, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), {}, FolderLookupError::Kind::notAllowed },
    };
    // One manager serves all rows while the service behind it comes and goes, so an answer kept
    // from an earlier row would show up as a failure.
    DesktopFileManager manager(bus.connect(QStringLiteral("client")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one turn of the loop. Each row therefore counts its calls from zero, and after
        // the loop the name has no owner, which the last check of this test needs.
        FakeService fileManager(bus, QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                                [&](const QDBusMessage& call) {
                                    if (!c.windows)
                                        return call.createErrorReply(c.error, QStringLiteral("no"));
                                    // A property read answers with a variant, so the map is
                                    // wrapped in a QDBusVariant; sent bare, the reply would have
                                    // another signature.
                                    return call.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(*c.windows))));
                                });
        // An empty object path, as in most rows, means that the front window is not known.
        DesktopFileManager::Window front;
        front.objectPath = c.front;
        auto answer = manager.insertionFolder(front);
        EXPECT_EQ(folderOf(answer), c.folder);
        if (auto* error = std::get_if<FolderLookupError>(&answer)) {
            EXPECT_EQ(error->kind, c.kind);
            EXPECT_FALSE(error->description.isEmpty());
        }
        // Exactly one call for each lookup, also when the service refuses. This is asserted
        // because the next line takes the first call.
        ASSERT_EQ(fileManager.calls().size(), 1);
        EXPECT_EQ(fileManager.calls().constFirst().arguments(),
                  (QList<QVariant> { QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("OpenWindowsWithLocations") }));
    }

    // Nobody owns the name: an error, not a hang and not a started file manager.
    auto none = manager.insertionFolder();
    ASSERT_TRUE(std::holds_alternative<FolderLookupError>(none));
    EXPECT_EQ(std::get<FolderLookupError>(none).kind, FolderLookupError::Kind::other);
}

// Guards against a path with spaces, quotes or non-ASCII letters reaching the file manager as a
// different file.
TEST_F(DesktopFileManagerTest, SelectSendsTheFileUri)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeService fileManager(bus, QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                            [](const QDBusMessage& call) { return call.createReply(); });
    DesktopFileManager manager(bus.connect(QStringLiteral("client")));
    // The file is never created: select() has to pass the path on whether or not it exists. The
    // '#' matters most, since left bare in a URI it would start a fragment and cut the name off
    // there.
    const QString file = root.filePath(QStringLiteral("붙여넣은 이미지 \"1\" #2.png"));
    manager.select(file);
    // select() returns nothing to check, so the test waits until the call has arrived at the
    // service.
    ASSERT_TRUE(testsupport::waitFor([&] { return !fileManager.calls(QStringLiteral("ShowItems")).isEmpty(); }));
    const QList<QVariant> arguments = fileManager.calls(QStringLiteral("ShowItems")).constFirst().arguments();
    ASSERT_EQ(arguments.size(), 2);
    const QStringList uris = arguments[0].toStringList();
    ASSERT_EQ(uris.size(), 1);
    EXPECT_TRUE(uris[0].startsWith(QStringLiteral("file:///")));
    // Decoding must give the very same path back, which catches both a missing escape and a double
    // one.
    EXPECT_EQ(QUrl(uris[0]).toLocalFile(), file);
    // The second argument of ShowItems is the startup id; it is sent empty.
    EXPECT_EQ(arguments[1].toString(), QString());
}

// Only the [Default Applications] group counts, its first line for the type, read as a list of
// the desktop-entry format.
TEST(MimeAppsListTest, DefaultApplicationsOfAType)
{
    // Traced through: the commented line is skipped, the spaces around the key and the first value
    // are trimmed, the empty item between ";;" is dropped, and "\;" is a semicolon inside a name,
    // which gives a, b and "c;d". The second line for the type is ignored, and the Removed group
    // does not take a.desktop away again.
    const QByteArray list = "[Added Associations]\ninode/directory=code.desktop;\n"
                            "[Default Applications]\n# inode/directory=commented.desktop\n"
                            " inode/directory = a.desktop; b.desktop;;c\\;d.desktop\n"
                            "inode/directory=second.desktop\n"
                            "[Removed Associations]\ninode/directory=a.desktop\n";
    EXPECT_EQ(DesktopFileManager::defaultApplications(list, QStringLiteral("inode/directory")),
              (QStringList { "a.desktop", "b.desktop", "c;d.desktop" }));
    EXPECT_TRUE(DesktopFileManager::defaultApplications(list, QStringLiteral("text/plain")).isEmpty());
    // A line before any group header belongs to no group, so it does not count.
    EXPECT_TRUE(DesktopFileManager::defaultApplications("inode/directory=a.desktop\n", QStringLiteral("inode/directory")).isEmpty());
}

// Nautilus lists a window's tabs in their order, whichever is shown: the title picks the tab,
// and only when one tab alone has that name. Dolphin keeps an address with or without the
// slash at the end.
TEST_F(DesktopFileManagerTest, ShownTabAndFolderAddresses)
{
    const QString home = root.filePath(QStringLiteral("home"));
    env.set("HOME", home.toUtf8());
    const auto uri = [](const QString& path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); };
    // None of these folders is created by the test; the tab is picked by comparing names. The
    // result is the address exactly as listed, not a path.
    const QStringList tabs { uri(home + QStringLiteral("/a/reports")), uri(QStringLiteral("/tmp/보고서")), uri(home) };
    EXPECT_EQ(DesktopFileManager::tabNamedByTitle(tabs, QStringLiteral("보고서")), tabs[1]);
    EXPECT_EQ(DesktopFileManager::tabNamedByTitle(tabs, QStringLiteral("reports")), tabs[0]);
    // The home folder is also found by the word a title shows for it, here with a capital letter
    // its name on disk lacks.
    EXPECT_EQ(DesktopFileManager::tabNamedByTitle(tabs, QStringLiteral("Home")), tabs[2]);
    EXPECT_EQ(DesktopFileManager::tabNamedByTitle(tabs, QStringLiteral("다른 폴더")), std::nullopt);
    EXPECT_EQ(DesktopFileManager::tabNamedByTitle(tabs + QStringList { uri(QStringLiteral("/srv/reports")) },
                                                  QStringLiteral("reports")),
              std::nullopt)
        << "two tabs of that name";

    // Encoded forms come first, then plain ones, each without and with the final slash; a slash in
    // the input changes nothing. If encoding leaves the path as it is, the plain forms would be
    // repeats and are left out, and the root has a single form.
    EXPECT_EQ(DesktopFileManager::folderUrlForms(QStringLiteral("/tmp/a b/")),
              (QStringList { "file:///tmp/a%20b", "file:///tmp/a%20b/", "file:///tmp/a b", "file:///tmp/a b/" }));
    EXPECT_EQ(DesktopFileManager::folderUrlForms(QStringLiteral("/tmp/x")),
              (QStringList { "file:///tmp/x", "file:///tmp/x/" }));
    EXPECT_EQ(DesktopFileManager::folderUrlForms(QStringLiteral("/")), (QStringList { "file:///" }));
}

// A path bar's buttons from the shown folder up to its first (the root, or the home folder by
// its name or word), and a location entry's text: the folder only when it is one for sure.
TEST_F(DesktopFileManagerTest, FolderOfThePathBarAndTheLocationEntry)
{
    using platform::DesktopAccessibility;
    const QString home = root.filePath(QStringLiteral("home"));
    // These folders must really exist, as a path put together from buttons is accepted only if it
    // is there.
    QDir().mkpath(home + QStringLiteral("/a/보고서"));
    QDir().mkpath(root.filePath(QStringLiteral("x/보고서")));
    // The buttons run from the shown folder upwards, so the path is split and reversed:
    // /tmp/t/x/보고서 would become 보고서, x, t, tmp, and the rows add the root's button at the end.
    const QStringList outside = root.filePath(QStringLiteral("x/보고서")).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList up(outside.crbegin(), outside.crend());
    struct Case {
        const char* name;
        QStringList buttons;
        std::optional<QString> folder;
    };
    // The last button is the anchor, either the root or home, and the others are joined below it
    // in reverse: 보고서, a, home gives home/a/보고서. A drive's label is no anchor, because its mount
    // point is unknown. An empty name or ".." spoils the whole bar, and a single button is not
    // enough even if it names home.
    const QList<Case> cases {
        { "below home", { "보고서", "a", "home" }, home + QStringLiteral("/a/보고서") },
        { "home by its word", { "a", "Home" }, home + QStringLiteral("/a") },
        { "one level below home", { "a", "home" }, home + QStringLiteral("/a") },
        { "from the root", up + QStringList { "/" }, root.filePath(QStringLiteral("x/보고서")) },
        { "root without a name", up + QStringList { "" }, root.filePath(QStringLiteral("x/보고서")) },
        { "a drive's own name at the top", { "보고서", "x", "USB 드라이브" }, std::nullopt },
        { "a folder that is not there", { "없음", "a", "home" }, std::nullopt },
        { "a button without a name", { "", "a", "home" }, std::nullopt },
        { "a name that climbs", { "..", "a", "home" }, std::nullopt },
        { "one button", { "home" }, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopAccessibility::folderOfPathBar(c.buttons, home), c.folder) << c.name;

    const QString folder = home + QStringLiteral("/a/보고서");
    // The slash at the end is dropped, so the result compares equal to a folder found in another
    // way.
    EXPECT_EQ(DesktopAccessibility::folderOfLocation(folder + QLatin1Char('/')), folder);
    EXPECT_EQ(DesktopAccessibility::folderOfLocation(QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)), folder);
    EXPECT_EQ(DesktopAccessibility::folderOfLocation(QStringLiteral("보고서")), std::nullopt) << "typed, not a path";
    // The parent exists but this folder does not; text still being typed must not lead to the
    // parent instead.
    EXPECT_EQ(DesktopAccessibility::folderOfLocation(folder + QStringLiteral("/없")), std::nullopt) << "half typed";
    EXPECT_EQ(DesktopAccessibility::folderOfLocation(QStringLiteral("smb://server/share")), std::nullopt);
}
