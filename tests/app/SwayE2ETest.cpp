// The program in a wlroots Wayland session: a headless sway with XWayland, where the program's Qt
// runs on XWayland, the clipboard goes through data-control, the paste through a virtual keyboard,
// and the applications around it are Wayland clients.
#include "E2ESupport.h"
#include "TestSupport.h"
#include "WaylandSessionSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <functional>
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
    // Hangul of the queries the tests type, which the keyboard's standard layout has no key for.
    static QString hangul() { return QStringLiteral("웨이랜드"); }

    Keyboard()
    {
        m_process.start(QStringLiteral(SORVEL_WAYLAND_KEYBOARD), QStringList { hangul() });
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
        const QString applications = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/applications");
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

    // The application id of the window with the keyboard, as sway's tree gives it.
    static QString focusedAppId()
    {
        const QByteArray tree = e2e::run(QStringLiteral("swaymsg"),
                                         { QStringLiteral("-t"), QStringLiteral("get_tree") })
                                    .value_or(QByteArray());
        std::function<QString(const QJsonObject&)> find = [&](const QJsonObject& node) -> QString {
            if (node.value(QStringLiteral("focused")).toBool())
                return node.value(QStringLiteral("app_id"))
                    .toString(node.value(QStringLiteral("window_properties"))
                                  .toObject()
                                  .value(QStringLiteral("class"))
                                  .toString());
            for (const char* children : { "nodes", "floating_nodes" })
                for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
                    if (const QString found = find(child.toObject()); !found.isEmpty())
                        return found;
            return {};
        };
        return find(QJsonDocument::fromJson(tree).object());
    }
    // Gives the window of this application the keyboard, once sway has it in its tree.
    static bool focus(const QString& appId)
    {
        return waitFor(
            [&] {
                e2e::run(QStringLiteral("swaymsg"), { QStringLiteral("[app_id=%1] focus").arg(appId) });
                return focusedAppId() == appId;
            },
            5000);
    }

    // The program's visible windows on XWayland.
    QStringList visibleWindows() const
    {
        const auto ids = e2e::run(QStringLiteral("xdotool"),
                                  { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                    QString::number(sorvel->pid()) });
        return ids ? QString::fromUtf8(*ids).split(u'\n', Qt::SkipEmptyParts) : QStringList {};
    }
    static bool isSway() { return qEnvironmentVariable("SORVEL_E2E_WM") == QLatin1String("sway"); }

    std::unique_ptr<Keyboard> keyboard;
    std::unique_ptr<e2e::Process> sorvel;
};

// The road of a wlroots session: a Wayland client's copy is recorded while a Wayland window has
// the keyboard, a concealed copy is not, the notice that there is no tray leaves the keyboard
// where it is, `sorvel --show-panel` opens the panel, a query typed in Hangul chooses the entry
// and Return pastes it into the Wayland window; the clipboard outlives the client that copied.
TEST_F(SwayE2ETest, CopiesAreRecordedAndTheChosenEntryIsPastedIntoAWaylandWindow)
{
    if (!isSway())
        GTEST_SKIP() << "drives sway through its IPC";
    const QString entry = QStringLiteral("붙여넣을 웨이랜드 항목");
    WaylandTextWindow window;
    ASSERT_TRUE(window.isReady());
    ASSERT_TRUE(focus(e2e::TestWindow::wmClass())) << "swaymsg";
    spin(500);
    {
        auto copy = wlCopy(entry.toUtf8());
        ASSERT_TRUE(waitFor([&] { return storedTexts().value(0) == entry; }, 10000))
            << storedTexts().join(u'|').toStdString() << sorvel->output().toStdString();
    }
    // Its owner gone, the clipboard still holds the copy.
    EXPECT_TRUE(waitFor(
        [&] { return e2e::run(QStringLiteral("wl-paste"), { QStringLiteral("--no-newline") }) == entry.toUtf8(); },
        5000));

    auto secret = wlCopy("secret", QStringLiteral("x-kde-passwordManagerHint"));
    spin(1500);
    auto newer = wlCopy("newer copy");
    ASSERT_TRUE(waitFor([] { return storedTexts().value(0) == QStringLiteral("newer copy"); }, 10000));
    EXPECT_EQ(storedTexts(), (QStringList { QStringLiteral("newer copy"), entry }));

    // The notice that there is no tray comes a few seconds after the start; the user goes on
    // typing in their window.
    ASSERT_TRUE(waitFor(
        [] {
            return !e2e::run(QStringLiteral("xdotool"),
                             { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--classname"),
                               QStringLiteral("sorvel") })
                        .value_or(QByteArray())
                        .trimmed()
                        .isEmpty();
        },
        15000));
    spin(500);
    EXPECT_EQ(focusedAppId(), e2e::TestWindow::wmClass());

    showPanel();
    ASSERT_TRUE(waitFor([] { return focusedAppId() == QStringLiteral("sorvel"); }, 8000))
        << "the panel has the keyboard";
    ASSERT_TRUE(keyboard->send(QStringLiteral("type 웨이랜드")));
    spin(600);
    ASSERT_TRUE(keyboard->send(QStringLiteral("key Return")));
    EXPECT_TRUE(waitFor([&] { return window.text() == entry; }, 8000)) << window.text().toStdString() << "\n"
                                                                       << sorvel->output().toStdString();
}

// Which application a copy is made in comes from the compositor's list of windows, as X11 sees
// no Wayland window: a copy in a password manager's Wayland window is not recorded, one in
// another Wayland window is credited to that window's application.
TEST_F(SwayE2ETest, TheWaylandWindowInFrontDecidesWhetherAndUnderWhichNameACopyIsRecorded)
{
    if (!isSway())
        GTEST_SKIP() << "drives sway through its IPC";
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
    EXPECT_FALSE(storedTexts().contains(QStringLiteral("a password")))
        << storedSources().join(u'|').toStdString() << sorvel->output().toStdString();
    EXPECT_EQ(storedSources().value(0), QStringLiteral("Test window"));
}

// The panel has the keyboard on every wlroots compositor, not the Wayland window behind it: a key
// typed once it is open reaches it (Esc closes it), and the window gets nothing.
TEST_F(SwayE2ETest, TheOpenPanelHasTheKeyboard)
{
    // The notice that there is no tray comes first, so that it takes nothing from what follows.
    ASSERT_TRUE(waitFor([&] { return visibleWindows().size() == 1; }, 15000)) << sorvel->output().toStdString();
    const QString notice = visibleWindows().value(0);
    WaylandTextWindow window;
    ASSERT_TRUE(window.isReady());
    ASSERT_TRUE(waitFor(
        [&] {
            keyboard->send(QStringLiteral("type z"));
            return window.text().startsWith(u'z');
        },
        10000))
        << "the new Wayland window has the keyboard";
    const QString typed = window.text();

    showPanel();
    QString panel;
    ASSERT_TRUE(waitFor(
        [&] {
            for (const QString& id : visibleWindows())
                if (id != notice)
                    panel = id;
            return !panel.isEmpty();
        },
        8000))
        << sorvel->output().toStdString();
    // X gives it the input focus once the compositor has focused it (phoc did so while keeping
    // the keyboard's keys for the Wayland window).
    EXPECT_TRUE(waitFor(
        [&] {
            return QString::fromUtf8(e2e::run(QStringLiteral("xdotool"), { QStringLiteral("getwindowfocus") })
                                         .value_or(QByteArray())
                                         .trimmed())
                == panel;
        },
        8000));
    ASSERT_TRUE(keyboard->send(QStringLiteral("key Escape")));
    EXPECT_TRUE(waitFor([&] { return !visibleWindows().contains(panel); }, 8000)) << "the panel did not hear Esc";
    EXPECT_EQ(window.text(), typed);
}

} // namespace
