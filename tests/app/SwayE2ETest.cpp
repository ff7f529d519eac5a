// The program in a wlroots Wayland session: a headless sway with XWayland, where the program's Qt
// runs on XWayland, the clipboard goes through data-control, the paste through a virtual keyboard,
// and the applications around it are Wayland clients.
#include "E2ESupport.h"
#include "TestSupport.h"
#include "WaylandSessionSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <memory>

#include <gtest/gtest.h>

using testsupport::spin;
using testsupport::waitFor;

namespace {

using waylandsession::storedSources;
using waylandsession::storedTexts;
using waylandsession::WaylandTextWindow;

// The user's keyboard: one virtual keyboard for the whole test, driven line by line.
class Keyboard {
public:
    Keyboard()
    {
        m_process.start(QStringLiteral(SORVEL_WAYLAND_KEYBOARD), QStringList {});
        m_ready = waitForLine("ready");
    }
    ~Keyboard()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000))
            m_process.kill();
    }
    bool isReady() const { return m_ready; }
    bool send(const QString& command)
    {
        m_process.write(command.toUtf8() + '\n');
        return waitForLine("ok");
    }

private:
    bool waitForLine(const QByteArray& expected)
    {
        const bool answered = waitFor([&] {
            m_output += m_process.readAllStandardOutput();
            return m_output.contains('\n') || m_process.state() == QProcess::NotRunning;
        }, 10000);
        const qsizetype end = m_output.indexOf('\n');
        const QByteArray line = end < 0 ? m_output : m_output.left(end);
        m_output.remove(0, end < 0 ? m_output.size() : end + 1);
        return answered && line == expected;
    }

    QProcess m_process;
    QByteArray m_output;
    bool m_ready { false };
};

class SwayE2ETest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsEmpty("SORVEL_WAYLAND_UNAVAILABLE"))
            GTEST_SKIP() << qPrintable(qEnvironmentVariable("SORVEL_WAYLAND_UNAVAILABLE"));
        // The test window's desktop entry gives it the name the history shows.
        const QString applications = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
        QDir().mkpath(applications);
        QFile entry(applications + QStringLiteral("/%1.desktop").arg(e2e::TestWindow::wmClass()));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Test window\nExec=true\n");
        entry.close();
        keyboard = std::make_unique<Keyboard>();
        ASSERT_TRUE(keyboard->isReady());
        sorvel = std::make_unique<e2e::Process>(QStringLiteral(SORVEL_EXECUTABLE), QStringList {}, QByteArray {},
                                                e2e::Process::Errors::merge);
        ASSERT_TRUE(sorvel->waitForOutput("start: accessibility trusted=true", 30000)) << sorvel->output().toStdString();
        spin(300);
    }
    void TearDown() override
    {
        if (sorvel)
            sorvel->stop();
    }
    static std::unique_ptr<e2e::Process> wlCopy(const QByteArray& bytes, const QString& type = QStringLiteral("text/plain;charset=utf-8"))
    {
        return std::make_unique<e2e::Process>(QStringLiteral("wl-copy"),
                                              QStringList { QStringLiteral("--foreground"), QStringLiteral("--type"), type }, bytes);
    }
    static void showPanel()
    {
        e2e::Process command(QStringLiteral(SORVEL_EXECUTABLE), { QStringLiteral("--show-panel") }, QByteArray {},
                             e2e::Process::Errors::merge);
        EXPECT_TRUE(command.finish(15000)) << command.output().toStdString();
        EXPECT_EQ(command.exitCode(), 0) << command.output().toStdString();
    }

    static bool focus(const QString& appId)
    {
        return e2e::run(QStringLiteral("swaymsg"), { QStringLiteral("[app_id=%1] focus").arg(appId) }).has_value();
    }

    std::unique_ptr<Keyboard> keyboard;
    std::unique_ptr<e2e::Process> sorvel;
};

// The road of a wlroots session: a Wayland client's copy is recorded while a Wayland window has
// the keyboard, a concealed copy is not, `sorvel --show-panel` opens the panel, a typed query
// chooses the entry and Return pastes it into the Wayland window; the clipboard outlives the
// client that copied.
TEST_F(SwayE2ETest, CopiesAreRecordedAndTheChosenEntryIsPastedIntoAWaylandWindow)
{
    // The notice that there is no tray opens a few seconds after the start and takes the
    // keyboard: it comes before the user's window does.
    ASSERT_TRUE(waitFor([] {
        return e2e::run(QStringLiteral("swaymsg"), { QStringLiteral("-t"), QStringLiteral("get_tree") })
            .value_or(QByteArray()).contains("\"class\": \"sorvel\"");
    }, 15000));
    spin(500);
    WaylandTextWindow window;
    ASSERT_TRUE(window.isReady());
    spin(500);
    {
        auto copy = wlCopy("wayland entry to paste");
        ASSERT_TRUE(waitFor([] { return storedTexts().value(0) == QStringLiteral("wayland entry to paste"); }, 10000))
            << storedTexts().join(u'|').toStdString() << sorvel->output().toStdString();
    }
    // Its owner gone, the clipboard still holds the copy.
    EXPECT_TRUE(waitFor([] { return e2e::run(QStringLiteral("wl-paste"), { QStringLiteral("--no-newline") }) == QByteArray("wayland entry to paste"); }, 5000));

    auto secret = wlCopy("secret", QStringLiteral("x-kde-passwordManagerHint"));
    spin(1500);
    auto newer = wlCopy("newer copy");
    ASSERT_TRUE(waitFor([] { return storedTexts().value(0) == QStringLiteral("newer copy"); }, 10000));
    EXPECT_EQ(storedTexts(), (QStringList { QStringLiteral("newer copy"), QStringLiteral("wayland entry to paste") }));

    // The user works in the Wayland window (the program's notice that there is no tray took the
    // keyboard when it opened), then asks for the panel.
    ASSERT_TRUE(focus(e2e::TestWindow::wmClass())) << "swaymsg";
    spin(300);
    showPanel();
    spin(1000);
    ASSERT_TRUE(keyboard->send(QStringLiteral("type paste")));
    spin(600);
    ASSERT_TRUE(keyboard->send(QStringLiteral("key Return")));
    EXPECT_TRUE(waitFor([&] { return window.text() == QStringLiteral("wayland entry to paste"); }, 8000))
        << window.text().toStdString() << "\n" << sorvel->output().toStdString();
}

// Which application a copy is made in comes from the compositor's list of windows, as X11 sees
// no Wayland window: a copy in a password manager's Wayland window is not recorded, one in
// another Wayland window is credited to that window's application.
TEST_F(SwayE2ETest, TheWaylandWindowInFrontDecidesWhetherAndUnderWhichNameACopyIsRecorded)
{
    WaylandTextWindow passwords(QStringLiteral("org.keepassxc.KeePassXC"));
    ASSERT_TRUE(passwords.isReady());
    WaylandTextWindow editor;
    ASSERT_TRUE(editor.isReady());

    ASSERT_TRUE(focus(QStringLiteral("org.keepassxc.KeePassXC")));
    spin(800);
    {
        auto copy = wlCopy("a password");
        spin(1500);
    }
    // The program remembers the application in front a moment before a copy too: the
    // switch is given time to be seen.
    ASSERT_TRUE(focus(e2e::TestWindow::wmClass()));
    spin(1200);
    auto copy = wlCopy("copied in the editor");
    ASSERT_TRUE(waitFor([] { return storedTexts().value(0) == QStringLiteral("copied in the editor"); }, 10000))
        << storedTexts().join(u'|').toStdString() << sorvel->output().toStdString();
    EXPECT_FALSE(storedTexts().contains(QStringLiteral("a password")));
    EXPECT_EQ(storedSources().value(0), QStringLiteral("Test window"));
}

} // namespace
