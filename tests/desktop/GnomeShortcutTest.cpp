/*
 * Runs GnomeShortcut against the real gsettings tool, with settings redirected to a temporary
 * folder, and reads the results back through separate gsettings processes. The fixture prepares
 * that redirection and skips its test where the tool or schema is absent. The conversions of
 * string lists and key combinations are tested without the fixture, so they run even on machines
 * without GNOME.
 */
#include "platform/desktop/gnome/GnomeShortcut.h"
#include "TestSupport.h"
#include "XdgEnvironment.h"
#include "platform/Keys.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::GnomeShortcut;

namespace {

// GNOME's settings in a key file of a temporary folder instead of the user's dconf database.
class GnomeShortcutTest : public ::testing::Test {
protected:
    // The environment has to be changed before isAvailable() or any gsettings process runs, since
    // child processes inherit it. With the keyfile backend, GSettings stores its values below
    // XDG_CONFIG_HOME.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        env.set("GSETTINGS_BACKEND", "keyfile");
        env.set("XDG_CONFIG_HOME", home.path().toUtf8());
        if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty() || !GnomeShortcut::isAvailable())
            GTEST_SKIP()
                << "gsettings or GNOME's shortcut schema is not installed (tools/install-deps.sh installs them)";
    }
    // Returns the value as gsettings prints it, trimmed but still in GVariant text form, so a
    // string keeps its surrounding quotes and the expectations include them.
    static QString get(const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The Korean shortcut name has to be printed as UTF-8 for the fromUtf8() below to read it,
        // whatever locale the tests run in.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("gsettings"), QStringList { QStringLiteral("get") } + arguments);
        process.waitForFinished();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    static QString entry(const QString& key)
    {
        // The entry's schema has no fixed path, so gsettings needs it as schema:path.
        return get({ GnomeShortcut::entrySchema + u':' + GnomeShortcut::entryPath, key });
    }
    static QString list() { return get({ GnomeShortcut::listSchema, QStringLiteral("custom-keybindings") }); }

    // Declared before env, so it is destroyed after it: the folder outlasts the object that holds
    // the variables pointing into it.
    QTemporaryDir home;
    testsupport::ScopedEnvironment env;
};

} // namespace

// The user's own shortcuts stay; the program's is listed once, and adding it again with other
// keys changes its keys.
TEST_F(GnomeShortcutTest, AddsItsShortcutBesideTheUsersOwnOnce)
{
    const QString own = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");
    // execute() waits for the process to end, so the user's entry is stored before GnomeShortcut
    // looks at the list.
    QProcess::execute(QStringLiteral("gsettings"),
                      { QStringLiteral("set"), GnomeShortcut::listSchema, QStringLiteral("custom-keybindings"),
                        GnomeShortcut::formatStringList({ own }) });
    EXPECT_FALSE(GnomeShortcut::isListed());
    ASSERT_EQ(GnomeShortcut::add(QStringLiteral("소르벨 기록 창"), QStringLiteral("sorvel --show-panel"),
                                 QStringLiteral("<Shift><Super>v")),
              std::nullopt);
    EXPECT_TRUE(GnomeShortcut::isListed());
    // Order matters here: the program's path is appended after the user's entry.
    EXPECT_EQ(GnomeShortcut::parseStringList(list()), (QStringList { own, GnomeShortcut::entryPath }));
    EXPECT_EQ(entry(QStringLiteral("name")), QStringLiteral("'소르벨 기록 창'"));
    EXPECT_EQ(entry(QStringLiteral("command")), QStringLiteral("'sorvel --show-panel'"));
    EXPECT_EQ(entry(QStringLiteral("binding")), QStringLiteral("'<Shift><Super>v'"));

    // Same name and command with a new binding: the list must stay at two paths while the stored
    // binding changes.
    ASSERT_EQ(GnomeShortcut::add(QStringLiteral("소르벨 기록 창"), QStringLiteral("sorvel --show-panel"),
                                 QStringLiteral("<Control>grave")),
              std::nullopt);
    EXPECT_EQ(GnomeShortcut::parseStringList(list()), (QStringList { own, GnomeShortcut::entryPath }));
    EXPECT_EQ(entry(QStringLiteral("binding")), QStringLiteral("'<Control>grave'"));
}

TEST(GnomeShortcutText, StringListsReadAndWrittenAsGsettingsDoes)
{
    struct Case {
        const char* text;
        std::optional<QStringList> items;
    };
    // Text that is no proper list, such as an unclosed quote or a missing comma, gives nullopt,
    // which stays distinct from a valid empty list. In the fourth case C++ escaping leaves two
    // backslashes in the text, and parsing turns them into one.
    const Case cases[] = {
        { "@as []", QStringList {} },
        { "[]", QStringList {} },
        { "['/a/', '/b/']", QStringList { QStringLiteral("/a/"), QStringLiteral("/b/") } },
        { "[\"it's\", 'back\\\\slash']", QStringList { QStringLiteral("it's"), QStringLiteral("back\\slash") } },
        { "['no end]", std::nullopt },
        { "['a' 'b']", std::nullopt },
        { "nothing", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GnomeShortcut::parseStringList(QString::fromUtf8(c.text)), c.items) << c.text;
    // A quote, a backslash and non-ASCII text must survive being formatted and parsed again.
    const QStringList tricky { QStringLiteral("it's"), QStringLiteral("a\\b"), QStringLiteral("기록") };
    EXPECT_EQ(GnomeShortcut::parseStringList(GnomeShortcut::formatStringList(tricky)), tricky);
    // A bare [] does not say what its elements are, so the empty list is written with its type.
    EXPECT_EQ(GnomeShortcut::formatStringList({}), QStringLiteral("@as []"));
}

TEST(GnomeShortcutText, PresetsInGnomesKeyForm)
{
    using namespace platform::keys;
    // Modifiers are bit flags, so the order they are combined in is lost and the output has its
    // own: Shift precedes Super here although cmdKey is named first. The letter stays lower case
    // even with Shift.
    EXPECT_EQ(GnomeShortcut::accelerator(ansiV, cmdKey | shiftKey), QStringLiteral("<Shift><Super>v"));
    EXPECT_EQ(GnomeShortcut::accelerator(ansiV, optionKey | cmdKey), QStringLiteral("<Alt><Super>v"));
    EXPECT_EQ(GnomeShortcut::accelerator(ansiV, controlKey | cmdKey), QStringLiteral("<Control><Super>v"));
    EXPECT_EQ(GnomeShortcut::accelerator(ansiGrave, controlKey), QStringLiteral("<Control>grave"));
    // A key code without a known name gives nullopt rather than a string of modifiers alone.
    EXPECT_EQ(GnomeShortcut::accelerator(-1, cmdKey), std::nullopt);
}
