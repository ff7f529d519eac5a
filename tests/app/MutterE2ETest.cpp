// The program in a GNOME Wayland session: a headless mutter with XWayland, where the program's
// Qt runs on XWayland and the applications around it are Wayland clients.
#include "E2ESupport.h"
#include "TestSupport.h"
#include "WaylandSessionSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <memory>

#include <gtest/gtest.h>

using testsupport::spin;
using testsupport::waitFor;

namespace {

using waylandsession::storedTexts;
using waylandsession::WaylandTextWindow;

class MutterE2ETest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("SORVEL_E2E_WM") != QLatin1String("mutter-wayland"))
            GTEST_SKIP() << "runs only in the headless mutter session of with-mutter-session.sh";
        // The user's keyboard: Wayland clients that take the clipboard want one on the seat.
        keyboard = std::make_unique<e2e::Process>(QStringLiteral(SORVEL_MUTTER_KEYBOARD), QStringList {}, QByteArray {},
                                                  e2e::Process::Errors::merge);
        ASSERT_TRUE(keyboard->waitForOutput("ready", 15000)) << keyboard->output().toStdString();
    }
    void TearDown() override
    {
        if (sorvel)
            sorvel->stop();
    }

    void startSorvel()
    {
        sorvel = std::make_unique<e2e::Process>(QStringLiteral(SORVEL_EXECUTABLE), QStringList {}, QByteArray {},
                                                e2e::Process::Errors::merge);
        ASSERT_TRUE(sorvel->waitForOutput("start: accessibility trusted=true", 30000)) << sorvel->output().toStdString();
        ASSERT_TRUE(sorvel->waitForOutput("start: panel ready", 30000)) << sorvel->output().toStdString();
    }
    // A copy made by a Wayland client, as wl-copy makes it; the returned process keeps it.
    static std::unique_ptr<e2e::Process> waylandCopy(const QString& text)
    {
        auto copy = std::make_unique<e2e::Process>(QStringLiteral("wl-copy"), QStringList { QStringLiteral("--foreground"), text },
                                                   QByteArray {}, e2e::Process::Errors::merge);
        return copy;
    }
    static void showPanel()
    {
        e2e::Process command(QStringLiteral(SORVEL_EXECUTABLE), { QStringLiteral("--show-panel") }, QByteArray {},
                             e2e::Process::Errors::merge);
        EXPECT_TRUE(command.finish(15000)) << command.output().toStdString();
        EXPECT_EQ(command.exitCode(), 0) << command.output().toStdString();
    }
    // The program's visible windows on XWayland (the panel, when it is open).
    QStringList visibleWindows() const
    {
        const auto ids = e2e::run(QStringLiteral("xdotool"), { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                               QStringLiteral("--pid"), QString::number(sorvel->pid()) });
        return ids ? QString::fromUtf8(*ids).split(u'\n', Qt::SkipEmptyParts) : QStringList {};
    }
    // Types X key symbols on a keyboard of the session, as the user would.
    static bool type(std::initializer_list<quint32> keysyms)
    {
        QStringList arguments;
        for (quint32 keysym : keysyms)
            arguments << QStringLiteral("0x%1").arg(keysym, 0, 16);
        e2e::Process typing(QStringLiteral(SORVEL_MUTTER_KEYBOARD), arguments);
        return typing.finish(15000) && typing.exitCode() == 0;
    }

    std::unique_ptr<e2e::Process> keyboard;
    std::unique_ptr<e2e::Process> sorvel;
};

// XWayland hands what Wayland clients copy on to X11, so the program records it as any copy,
// also while no X window has the keyboard.
TEST_F(MutterE2ETest, CopyOfAWaylandClientIsRecorded)
{
    startSorvel();
    auto first = waylandCopy(QStringLiteral("웨일랜드에서 복사한 글"));
    ASSERT_TRUE(waitFor([] { return storedTexts().value(0) == QStringLiteral("웨일랜드에서 복사한 글"); }, 10000))
        << storedTexts().join(u'|').toStdString() << sorvel->output().toStdString();
    auto second = waylandCopy(QStringLiteral("second Wayland copy"));
    ASSERT_TRUE(waitFor([] { return storedTexts().value(0) == QStringLiteral("second Wayland copy"); }, 10000))
        << storedTexts().join(u'|').toStdString();
    spin(800);
    EXPECT_EQ(storedTexts(), (QStringList { QStringLiteral("second Wayland copy"), QStringLiteral("웨일랜드에서 복사한 글") }));
}

// A password manager's copy is not recorded, nor is its text when GNOME's clipboard keeper
// offers it again, unmarked, once the password manager quit.
TEST_F(MutterE2ETest, ConcealedCopyStaysOutWhenTheKeeperOffersItAgain)
{
    startSorvel();
    const QString secret = QStringLiteral("비밀번호 hunter2");
    {
        e2e::TestWindow::Options options;
        options.offers = { QStringLiteral("x-kde-passwordManagerHint=secret") };
        options.offerText = secret;
        e2e::TestWindow manager(options);
        ASSERT_TRUE(manager.isReady());
        ASSERT_TRUE(sorvel->waitForOutput("a copy marked to be kept out of the history", 20000))
            << sorvel->output().toStdString();
    }
    ASSERT_TRUE(sorvel->waitForOutput("came back unmarked from a clipboard keeper", 20000))
        << sorvel->output().toStdString();
    auto after = waylandCopy(QStringLiteral("after the password"));
    ASSERT_TRUE(waitFor([] { return storedTexts().value(0) == QStringLiteral("after the password"); }, 10000))
        << storedTexts().join(u'|').toStdString();
    EXPECT_EQ(storedTexts(), QStringList { QStringLiteral("after the password") });
}

// GNOME binds no global key for an X client: its custom shortcut runs sorvel --show-panel,
// which opens the running copy's panel and closes it the second time.
TEST_F(MutterE2ETest, ShowPanelCommandTogglesThePanel)
{
    startSorvel();
    ASSERT_TRUE(visibleWindows().isEmpty()) << visibleWindows().join(u' ').toStdString();
    showPanel();
    EXPECT_TRUE(waitFor([this] { return !visibleWindows().isEmpty(); }, 8000)) << sorvel->output().toStdString();
    showPanel();
    EXPECT_TRUE(waitFor([this] { return visibleWindows().isEmpty(); }, 8000)) << visibleWindows().join(u' ').toStdString();
}

// The paste into a Wayland application: the entry chosen in the panel arrives in a native
// Wayland text field, typed as Ctrl+V through mutter's remote-desktop keyboard.
TEST_F(MutterE2ETest, ChosenEntryIsPastedIntoAWaylandWindow)
{
    startSorvel();
    {
        auto copy = waylandCopy(QStringLiteral("붙여넣을 항목"));
        ASSERT_TRUE(waitFor([] { return storedTexts().value(0) == QStringLiteral("붙여넣을 항목"); }, 10000))
            << storedTexts().join(u'|').toStdString();
    }
    {
        auto other = waylandCopy(QStringLiteral("newer copy"));
        ASSERT_TRUE(waitFor([] { return storedTexts().value(0) == QStringLiteral("newer copy"); }, 10000));
    }
    WaylandTextWindow window;
    ASSERT_TRUE(window.isReady()) << window.process().output().toStdString();
    spin(800);
    // The window has the keyboard: a typed key arrives there.
    ASSERT_TRUE(type({ 'z' }));
    ASSERT_TRUE(window.waitForText(QStringLiteral("z"))) << window.text().toStdString();

    showPanel();
    ASSERT_TRUE(waitFor([this] { return !visibleWindows().isEmpty(); }, 8000)) << sorvel->output().toStdString();
    spin(500);
    // The newest entry is chosen; Down moves to the one before it.
    ASSERT_TRUE(type({ 0xff54, 0xff0d })); // Down, Return
    EXPECT_TRUE(window.waitForText(QStringLiteral("z붙여넣을 항목"))) << window.text().toStdString() << "\n"
                                                                      << sorvel->output().toStdString();
}

} // namespace
