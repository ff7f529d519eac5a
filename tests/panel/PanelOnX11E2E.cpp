// The panel on a real X server with the program's own platform: it floats on every desktop,
// takes the keyboard from the application in front, hides when that application is clicked,
// and pastes the chosen entry back into it.
#include "E2ESupport.h"
#include "TestSupport.h"

#include "panel/HistoryPanel.h"
#include "panel/PanelController.h"
#include "platform/desktop/DesktopPlatform.h"
#include "store/ClipboardStore.h"
#include "store/HistoryDatabase.h"
#include "system/Paster.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testsupport::waitFor;

namespace {

class PanelOnX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run through with-x-session.sh";
        platform = std::make_unique<platform::DesktopPlatform>();
        const QString data = platform->paths().applicationSupport() + QStringLiteral("/Tavrilo");
        QDir().mkpath(data);
        {
            HistoryDatabase database(data + QStringLiteral("/history.sqlite"));
            const QStringList texts { "첫 번째 항목", "hello from the panel", "third entry" };
            for (int i = 0; i < texts.size(); ++i) {
                ClipItem item;
                item.id = QUuid::createUuid();
                item.text = texts[i];
                item.date = platform->clock().now() - 60.0 * (i + 1);
                database.insert(item, std::nullopt);
            }
        }
        store = std::make_unique<ClipboardStore>(*platform);
        paster = std::make_unique<Paster>(*store);
        controller = std::make_unique<PanelController>(*store, *paster);
    }
    void TearDown() override
    {
        controller.reset();
        paster.reset();
        store.reset();
        platform.reset();
    }

    HistoryPanel& panel() { return *controller->panel(); }
    QString panelWindowId() { return QString::number(panel().winId()); }
    QQuickItem* searchField() { return panel().rootObject()->findChild<QQuickItem*>(QStringLiteral("searchField")); }

    std::unique_ptr<platform::DesktopPlatform> platform;
    std::unique_ptr<ClipboardStore> store;
    std::unique_ptr<Paster> paster;
    std::unique_ptr<PanelController> controller;
};

} // namespace

// Without the keyboard the panel is useless (typing goes to the other window); without the
// window-manager state it would sit on one desktop only and show up in the task bar.
TEST_F(PanelOnX11Test, TakesKeyboardAndFloatsOnEveryDesktop)
{
    e2e::TestWindow window;
    ASSERT_TRUE(window.isReady());
    controller->show();
    ASSERT_TRUE(waitFor([&] { return panel().isActive(); })) << "the panel never got the keyboard";
    EXPECT_TRUE(waitFor([&] { return e2e::activeWindow() == panelWindowId(); }));
    EXPECT_TRUE(searchField()->hasActiveFocus());

    const auto state = e2e::run("xprop", { "-id", panelWindowId(), "_NET_WM_STATE", "_NET_WM_DESKTOP" });
    ASSERT_TRUE(state);
    const QString properties = QString::fromUtf8(*state);
    // Every desktop is desktop 0xFFFFFFFF; window managers differ in whether they also keep
    // the sticky state, so only the desktop is required.
    EXPECT_TRUE(properties.contains("_NET_WM_DESKTOP(CARDINAL) = 4294967295")) << properties.toStdString();
    EXPECT_TRUE(properties.contains("_NET_WM_STATE_SKIP_TASKBAR")) << properties.toStdString();
    EXPECT_TRUE(properties.contains("_NET_WM_STATE_ABOVE")) << properties.toStdString();

    // Switching to another desktop leaves it on the screen.
    ASSERT_TRUE(e2e::xdotool({ "set_num_desktops", "2" }));
    ASSERT_TRUE(e2e::xdotool({ "set_desktop", "1" }));
    EXPECT_TRUE(waitFor([&] {
        const auto info = e2e::run("xwininfo", { "-id", panelWindowId() });
        return info && info->contains("IsViewable");
    }));
    ASSERT_TRUE(e2e::xdotool({ "set_desktop", "0" }));
    ASSERT_TRUE(e2e::xdotool({ "windowactivate", "--sync", panelWindowId() }));
    ASSERT_TRUE(waitFor([&] { return panel().isActive(); }));

    ASSERT_TRUE(e2e::xdotool({ "type", "--delay", "30", "hello" }));
    EXPECT_TRUE(waitFor([&] { return controller->query() == "hello"; })) << controller->query().toStdString();
    EXPECT_EQ(controller->resultCount(), 1);

    ASSERT_TRUE(e2e::xdotool({ "key", "Escape" }));
    EXPECT_TRUE(waitFor([&] { return controller->query().isEmpty(); }));
    ASSERT_TRUE(e2e::xdotool({ "key", "Escape" }));
    EXPECT_TRUE(waitFor([&] { return !controller->isPanelVisible(); }));
}

TEST_F(PanelOnX11Test, HidesWhenAnotherWindowIsClicked)
{
    e2e::TestWindow window;
    ASSERT_TRUE(window.isReady());
    controller->show();
    ASSERT_TRUE(waitFor([&] { return panel().isActive(); }));
    ASSERT_TRUE(window.activate());
    EXPECT_TRUE(waitFor([&] { return !controller->isPanelVisible(); }));
}

TEST_F(PanelOnX11Test, OpensNearThePointer)
{
    ASSERT_TRUE(e2e::xdotool({ "mousemove", "--sync", "300", "200" }));
    controller->show();
    ASSERT_TRUE(waitFor([&] { return panel().isExposed(); }));
    EXPECT_TRUE(waitFor([&] { return panel().framePosition() == QPoint(280, 180); }))
        << panel().framePosition().x() << "," << panel().framePosition().y();
}

// A press, a drag in a few steps and a release with the real pointer, slowly enough for the
// window manager to take the drag over.
bool drag(QPoint from, QPoint to)
{
    QStringList arguments { "mousemove", "--sync", QString::number(from.x()), QString::number(from.y()),
                            "sleep", "0.2", "mousedown", "1", "sleep", "0.3" };
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + (to - from) * step / 4;
        arguments << "mousemove" << QString::number(at.x()) << QString::number(at.y()) << "sleep" << "0.1";
    }
    arguments << "sleep" << "0.2" << "mouseup" << "1";
    return e2e::xdotool(arguments);
}

bool near(int value, int expected) { return std::abs(value - expected) <= 2; }

// Having no frame, the panel is resized by a drag on its border and moved by a drag on its
// background, through the window manager; the size the user gave it stays for the next opening.
TEST_F(PanelOnX11Test, DragsResizeByTheBorderAndMoveByTheBackground)
{
    ASSERT_TRUE(e2e::xdotool({ "mousemove", "--sync", "300", "200" }));
    controller->show();
    ASSERT_TRUE(waitFor([&] { return panel().isExposed() && panel().position() == QPoint(280, 180); }));
    const QRect start = panel().geometry();
    ASSERT_EQ(start.size(), QSize(460, 540));

    // The right edge, half-way down: 120 wider, as high as before.
    ASSERT_TRUE(drag(QPoint(start.right() - 1, start.center().y()), QPoint(start.right() + 119, start.center().y())));
    EXPECT_TRUE(waitFor([&] { return near(panel().width(), 580); })) << panel().width();
    EXPECT_EQ(panel().height(), 540);
    EXPECT_EQ(panel().position(), start.topLeft());

    // The bottom-right corner (its band along the right edge, inside the rounded shape): both
    // ways at once.
    const QRect wider = panel().geometry();
    const QPoint corner = wider.bottomRight() - QPoint(1, 14);
    ASSERT_TRUE(drag(corner, corner + QPoint(-40, 60)));
    EXPECT_TRUE(waitFor([&] { return near(panel().width(), wider.width() - 40) && near(panel().height(), 600); }))
        << panel().width() << "×" << panel().height();
    const QSize resized = panel().size();

    // The footer's line of key hints takes no press: it is background, and the drag moves.
    const QRect before = panel().geometry();
    const QPoint footer(before.x() + 200, before.bottom() - 12);
    ASSERT_TRUE(drag(footer, footer + QPoint(-100, -60)));
    EXPECT_TRUE(waitFor([&] {
        return near(panel().x(), before.x() - 100) && near(panel().y(), before.y() - 60);
    })) << panel().x() << "," << panel().y();
    EXPECT_EQ(panel().size(), resized);
    EXPECT_TRUE(controller->isPanelVisible()) << "a drag is no click elsewhere";

    // The next opening keeps the size the user gave.
    controller->hidePanel();
    controller->show();
    ASSERT_TRUE(waitFor([&] { return panel().isExposed(); }));
    EXPECT_EQ(panel().size(), resized);
}

// The pointer resting on a row shows the first 1,500 characters of its text in a tip that may
// reach past the panel, and the tip stays while the pointer rests.
TEST_F(PanelOnX11Test, ToolTipShowsTheFirst1500CharactersAndStays)
{
    QString longText;
    for (int line = 0; longText.size() < 2000; ++line)
        longText += QStringLiteral("%1번째 줄: the quick brown fox jumps over the lazy dog\n").arg(line + 1);
    auto owner = e2e::xclipCopy(longText.toUtf8());
    ASSERT_TRUE(waitFor([&] {
        store->poll();
        return store->items().first().text == longText;
    }, 8000));

    ASSERT_TRUE(e2e::xdotool({ "mousemove", "--sync", "200", "100" }));
    controller->show();
    ASSERT_TRUE(waitFor([&] { return panel().isExposed(); }));
    QQuickItem* row = nullptr;
    const std::function<void(QQuickItem*)> findFirstRow = [&](QQuickItem* item) {
        if (item->objectName() == QStringLiteral("clipRow") && item->property("index").toInt() == 0 && item->isVisible())
            row = item;
        for (QQuickItem* child : item->childItems())
            findFirstRow(child);
    };
    ASSERT_TRUE(waitFor([&] {
        findFirstRow(panel().rootObject());
        return row != nullptr;
    }));
    const QPoint centre = row->mapToGlobal(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    ASSERT_TRUE(e2e::xdotool({ "mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y()) }));

    QWindow* tip = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->objectName() == QStringLiteral("rowToolTip") && window->isVisible())
                tip = window;
        return tip != nullptr;
    }, 4000));
    testsupport::spin(1500);
    EXPECT_TRUE(tip->isVisible()) << "the tip must stay while the pointer rests";
    EXPECT_EQ(tip->property("text").toString(), longText.left(1500));
    auto* label = tip->findChild<QQuickItem*>(QStringLiteral("toolTipText"));
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->property("truncated").toBool());
    EXPECT_GT(label->property("lineCount").toInt(), 24);
    EXPECT_GT(tip->height(), panel().height() / 2);
    EXPECT_TRUE(controller->isPanelVisible());
}

// The whole road of one paste: Down, Return, and the entry arrives in the window that was in
// front before the panel opened.
TEST_F(PanelOnX11Test, ReturnPastesIntoPreviousWindow)
{
    e2e::TestWindow window;
    ASSERT_TRUE(window.isReady());
    controller->show();
    ASSERT_TRUE(waitFor([&] { return panel().isActive(); }));
    ASSERT_TRUE(e2e::xdotool({ "key", "Down" }));
    ASSERT_TRUE(waitFor([&] { return controller->selection() == 1; }));
    ASSERT_TRUE(e2e::xdotool({ "key", "Return" }));
    EXPECT_TRUE(waitFor([&] { return !controller->isPanelVisible(); }));
    EXPECT_TRUE(window.waitForText("hello from the panel", 8000)) << window.text().toStdString();
}

struct HeldChoice {
    const char* name;
    QStringList keys; // xdotool: the modifiers go down, the key is pressed, 300 ms later they come up
    QString expected;
};
void PrintTo(const HeldChoice& choice, std::ostream* os) { *os << choice.name; }

class PanelHeldModifierTest : public PanelOnX11Test, public ::testing::WithParamInterface<HeldChoice> { };

// People do not let go of Shift or Alt the moment they chose: the paste that follows 0.1 s
// later must still be the plain Ctrl+V, or nothing arrives.
TEST_P(PanelHeldModifierTest, ChoosingWithAModifierStillHeldPastesTheEntry)
{
    // "third entry" goes to the pinned column, for Alt and a digit.
    store->togglePin(store->items().last().id);
    e2e::TestWindow window;
    ASSERT_TRUE(window.isReady());
    controller->show();
    ASSERT_TRUE(waitFor([&] { return panel().isActive(); }));

    ASSERT_TRUE(e2e::xdotool(GetParam().keys));
    EXPECT_TRUE(window.waitForText(GetParam().expected, 8000)) << window.text().toStdString();
    testsupport::spin(300);
    EXPECT_EQ(window.text(), GetParam().expected) << "exactly the entry";
}

INSTANTIATE_TEST_SUITE_P(
    Choices, PanelHeldModifierTest,
    ::testing::Values(
        HeldChoice { "ShiftReturn", { "keydown", "shift", "key", "Return", "sleep", "0.3", "keyup", "shift" }, "첫 번째 항목" },
        HeldChoice { "AltDigit", { "keydown", "alt", "key", "1", "sleep", "0.3", "keyup", "alt" }, "third entry" },
        HeldChoice { "CtrlShiftDigit", { "keydown", "ctrl", "keydown", "shift", "key", "2", "sleep", "0.3", "keyup", "shift", "keyup", "ctrl" },
                     "hello from the panel" }),
    [](const auto& info) { return std::string(info.param.name); });
