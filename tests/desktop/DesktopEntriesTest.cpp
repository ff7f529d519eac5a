/*
 * Checks how DesktopEntries finds .desktop files, parses them and matches them to windows and
 * menus. The look-ups take no folder argument, so the fixture points the XDG variables at
 * temporary folders and fixes the locale before each test writes its entries. Those entries are
 * then read back by id, by path or by window class, which exercises folder precedence, translation
 * and parsing together. The list and menu tests at the end hand their text straight to the parser
 * and need neither folders nor environment.
 */
#include "platform/desktop/freedesktop/DesktopEntries.h"
#include "TestSupport.h"
#include "XdgEnvironment.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::DesktopEntries;
using platform::DesktopEntry;
using testsupport::writeFile;

namespace {

// A user data folder and two system ones, all temporary.
class DesktopEntriesTest : public ::testing::Test {
protected:
    // Precedence runs user, local, system. The relative path stands between the two system
    // folders, so it must be skipped without ending the list, or the entries in "system" would be
    // lost. LC_ALL and LC_MESSAGES outrank LANG and are cleared so that the Korean locale takes
    // effect.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        env.set("XDG_DATA_HOME", folder(QStringLiteral("user")).toUtf8());
        env.set("XDG_DATA_DIRS", (folder(QStringLiteral("local")) + QStringLiteral(":relative/ignored:") + folder(QStringLiteral("system"))).toUtf8());
        env.unset("LC_ALL");
        env.unset("LC_MESSAGES");
        env.set("LANG", "ko_KR.UTF-8");
    }

    QString folder(const QString& name) const { return root.filePath(name); }
    // Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value. The
    // returned path is the one look-ups are expected to report.
    QString write(const QString& base, const QString& relative, const QByteArray& text)
    {
        QString path = folder(base) + QStringLiteral("/applications/") + relative;
        EXPECT_TRUE(writeFile(path, text));
        return path;
    }
    // The extra lines land in the [Desktop Entry] group after Exec, so each needs its own line
    // end.
    QString app(const QString& base, const QString& relative, const QByteArray& name, const QByteArray& extra = {})
    {
        return write(base, relative, "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=run\n" + extra);
    }

    QTemporaryDir root;
    // Declared after root and so destroyed before it: the environment goes first, then the folders
    // its variables name.
    testsupport::ScopedEnvironment env;
};

} // namespace

TEST_F(DesktopEntriesTest, FirstFolderWinsAndSubfoldersFormTheId)
{
    app(QStringLiteral("system"), QStringLiteral("org.example.Editor.desktop"), "System Editor");
    QString user = app(QStringLiteral("user"), QStringLiteral("org.example.Editor.desktop"), "User Editor");
    // A subfolder joins the id with a dash, so kde/dolphin.desktop becomes kde-dolphin. That is
    // also the id of the system file below, and local comes before system, so this one wins.
    QString nested = app(QStringLiteral("local"), QStringLiteral("kde/dolphin.desktop"), "Dolphin");
    app(QStringLiteral("system"), QStringLiteral("kde-dolphin.desktop"), "Shadowed");
    app(QStringLiteral("system"), QStringLiteral("gone.desktop"), "Gone");
    write(QStringLiteral("user"), QStringLiteral("gone.desktop"), "[Desktop Entry]\nHidden=true\n");
    write(QStringLiteral("system"), QStringLiteral("readme.txt"), "[Desktop Entry]\nName=Not an entry\n");

    auto editor = DesktopEntries::byId(QStringLiteral("org.example.Editor"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->name, QStringLiteral("User Editor"));
    EXPECT_EQ(editor->path, user);
    // The id is accepted with or without its suffix, and both forms give an equal entry.
    EXPECT_EQ(DesktopEntries::byId(QStringLiteral("org.example.Editor.desktop")), editor);

    auto dolphin = DesktopEntries::byId(QStringLiteral("kde-dolphin"));
    ASSERT_TRUE(dolphin);
    EXPECT_EQ(dolphin->path, nested);
    EXPECT_EQ(dolphin->name, QStringLiteral("Dolphin"));

    // A user's Hidden entry deletes the system one of the same id.
    auto gone = DesktopEntries::byId(QStringLiteral("gone"));
    ASSERT_TRUE(gone);
    // byId still returns the hidden entry, so a caller has to check the flag itself; forWindow
    // leaves it out.
    EXPECT_TRUE(gone->hidden);
    EXPECT_FALSE(DesktopEntries::forWindow(QStringLiteral("gone"), QStringLiteral("Gone")));

    EXPECT_FALSE(DesktopEntries::byId(QStringLiteral("readme")));
    EXPECT_FALSE(DesktopEntries::byId(QStringLiteral("missing")));
    EXPECT_FALSE(DesktopEntries::byId(QString()));

    // Six .desktop files were written but only three ids remain, since a shadowed file is not
    // listed a second time. The hidden entry is listed too. Sorting keeps the check independent of
    // the order in which all() returns them.
    QStringList ids;
    for (const DesktopEntry& entry : DesktopEntries::all())
        ids.append(entry.id);
    ids.sort();
    EXPECT_EQ(ids, (QStringList { QStringLiteral("gone"), QStringLiteral("kde-dolphin"), QStringLiteral("org.example.Editor") }));

    // atPath reads any file and names it by its place in the folders.
    auto atPath = DesktopEntries::atPath(nested);
    ASSERT_TRUE(atPath);
    EXPECT_EQ(atPath->id, QStringLiteral("kde-dolphin"));
    EXPECT_FALSE(DesktopEntries::atPath(folder(QStringLiteral("nowhere.desktop"))));
}

// Guards against a stale index: an application installed (or removed) while the program runs
// must be found (or no longer found) at once, also within the same instant of the clock.
TEST_F(DesktopEntriesTest, LookupSeesFilesAddedChangedAndRemovedSinceTheLastOne)
{
    // Asked before anything is written, when even the user's applications folder does not exist. A
    // look-up that remembered this state would miss both the new folder and the file in it.
    EXPECT_FALSE(DesktopEntries::byId(QStringLiteral("later")));
    QString path = app(QStringLiteral("user"), QStringLiteral("later.desktop"), "Later");
    auto found = DesktopEntries::byId(QStringLiteral("later"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, QStringLiteral("Later"));

    // The new name is longer, so the file's size differs even if both writes carry the same time
    // stamp.
    app(QStringLiteral("user"), QStringLiteral("later.desktop"), "Renamed Entry");
    EXPECT_EQ(DesktopEntries::byId(QStringLiteral("later"))->name, QStringLiteral("Renamed Entry"));

    QFile::remove(path);
    EXPECT_FALSE(DesktopEntries::byId(QStringLiteral("later")));
}

TEST_F(DesktopEntriesTest, NameFollowsTheUsersLanguage)
{
    // Country and modifier forms are preferred to the bare language. The file also holds forms
    // that must not be picked, such as Name[sr] when the locale asks for @latin.
    app(QStringLiteral("system"), QStringLiteral("files.desktop"), "Files",
        "Name[ko]=파일\nName[ko_KR]=파일 관리자\nName[de]=Dateien\nName[sr@latin]=Datoteke\nName[sr]=Датотеке\n");
    app(QStringLiteral("system"), QStringLiteral("plain.desktop"), "Plain", "Name[ja]=\n");

    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* files;
        const char* plain;
    };
    // The first non-empty variable of LC_ALL, LC_MESSAGES and LANG decides, and its encoding is
    // dropped. ko_KP.UTF-8 finds no Name[ko_KP] and falls back to Name[ko], while plain ko does
    // not reach for Name[ko_KR]. sr_RS.UTF-8@latin takes Name[sr@latin] ahead of Name[sr]. With no
    // matching translation the plain Name is used.
    const Case cases[] = {
        { "", "", "ko_KR.UTF-8", "파일 관리자", "Plain" },
        { "", "", "ko", "파일", "Plain" },
        { "", "", "ko_KP.UTF-8", "파일", "Plain" },
        { "", "de_DE.UTF-8", "ko_KR.UTF-8", "Dateien", "Plain" },
        { "ko_KR.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "파일 관리자", "Plain" },
        { "", "", "sr_RS.UTF-8@latin", "Datoteke", "Plain" },
        { "", "", "ja_JP.UTF-8", "Files", "Plain" }, // an empty translation counts as none
        { "", "", "C", "Files", "Plain" },
        { "", "", "", "Files", "Plain" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll) + "|" + c.lcMessages + "|" + c.lang);
        env.set("LC_ALL", c.lcAll);
        env.set("LC_MESSAGES", c.lcMessages);
        env.set("LANG", c.lang);
        EXPECT_EQ(DesktopEntries::atPath(folder(QStringLiteral("system/applications/files.desktop")))->name, QString::fromUtf8(c.files));
        EXPECT_EQ(DesktopEntries::byId(QStringLiteral("plain"))->name, QString::fromUtf8(c.plain));
    }
}

TEST_F(DesktopEntriesTest, ForWindowMatchesWindowClassesToEntries)
{
    app(QStringLiteral("system"), QStringLiteral("org.gnome.Terminal.desktop"), "Terminal", "StartupWMClass=Gnome-terminal\n");
    app(QStringLiteral("system"), QStringLiteral("org.keepassxc.KeePassXC.desktop"), "KeePassXC");
    app(QStringLiteral("system"), QStringLiteral("firefox-esr.desktop"), "Firefox", "StartupWMClass=Firefox-esr\n");
    app(QStringLiteral("system"), QStringLiteral("chrome-abc-Default.desktop"), "Web App", "StartupWMClass=crx_abc\n");
    app(QStringLiteral("system"), QStringLiteral("google-chrome.desktop"), "Chrome", "StartupWMClass=Google-chrome\n");
    app(QStringLiteral("system"), QStringLiteral("gimp.desktop"), "GIMP");
    // Its id would match the "site" window below, so only its type keeps it from being returned.
    write(QStringLiteral("system"), QStringLiteral("site.desktop"), "[Desktop Entry]\nType=Link\nName=Site\nURL=https://x\n");

    struct Case {
        const char* instance;
        const char* wmClass;
        const char* id; // "" when nothing matches
    };
    // The instance is tried before the class: crx_abc finds the web app although Google-chrome has
    // an entry of its own. When the instance matches nothing, as with Navigator or gimp-2.10, the
    // class decides. Letter case is ignored, so GIMP.desktop loses its suffix and matches the id
    // gimp.
    const Case cases[] = {
        { "gnome-terminal-server", "Gnome-terminal", "org.gnome.Terminal" }, // StartupWMClass
        { "keepassxc", "KeePassXC", "org.keepassxc.KeePassXC" },           // last part of a reverse-DNS id
        { "Navigator", "firefox-esr", "firefox-esr" },                      // StartupWMClass, any case
        { "crx_abc", "Google-chrome", "chrome-abc-Default" },               // the instance first
        { "google-chrome", "Google-chrome", "google-chrome" },
        { "gimp-2.10", "GIMP.desktop", "gimp" },                            // the id, without ".desktop"
        { "site", "Site", "" },                                             // a link is no application
        { "unknown", "Unknown", "" },
        { "", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.instance) + "/" + c.wmClass);
        auto entry = DesktopEntries::forWindow(QString::fromUtf8(c.instance), QString::fromUtf8(c.wmClass));
        // No match is turned into an empty string so that it compares equal to the table's "".
        EXPECT_EQ(entry ? entry->id : QString(), QString::fromUtf8(c.id));
    }
}

// Guards against a broken or hostile file ending the look-up or leaking keys of other groups.
TEST_F(DesktopEntriesTest, ParsingIsLenient)
{
    // Mixes CRLF and LF line ends, spaces around the equals sign, lines without a key or an equals
    // sign, and a second group. The first Name wins over the later one. In the file itself
    // Categories reads Utility;Text\;Editor;; and gives two items: the escaped semicolon stays
    // inside its item and the empty items at the end are dropped.
    QByteArray broken = "# comment\n\r\n[Desktop Entry]\r\nName = Caf\xc3\xa9 \xff\xfe Bad\r\n"
                        "Exec=\"/opt/my app/run\" %U\nCategories=Utility;Text\\;Editor;;\nNoDisplay=true\n"
                        "Comment=line\\sbreak\\n\nName=Second Name Ignored\ngarbage line without equals\n=no key\n"
                        "[Desktop Action new]\nName=New Window\nStartupWMClass=stolen\n";
    QString path = write(QStringLiteral("system"), QStringLiteral("broken.desktop"), broken);
    auto entry = DesktopEntries::atPath(path);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->name.startsWith(QStringLiteral("Café ")));
    // The bytes c3 a9 are valid UTF-8 for é, while ff and fe are not. They become replacement
    // characters and the rest of the name is kept.
    EXPECT_TRUE(entry->name.contains(QChar(0xFFFD)));
    EXPECT_EQ(entry->exec, QStringLiteral("\"/opt/my app/run\" %U"));
    EXPECT_EQ(entry->categories, (QStringList { QStringLiteral("Utility"), QStringLiteral("Text;Editor") }));
    EXPECT_TRUE(entry->noDisplay);
    EXPECT_FALSE(entry->hidden);
    // StartupWMClass stands in the action group. If it leaked into the entry, windows of that
    // class would be matched to this application.
    EXPECT_TRUE(entry->startupWMClass.isEmpty());

    // Missing keys, an entry group after another group, escapes.
    auto late = DesktopEntries::atPath(write(QStringLiteral("system"), QStringLiteral("late.desktop"),
                                             "[Other]\nName=Wrong\n[Desktop Entry]\nName=A\\sB\\\\C\n"));
    // The file holds A\sB\\C, where \s is a space and the doubled backslash a single one. The Name
    // in the earlier [Other] group is not taken.
    ASSERT_TRUE(late);
    EXPECT_EQ(late->name, QStringLiteral("A B\\C"));
    EXPECT_TRUE(late->exec.isEmpty());
    EXPECT_TRUE(late->categories.isEmpty());

    // Without a [Desktop Entry] group there is no entry at all, rather than one with empty fields.
    EXPECT_FALSE(DesktopEntries::atPath(write(QStringLiteral("system"), QStringLiteral("empty.desktop"), "")));
    EXPECT_FALSE(DesktopEntries::atPath(write(QStringLiteral("system"), QStringLiteral("noise.desktop"), QByteArray(4096, '\xff'))));

    // A huge file: the entry at its start is read, the rest is not.
    QByteArray huge = "[Desktop Entry]\nName=Huge\n" + QByteArray(3 << 20, '#') + "\nExec=never\n";
    // The filler is one comment line of 3 << 20 = 3145728 bytes. The Exec line behind it is well
    // formed, so an empty exec shows that reading stopped before reaching it.
    auto big = DesktopEntries::atPath(write(QStringLiteral("system"), QStringLiteral("huge.desktop"), huge));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->name, QStringLiteral("Huge"));
    EXPECT_TRUE(big->exec.isEmpty());
}

// An escape is read as one unit before the ';' that follows it is looked at: "a\\;" is the item
// a\ and then a separator, where "c\;d" is the one item c;d.
TEST(DesktopEntryListTest, EscapesAreReadBeforeSeparators)
{
    struct Case {
        const char* value;
        QStringList items;
    };
    // In x\\\;y the first two characters give a backslash and the next two a semicolon, so it
    // stays one item, x\;y. The \s before " lead" adds a second leading space. Empty items are
    // dropped, while an unknown escape such as \q and a lone backslash at the end are kept as
    // written.
    const QList<Case> cases {
        { R"(a\\;b;c\;d;)", { R"(a\)", "b", "c;d" } },
        { R"(x\\\;y)", { R"(x\;y)" } },
        { R"(\s lead;tab\there;new\nline)", { "  lead", "tab\there", "new\nline" } },
        { R"(a;;b;)", { "a", "b" } },
        { R"(keep\q;end\)", { R"(keep\q)", R"(end\)" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DesktopEntries::listValue(QString::fromUtf8(c.value)), c.items);
    }
    // The same text through the whole parser. If the value were unescaped before it was split,
    // a\\;b would first become a\;b and then read as the single item a;b.
    auto entry = DesktopEntries::fromBytes("[Desktop Entry]\nCategories=a\\\\;b;c\\;d;\n", QStringLiteral("x"), {});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->categories, (QStringList { QStringLiteral("a\\"), QStringLiteral("b"), QStringLiteral("c;d") }));
}

// Only what the desktop's menus show may be offered as an application to choose: a wrong answer
// either offers helpers nobody launches, or hides an application the user sees in the menu.
TEST(DesktopEntryMenuTest, ShownInMenusFollowsTheEntryAndTheCurrentDesktop)
{
    struct Case {
        const char* name;
        QByteArray extra;
        // A colon-separated list of desktop names, passed in as an argument so that the result
        // does not depend on the session running the tests.
        const char* desktop;
        bool shown;
    };
    // One matching part of the list is enough: ubuntu:GNOME satisfies OnlyShowIn=XFCE;gnome;
    // without regard to case, and is equally shut out by NotShowIn=GNOME;. With no desktop known
    // nothing can match, so an entry with OnlyShowIn stays hidden.
    const QList<Case> cases {
        { "plain application", "Type=Application\n", "GNOME", true },
        { "no type reads as an application", "", "", true },
        { "link", "Type=Link\n", "GNOME", false },
        { "kept out of menus", "Type=Application\nNoDisplay=true\n", "GNOME", false },
        { "deleted by the user", "Type=Application\nHidden=true\n", "GNOME", false },
        { "only on another desktop", "Type=Application\nOnlyShowIn=KDE;\n", "GNOME", false },
        { "only on this desktop, any case", "Type=Application\nOnlyShowIn=XFCE;gnome;\n", "ubuntu:GNOME", true },
        { "only somewhere, no desktop known", "Type=Application\nOnlyShowIn=KDE;\n", "", false },
        { "not on this desktop", "Type=Application\nNotShowIn=GNOME;\n", "ubuntu:GNOME", false },
        { "not on another desktop", "Type=Application\nNotShowIn=KDE;\n", "GNOME", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's lines follow Name in the same group, so a case with no lines tests an entry
        // that has no Type key.
        const auto entry = DesktopEntries::fromBytes("[Desktop Entry]\nName=App\n" + c.extra, QStringLiteral("app"),
                                                     {});
        ASSERT_TRUE(entry);
        EXPECT_EQ(DesktopEntries::shownInMenus(*entry, QString::fromLatin1(c.desktop)), c.shown);
    }
}
