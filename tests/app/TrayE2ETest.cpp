// The program's tray icon on a real X server with trayer as the tray: the mark stands out on a
// dark and on a light tray, follows the tray's colour hint while running, shows up when a tray
// comes later, and the program says so once when there is none.
#include "E2ESupport.h"
#include "TestSupport.h"
#include "platform/desktop/x11/X11Session.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cmath>

using testsupport::spin;
using testsupport::waitFor;

namespace {

QString treeLines()
{
    const auto out = e2e::run(QStringLiteral("xwininfo"), { QStringLiteral("-root"), QStringLiteral("-tree") });
    return out ? QString::fromUtf8(*out) : QString();
}

// The program's icon window inside trayer's panel, in root coordinates.
std::optional<QRect> trayIcon()
{
    bool inside = false;
    static const QRegularExpression geometry(QStringLiteral("(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)\\s*$"));
    for (const QString& line : treeLines().split(u'\n')) {
        if (line.contains(QStringLiteral("(\"panel\" \"trayer\")"))) {
            inside = true;
            continue;
        }
        if (inside && line.contains(QStringLiteral("(\"sorvel\" \"sorvel\")"))) {
            const QRegularExpressionMatch m = geometry.match(line);
            if (m.hasMatch())
                return QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
        }
    }
    return std::nullopt;
}

// Mapped and on the screen (xwininfo lists hidden windows too).
bool isViewable(const QString& window)
{
    const auto out = e2e::run(QStringLiteral("xwininfo"), { QStringLiteral("-id"), window });
    return out && out->contains("IsViewable");
}

double luminance(QColor c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the mark with the tray, by the icon's pixels on the screen: the icon pixel
// farthest from the tray's colour is the mark's ink. The icon is looked up each time: the tray
// lays its icons out again (and moves itself) as they dock.
double markContrast(QColor tray)
{
    const std::optional<QRect> icon = trayIcon();
    if (!icon)
        return 0;
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(*icon);
    double best = 1.0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            best = std::max(best, contrast(QColor(shot.pixel(x, y)), tray));
    return best;
}

class TrayE2ETest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session.isValid()) << "needs the xcb platform (run through with-x-session.sh)"; }

    void startTray(QColor tint)
    {
        tray = std::make_unique<e2e::Process>(
            QStringLiteral("trayer"),
            QStringList { "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "28", "--SetDockType",
                          "true", "--SetPartialStrut", "true", "--transparent", "true", "--alpha", "0", "--tint",
                          QStringLiteral("0x%1").arg(tint.rgb() & 0xffffff, 6, 16, QLatin1Char('0')), "--expand", "true" });
        ASSERT_TRUE(waitFor([&] { return owner() != 0; }, 10000)) << "trayer never took the tray selection";
    }
    void startSorvel()
    {
        sorvel = std::make_unique<e2e::Process>(QStringLiteral(SORVEL_EXECUTABLE), QStringList {}, QByteArray {},
                                                e2e::Process::Errors::merge);
        ASSERT_TRUE(sorvel->waitForOutput("start: accessibility trusted=true", 30000))
            << sorvel->output().toStdString();
        ASSERT_TRUE(sorvel->waitForOutput("start: panel ready", 30000)) << sorvel->output().toStdString();
    }
    // A tray of this tint, then the program, whose icon docks in it.
    void startDocked(QColor tint, std::optional<QRect>& icon)
    {
        ASSERT_NO_FATAL_FAILURE(startTray(tint));
        ASSERT_NO_FATAL_FAILURE(startSorvel());
        ASSERT_TRUE(waitFor([&] { return (icon = trayIcon()).has_value(); }, 10000)) << treeLines().toStdString();
    }
    // The window that holds the system-tray selection of the screen.
    quint32 owner()
    {
        xcb_connection_t* c = session.connection();
        const quint32 selection = session.atom("_NET_SYSTEM_TRAY_S0");
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
        const quint32 window = reply ? reply->owner : 0;
        free(reply);
        return window;
    }
    // What a GNOME, MATE or Xfce panel publishes: the colour its icons should be drawn in.
    void setTrayHint(QColor normal)
    {
        const QRgba64 c = normal.rgba64();
        const quint32 words[12] = { c.red(), c.green(), c.blue(), 0xffff, 0, 0, 0xffff, 0x8000, 0, 0, 0xc000, 0 };
        xcb_change_property(session.connection(), XCB_PROP_MODE_REPLACE, owner(), session.atom("_NET_SYSTEM_TRAY_COLORS"),
                            XCB_ATOM_CARDINAL, 32, 12, words);
        xcb_flush(session.connection());
    }
    // Opens the tray menu with a click on the icon and leaves its picture for a person to look at.
    void screenshotMenu(const QString& name)
    {
        const std::optional<QRect> found = trayIcon();
        ASSERT_TRUE(found);
        const QRect icon = *found;
        ASSERT_TRUE(e2e::xdotool({ "mousemove", QString::number(icon.center().x()), QString::number(icon.center().y()) }));
        spin(200);
        ASSERT_TRUE(e2e::xdotool({ "click", "1" }));
        spin(1200);
        const QString folder = QStringLiteral(SORVEL_SCREENSHOTS_DIR);
        QDir().mkpath(folder);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).copy(QRect(screen.width() - 480, 0, 480, 420))
                        .save(folder + u'/' + name));
        e2e::xdotool({ "key", "Escape" });
        spin(300);
    }

    platform::X11Session session;
    std::unique_ptr<e2e::Process> tray;
    std::unique_ptr<e2e::Process> sorvel;
};

// Guards against the mark vanishing on a dark tray (black on #202020): once the tray says which
// colour its icons take, the mark takes it, while the program runs.
TEST_F(TrayE2ETest, MarkStandsOutOnADarkTrayAndFollowsItsHint)
{
    const QColor dark(0x20, 0x20, 0x20);
    std::optional<QRect> icon;
    ASSERT_NO_FATAL_FAILURE(startDocked(dark, icon));
    spin(500);

    setTrayHint(QColor(0xee, 0xee, 0xee));
    EXPECT_TRUE(waitFor([&] { return markContrast(dark) >= 3.0; }, 20000)) << "contrast " << markContrast(dark);
    ASSERT_NO_FATAL_FAILURE(screenshotMenu(QStringLiteral("status-menu-dark-tray.png")));

    // The tray switches to a dark-ink hint (its theme changed): the mark follows.
    setTrayHint(QColor(0x30, 0x30, 0x30));
    EXPECT_TRUE(waitFor(
        [&] {
            const double contrast = markContrast(dark);
            return contrast > 0 && contrast < 1.5;
        },
        20000))
        << "contrast " << markContrast(dark);
}

// A dark tray that gives no hint (trayer, tint2): the mark is judged by the tray's own pixels
// beside the icon.
TEST_F(TrayE2ETest, MarkStandsOutOnADarkTrayWithoutAHint)
{
    const QColor dark(0x20, 0x20, 0x20);
    std::optional<QRect> icon;
    ASSERT_NO_FATAL_FAILURE(startDocked(dark, icon));
    // Judged once the icon is docked and drawn; a freshly mapped icon may still show stray pixels.
    spin(2500);
    EXPECT_GE(markContrast(dark), 3.0);
}

// The light tray of most themes without a hint: dark on light.
TEST_F(TrayE2ETest, MarkStandsOutOnALightTray)
{
    const QColor light(0xf0, 0xf0, 0xf0);
    std::optional<QRect> icon;
    ASSERT_NO_FATAL_FAILURE(startDocked(light, icon));
    spin(500);
    EXPECT_GE(markContrast(light), 3.0);

    setTrayHint(QColor(0x10, 0x10, 0x10));
    spin(500);
    EXPECT_GE(markContrast(light), 3.0);
    ASSERT_NO_FATAL_FAILURE(screenshotMenu(QStringLiteral("status-menu-light-tray.png")));

    // Taskbars tie the program's windows to its desktop entry by their class.
    QFile entry(QStringLiteral(SORVEL_DESKTOP_ENTRY));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch wmClass = QRegularExpression(QStringLiteral("^StartupWMClass=(.*)$"),
                                                               QRegularExpression::MultilineOption)
                                                .match(QString::fromUtf8(entry.readAll()));
    ASSERT_TRUE(wmClass.hasMatch());
    EXPECT_TRUE(treeLines().contains(QStringLiteral("(\"sorvel\" \"%1\")").arg(wmClass.captured(1).trimmed())));
}

// Without a tray the program says so (an alert here: the session has no notification server),
// without taking the keyboard from anyone, and a tray that appears later gets the icon.
TEST_F(TrayE2ETest, WithoutATrayItSaysSoAndTheIconComesWithTheTray)
{
    ASSERT_NO_FATAL_FAILURE(startSorvel());
    // The alert: a window of the program's class the size of a message box (the tray icon and
    // Qt's helper windows are a few pixels).
    const auto alertWindows = [] {
        static const QRegularExpression box(QStringLiteral("^\\s*(0x[0-9a-f]+) .*\\(\"sorvel\" \"sorvel\"\\)\\s+(\\d+)x(\\d+)"));
        QStringList found;
        for (const QString& line : treeLines().split(u'\n')) {
            const QRegularExpressionMatch m = box.match(line);
            if (m.hasMatch() && m.captured(2).toInt() >= 150 && m.captured(3).toInt() >= 80 && isViewable(m.captured(1)))
                found.append(m.captured(1));
        }
        return found;
    };
    ASSERT_TRUE(waitFor([&] { return !alertWindows().isEmpty(); }, 10000)) << "no notice without a tray: " << treeLines().toStdString();
    const QStringList shown = alertWindows();
    ASSERT_EQ(shown.size(), 1);
    const auto focus = e2e::run(QStringLiteral("xdotool"), { QStringLiteral("getwindowfocus") });
    ASSERT_TRUE(focus);
    EXPECT_NE(focus->trimmed().toULong(), shown.first().toULong(nullptr, 16)) << "the notice took the keyboard";

    ASSERT_NO_FATAL_FAILURE(startTray(QColor(0xf0, 0xf0, 0xf0)));
    EXPECT_TRUE(waitFor([] { return trayIcon().has_value(); }, 10000)) << treeLines().toStdString();
    spin(4000);
    EXPECT_EQ(alertWindows(), shown) << "the notice came again";
}

} // namespace
