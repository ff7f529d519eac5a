// The road of one paste under the window managers that guard the keyboard or place windows in
// their own way. The harness starts the one this executable is built for (SORVEL_E2E_WM): kwin
// with focus-stealing prevention High, mutter in X11 mode, i3 with its bar. Under each, the
// panel the hot key opens gets the keyboard away from the application the user just typed in,
// lies fully on the screen and off the docks, pastes into that application, and hides at a
// click on the bare desktop.
#include "E2ESupport.h"
#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <iostream>

#include <gtest/gtest.h>

using testsupport::spin;
using testsupport::waitFor;

namespace {

const QRect screen(0, 0, 1280, 800);

QString windowManager() { return qEnvironmentVariable("SORVEL_E2E_WM"); }

QString databasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tavrilo/history.sqlite");
}

// The texts of the history, newest first, as another program reads them.
QStringList storedTexts()
{
    const auto out = e2e::run(QStringLiteral("sqlite3"), { QStringLiteral("-readonly"), databasePath(),
                                                           QStringLiteral("SELECT text FROM items ORDER BY date DESC") });
    return out ? QString::fromUtf8(*out).split(u'\n', Qt::SkipEmptyParts) : QStringList();
}

using e2e::panelWindow;

bool panelVisible() { return panelWindow().has_value(); }

// The time of the latest user action in a window (_NET_WM_USER_TIME), which window managers
// that guard the keyboard compare; on the window _NET_WM_USER_TIME_WINDOW names where it has one.
std::optional<quint32> userTime(const QString& window)
{
    const auto cardinal = [](const QString& id, const QString& property) -> std::optional<quint32> {
        const auto out = e2e::run(QStringLiteral("xprop"), { QStringLiteral("-id"), id, property });
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("[=:] (?:window id # )?(0x[0-9a-f]+|\\d+)")).match(out ? QString::fromUtf8(*out) : QString());
        if (!match.hasMatch())
            return std::nullopt;
        bool ok = false;
        const quint32 value = match.captured(1).toUInt(&ok, 0);
        return ok ? std::optional<quint32>(value) : std::nullopt;
    };
    const auto timeWindow = cardinal(window, QStringLiteral("_NET_WM_USER_TIME_WINDOW"));
    return cardinal(timeWindow ? QString::number(*timeWindow) : window, QStringLiteral("_NET_WM_USER_TIME"));
}

// The docks on the screen: trayer's panel and i3's bar.
QList<QRect> docks()
{
    QList<QRect> out;
    for (const auto& window : e2e::visibleWindows(QStringLiteral("^(trayer|i3bar)$")))
        out.append(window.second);
    return out;
}

class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(windowManager().isEmpty()) << "run through with-x-session.sh with SORVEL_E2E_WM set";
        // A tray, as on a desktop: i3's bar has one of its own.
        if (windowManager() != QStringLiteral("i3")) {
            tray = std::make_unique<e2e::Process>(
                QStringLiteral("trayer"),
                QStringList { "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "28",
                              "--SetDockType", "true", "--SetPartialStrut", "true", "--transparent", "false" });
            ASSERT_TRUE(waitFor([] { return !docks().isEmpty(); }, 10000)) << "trayer did not start";
        }
        sorvel = std::make_unique<e2e::Process>(QStringLiteral(SORVEL_EXECUTABLE), QStringList {}, QByteArray {},
                                                e2e::Process::Errors::merge);
        ASSERT_TRUE(sorvel->waitForOutput("start: accessibility trusted=true", 30000))
            << sorvel->output().toStdString();
        ASSERT_TRUE(sorvel->waitForOutput("start: panel ready", 30000)) << sorvel->output().toStdString();
    }

    void TearDown() override
    {
        if (HasFailure()) {
            if (sorvel)
                std::cerr << "sorvel output:\n" << sorvel->output().toStdString() << "\n";
            QFile log(qEnvironmentVariable("SORVEL_E2E_ROOT") + QStringLiteral("/wm.log"));
            if (log.open(QIODevice::ReadOnly))
                std::cerr << windowManager().toStdString() << " log:\n" << log.readAll().right(4000).toStdString() << "\n";
        }
        owners.clear();
        sorvel.reset();
        tray.reset();
    }

    void copyText(const QString& text)
    {
        owners.push_back(e2e::xclipCopy(text.toUtf8()));
        ASSERT_TRUE(waitFor([&] { return storedTexts().value(0) == text; }, 8000)) << text.toStdString();
    }

    // The hot key with the pointer at a place; answers once the panel is mapped and has the
    // keyboard, the panel's window and place.
    void openPanel(QPoint pointer, std::pair<QString, QRect>& panel)
    {
        ASSERT_FALSE(panelVisible());
        ASSERT_TRUE(e2e::xdotool({ "mousemove", QString::number(pointer.x()), QString::number(pointer.y()) }));
        ASSERT_TRUE(e2e::xdotool({ "key", "--clearmodifiers", "super+shift+v" }));
        ASSERT_TRUE(waitFor(panelVisible, 15000)) << "the hot key did not open the panel";
        ASSERT_TRUE(waitFor(e2e::panelHasKeyboard, 15000))
            << "the panel did not get the keyboard; it went to " << e2e::focusWindow().toStdString();
        // Where the window manager has put it by now (i3 moves a floating window after mapping).
        spin(500);
        panel = *panelWindow();
        spin(200); // the search field takes the focus with the first frame
    }

    void type(const QString& text)
    {
        ASSERT_TRUE(e2e::xdotool({ "type", "--delay", "100", text }));
        spin(300);
    }

    std::unique_ptr<e2e::Process> tray;
    std::unique_ptr<e2e::Process> sorvel;
    std::vector<std::unique_ptr<e2e::Process>> owners;
};

// Guards the four openings in a row of a user who types in an application, opens the panel and
// pastes: the panel must take the keyboard from the application the user typed in last (kwin
// at High refuses a window stamped with an older time than that key, and a request that is
// not the user's), stay clear of the screen's edges and docks wherever the pointer is, and
// give the keyboard back so the paste lands. The window manager never sees an activation
// without a time (mutter logs those as a buggy client's).
TEST_F(WindowManagerTest, PanelTakesTheKeyboardAndPastesIntoTheApplicationBehind)
{
    const QStringList entries { QStringLiteral("첫째 alpha"), QStringLiteral("둘째 bravo"),
                                QStringLiteral("셋째 charlie"), QStringLiteral("넷째 delta") };
    for (const QString& entry : entries)
        ASSERT_NO_FATAL_FAILURE(copyText(entry));
    e2e::TestWindow::Options options;
    options.activateByClick = true;
    e2e::TestWindow window(options);
    ASSERT_TRUE(window.isReady());

    struct Case {
        QPoint pointer;
        QString query;
        QString pasted;
    };
    // Corners and the bottom edge, where the docks are; older entries than the newest.
    const QList<Case> cases {
        { { 1270, 790 }, QStringLiteral("alpha"), entries[0] },
        { { 20, 15 }, QStringLiteral("charlie"), entries[2] },
        { { 640, 780 }, QStringLiteral("bravo"), entries[1] },
        { { 1200, 40 }, QStringLiteral("alpha"), entries[0] },
    };
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // The user clicks into the application and types: the panel must still win the
        // keyboard from it.
        ASSERT_TRUE(window.click());
        ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("x")));
        const QString before = window.text();

        const std::optional<quint32> typed = userTime(window.windowId());
        ASSERT_TRUE(typed.has_value());

        std::pair<QString, QRect> panel;
        ASSERT_NO_FATAL_FAILURE(openPanel(c.pointer, panel));
        // Shown with the hot key's time, which is later than the key the user typed before it.
        const std::optional<quint32> shown = userTime(panel.first);
        ASSERT_TRUE(shown.has_value());
        EXPECT_GT(qint32(*shown - *typed), 0) << *shown << " is not after " << *typed;
        const QRect rect = panel.second;
        EXPECT_TRUE(screen.contains(rect)) << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
        for (const QRect& dock : docks()) {
            EXPECT_FALSE(rect.intersects(dock)) << "over a dock at " << dock.x() << "," << dock.y() << " " << dock.width()
                                                << "x" << dock.height() << "; panel " << rect.x() << "," << rect.y();
        }

        ASSERT_NO_FATAL_FAILURE(type(c.query));
        ASSERT_TRUE(e2e::xdotool({ "key", "Return" }));
        EXPECT_TRUE(window.waitForText(before + c.pasted, 10000)) << window.text().toStdString();
        ASSERT_TRUE(waitFor([] { return !panelVisible(); }, 5000));
    }

    QFile log(qEnvironmentVariable("SORVEL_E2E_ROOT") + QStringLiteral("/wm.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains("timestamp of 0"));
}

// Guards the click beside the panel where no window is: these window managers keep the
// keyboard where it was, so the panel would stay open over the desktop. A click inside the
// panel keeps it, and the hot key opens it again afterwards.
TEST_F(WindowManagerTest, BareDesktopClickHidesThePanel)
{
    ASSERT_NO_FATAL_FAILURE(copyText(QStringLiteral("desktop click")));
    std::pair<QString, QRect> panel;
    ASSERT_NO_FATAL_FAILURE(openPanel({ 300, 200 }, panel));

    const QRect rect = panel.second;
    ASSERT_TRUE(e2e::xdotool({ "mousemove", QString::number(rect.x() + 60), QString::number(rect.y() + 25) }));
    ASSERT_TRUE(e2e::xdotool({ "click", "1" }));
    spin(800);
    EXPECT_TRUE(panelVisible()) << "a click in the search field hid the panel";

    const QPoint bare(rect.right() + 200, rect.center().y());
    ASSERT_TRUE(screen.contains(bare));
    ASSERT_TRUE(e2e::xdotool({ "mousemove", QString::number(bare.x()), QString::number(bare.y()) }));
    ASSERT_TRUE(e2e::xdotool({ "click", "1" }));
    EXPECT_TRUE(waitFor([] { return !panelVisible(); }, 5000)) << "the click on the desktop left the panel open";

    ASSERT_NO_FATAL_FAILURE(openPanel({ 300, 200 }, panel));
    ASSERT_TRUE(e2e::xdotool({ "key", "Escape" }));
    EXPECT_TRUE(waitFor([] { return !panelVisible(); }, 5000));
}

// Guards the settings window shown at the user's request (here: the program started again)
// against staying behind the application the user typed in last, as kwin at High keeps a
// window that only asks for the keyboard.
TEST_F(WindowManagerTest, SettingsOpenedAgainGetTheKeyboard)
{
    e2e::TestWindow::Options options;
    options.activateByClick = true;
    e2e::TestWindow window(options);
    ASSERT_TRUE(window.isReady());
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("x")));

    e2e::Process again(QStringLiteral(SORVEL_EXECUTABLE), {});
    ASSERT_TRUE(again.finish(15000)) << "the second start did not hand over and end";
    std::optional<std::pair<QString, QRect>> settings;
    ASSERT_TRUE(waitFor([&] {
        settings = panelWindow();
        return settings && e2e::focusWindow() == settings->first;
    }, 15000)) << "the settings window did not get the keyboard; it went to " << e2e::focusWindow().toStdString();
    EXPECT_TRUE(screen.contains(settings->second));
}

} // namespace
