/*
 * Checks the command line at two levels: the parser called in process, and the built program run
 * as a child whose output and exit code are inspected. The parser cases come from a table and
 * compare the chosen request, or just that an error was reported. The process tests share one
 * runner that fixes the child's display and home folders, then compare its output with the texts
 * CommandLine itself produces. Exit codes are part of the contract: 0 for an answer, 1 for no
 * display, 2 for a bad option.
 */
#include "app/CommandLine.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct ParseCase {
    const char* name;
    QStringList arguments;
    CommandLine::Request request;
    // When true, the request is not compared, so the R::run in those rows is only a filler.
    bool error;
};

class CommandLineParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParseTest, ReadsTheArguments)
{
    const ParseCase& c = GetParam();
    const CommandLine line = CommandLine::parse(c.arguments);
    EXPECT_EQ(!line.error.isEmpty(), c.error) << qPrintable(line.error);
    if (!c.error) {
        EXPECT_EQ(line.request, c.request);
    }
}

using R = CommandLine::Request;
// Rows in both orders pin the precedence: help beats version, version beats the panel, wherever
// they stand. An error beats them all, so --help followed by --bogus fails. Qt options that take a
// value use up the next argument: in "-platform xcb --show-panel" the xcb is no stray argument,
// while a final -platform is an error.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineParseTest,
    ::testing::Values(
        ParseCase { "none", {}, R::run, false },
        ParseCase { "help", { "--help" }, R::help, false },
        ParseCase { "shortHelp", { "-h" }, R::help, false },
        ParseCase { "version", { "--version" }, R::version, false },
        ParseCase { "helpWinsOverVersion", { "--version", "--help" }, R::help, false },
        ParseCase { "showPanel", { "--show-panel" }, R::showPanel, false },
        ParseCase { "showPanelWithQtOption", { "-platform", "xcb", "--show-panel" }, R::showPanel, false },
        ParseCase { "versionWinsOverShowPanel", { "--show-panel", "--version" }, R::version, false },
        ParseCase { "helpWinsOverShowPanel", { "--help", "--show-panel" }, R::help, false },
        ParseCase { "valueOnShowPanel", { "--show-panel=1" }, R::run, true },
        ParseCase { "qtOptionsPassThrough", { "-platform", "xcb", "--display=:1", "-reverse", "-session", "1a2b" }, R::run, false },
        ParseCase { "qtOptionBeforeVersion", { "-style", "fusion", "--version" }, R::version, false },
        ParseCase { "unknownLong", { "--bogus" }, R::run, true },
        ParseCase { "unknownShort", { "-x" }, R::run, true },
        ParseCase { "unknownAfterHelp", { "--help", "--bogus" }, R::run, true },
        ParseCase { "valueOnFlag", { "--version=2" }, R::run, true },
        ParseCase { "qtOptionWithoutValue", { "-platform" }, R::run, true },
        ParseCase { "strayArgument", { "file.txt" }, R::run, true },
        ParseCase { "loneDashes", { "--" }, R::run, true }),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

struct Outcome {
    int exitCode;
    QString out;
    QString err;
};

// The built program, with a display it cannot reach and empty home folders: answering must
// neither open the display (Qt would abort) nor create anything in the data or settings folders.
class CommandLineProcessTest : public ::testing::Test {
protected:
    // An absent optional leaves DISPLAY unset, whereas a null QString still counts as a value and
    // sets it to empty.
    Outcome run(const QStringList& arguments, const std::optional<QString>& display = QStringLiteral(":7391"))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        if (display)
            env.insert(QStringLiteral("DISPLAY"), *display);
        // Inherited values of these could steer Qt to another platform, and the result would then
        // depend on the machine running the test.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("HOME"), home.path());
        // The data and config folders are named but not made, so if the program creates either one
        // it shows up as an entry in home.
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(SORVEL_EXECUTABLE), arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        // An abort inside Qt ends as a crash, and the exit code means nothing then.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                 QString::fromUtf8(process.readAllStandardError()) };
    }
    void expectHomeUntouched()
    {
        // Hidden is needed to catch dot folders such as .config, which QDir otherwise passes over.
        EXPECT_TRUE(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    QTemporaryDir home;
};

} // namespace

TEST_F(CommandLineProcessTest, HelpAndVersionPrintAndExitWithoutStarting)
{
    const Outcome help = run({ QStringLiteral("--help") });
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, CommandLine::usage());
    EXPECT_TRUE(help.err.isEmpty()) << qPrintable(help.err);

    const Outcome version = run({ QStringLiteral("--version") });
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, CommandLine::versionText());
    // The comparison above takes its expected text from the same code, so this pins the program's
    // name independently.
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("sorvel ")));
    EXPECT_TRUE(version.err.isEmpty()) << qPrintable(version.err);
    expectHomeUntouched();
}

TEST_F(CommandLineProcessTest, UnknownOptionPrintsUsageToStandardErrorAndExitsTwo)
{
    const Outcome bad = run({ QStringLiteral("--bogus") });
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.out.isEmpty());
    EXPECT_TRUE(bad.err.contains(QStringLiteral("--bogus")));
    // The message naming the option comes first and the usage text closes the output.
    EXPECT_TRUE(bad.err.endsWith(CommandLine::usage()));
    expectHomeUntouched();
}

// Where Qt would find no X server, the program says so in one line and exits 1 instead of
// aborting in Qt; nothing is created in the home folders.
struct NoDisplayCase {
    const char* name;
    QStringList arguments;
    std::optional<QString> display; // DISPLAY; none: unset
    QByteArray reported;            // the display the line names
};

// Takes only the parameter interface, because TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class CommandLineNoDisplayTest : public CommandLineProcessTest, public ::testing::WithParamInterface<NoDisplayCase> { };

TEST_P(CommandLineNoDisplayTest, SaysSoAndExitsOne)
{
    const NoDisplayCase& c = GetParam();
    const Outcome outcome = run(c.arguments, c.display);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.out.isEmpty()) << qPrintable(outcome.out);
    EXPECT_EQ(outcome.err, CommandLine::noDisplayText(c.reported));
    // Matching noDisplayText alone would let that text grow to several lines; the count holds it
    // to one.
    EXPECT_EQ(outcome.err.count(QLatin1Char('\n')), 1);
    expectHomeUntouched();
}

// Unset and empty DISPLAY are both reported as an empty name. With DISPLAY at :7391 and -display
// :7392, the line must name :7392, the one Qt would use. Asking for the panel does not bypass the
// check.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineNoDisplayTest,
    ::testing::Values(NoDisplayCase { "unreachable", {}, QStringLiteral(":7391"), ":7391" },
                      NoDisplayCase { "unset", {}, std::nullopt, "" }, NoDisplayCase { "empty", {}, QString(), "" },
                      NoDisplayCase {
                          "qtOptionWinsOverDisplay", { "-display", ":7392" }, QStringLiteral(":7391"), ":7392" },
                      NoDisplayCase { "showPanel", { "--show-panel" }, std::nullopt, "" },
                      NoDisplayCase { "showPanelUnreachable", { "--show-panel" }, QStringLiteral(":7391"), ":7391" }),
    [](const ::testing::TestParamInfo<NoDisplayCase>& info) { return std::string(info.param.name); });

TEST_F(CommandLineProcessTest, HelpAndVersionNeedNoDisplay)
{
    for (const char* option : { "--help", "--version" }) {
        SCOPED_TRACE(option);
        // With DISPLAY unset, a display check made before these options are answered would give
        // exit code 1 here.
        const Outcome outcome = run({ QString::fromLatin1(option) }, std::nullopt);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_FALSE(outcome.out.isEmpty());
        EXPECT_TRUE(outcome.err.isEmpty()) << qPrintable(outcome.err);
    }
}

// Qt's -platform and -display decide whether and where the display is looked for.
TEST(CommandLineDisplayTest, QtOptionsNameThePlatformAndDisplay)
{
    const CommandLine given = CommandLine::parse({ "-platform", "offscreen", "--display=:4" });
    EXPECT_FALSE(given.startsOnX11());
    // The display is still read when the platform is not X11.
    EXPECT_EQ(given.display(), QByteArray(":4"));
    // What follows the colon is a plugin parameter, so the platform is still xcb.
    EXPECT_TRUE(CommandLine::parse({ "-platform", "xcb:nograb" }).startsOnX11());
    EXPECT_TRUE(CommandLine::parse({ "-platform=xcb" }).startsOnX11());
}
