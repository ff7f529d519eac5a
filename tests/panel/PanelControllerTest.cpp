#include "PanelFixture.h"

#include "platform/Keys.h"

#include <QCursor>
#include <QQuickItem>

#include <functional>

using Column = PanelController::Column;
namespace keys = platform::keys;

namespace {

constexpr quint64 cmd = keys::commandFlag;
constexpr quint64 shift = keys::shiftFlag;
constexpr quint64 option = keys::optionFlag;
constexpr quint64 control = keys::controlFlag;

} // namespace

// Three recent entries (the first with rich text) and two pinned ones, the panel open.
class PanelKeyTest : public PanelTest {
public:
    void SetUp() override
    {
        ClipItem r0 = text(QStringLiteral("r0"));
        r0.hasRTF = true;
        open({ r0, text(QStringLiteral("r1")), pinnedText(QStringLiteral("p0")), text(QStringLiteral("r2")),
               pinnedText(QStringLiteral("p1")) },
             { { r0.id, QByteArrayLiteral("{\\rtf1 r0}") } });
        controller->show();
    }

    bool pastedFormatted(const QString& value)
    {
        return !controller->isPanelVisible() && clipboardText() == value
            && platform.pasteboard().data(platform::PasteboardType::rtf).has_value();
    }
    bool pastedPlain(const QString& value)
    {
        return !controller->isPanelVisible() && clipboardText() == value
            && !platform.pasteboard().data(platform::PasteboardType::rtf).has_value();
    }
    bool untouched()
    {
        return controller->isPanelVisible() && controller->column() == Column::recent
            && controller->selection() == 0 && !clipboardText() && texts(Column::pinned).size() == 2
            && store->items().size() == 5;
    }
};

struct KeyCase {
    const char* name;
    int keyCode;
    quint64 flags;
    const char* query; // typed into the field before the key
    bool handled;
    std::function<bool(PanelKeyTest&)> expected;
};

class PanelKeyTableTest : public PanelKeyTest, public ::testing::WithParamInterface<KeyCase> {
public:
    // Helpers the table's lambdas reach through the fixture.
    static bool hidden(PanelKeyTest& t) { return !t.controller->isPanelVisible(); }
};

// Guards the whole key table: a key that is wrongly consumed never reaches the search field,
// and one that is wrongly passed on does nothing the user asked for.
TEST_P(PanelKeyTableTest, KeyDoesWhatTheTableSays)
{
    const KeyCase& c = GetParam();
    if (*c.query)
        controller->setQuery(QString::fromUtf8(c.query));
    EXPECT_EQ(press(c.keyCode, c.flags), c.handled);
    EXPECT_TRUE(c.expected(*this));
}

namespace {

bool sel(PanelKeyTest& t, Column column, int row)
{
    return t.controller->isPanelVisible() && t.controller->column() == column && t.controller->selection() == row;
}

} // namespace

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, PanelKeyTableTest, ::testing::Values(
    KeyCase { "CmdQHides", keys::ansiQ, cmd, "", true, PanelKeyTableTest::hidden },
    KeyCase { "CmdShiftQHides", keys::ansiQ, cmd | shift, "", true, PanelKeyTableTest::hidden },
    KeyCase { "QTypes", keys::ansiQ, 0, "", false, [](auto& t) { return t.untouched(); } },
    KeyCase { "CmdWHides", keys::ansiW, cmd, "", true, PanelKeyTableTest::hidden },
    KeyCase { "OptionWTypes", keys::ansiW, option, "", false, [](auto& t) { return t.untouched(); } },
    KeyCase { "CmdPPinsSelected", keys::ansiP, cmd, "", true, [](auto& t) {
        return sel(t, Column::pinned, 0) && t.texts(Column::pinned).first() == u"r0"; } },
    KeyCase { "PTypes", keys::ansiP, 0, "", false, [](auto& t) { return t.untouched(); } },
    KeyCase { "ReturnPastesWithFormatting", keys::returnKey, 0, "", true, [](auto& t) { return t.pastedFormatted("r0"); } },
    KeyCase { "ShiftReturnPastesPlain", keys::returnKey, shift, "", true, [](auto& t) { return t.pastedPlain("r0"); } },
    KeyCase { "CmdEnterPastes", keys::keypadEnter, cmd, "", true, [](auto& t) { return t.pastedFormatted("r0"); } },
    KeyCase { "ShiftEnterPastesPlain", keys::keypadEnter, shift, "", true, [](auto& t) { return t.pastedPlain("r0"); } },
    KeyCase { "TabGoesToPinned", keys::tab, 0, "", true, [](auto& t) { return sel(t, Column::pinned, 0); } },
    KeyCase { "ShiftTabGoesToPinned", keys::tab, shift, "", true, [](auto& t) { return sel(t, Column::pinned, 0); } },
    KeyCase { "CmdDeleteDeletes", keys::deleteKey, cmd, "", true, [](auto& t) {
        return sel(t, Column::recent, 0) && t.texts(Column::recent) == QStringList { "r1", "r2" } && t.store->items().size() == 4; } },
    KeyCase { "DeleteEditsField", keys::deleteKey, 0, "", false, [](auto& t) { return t.untouched(); } },
    KeyCase { "EscapeHides", keys::escape, 0, "", true, PanelKeyTableTest::hidden },
    KeyCase { "EscapeClearsQuery", keys::escape, 0, "r", true, [](auto& t) {
        return t.controller->isPanelVisible() && t.controller->query().isEmpty() && t.texts(Column::recent).size() == 3; } },
    KeyCase { "PageDownStopsAtLastRow", keys::pageDown, 0, "", true, [](auto& t) { return sel(t, Column::recent, 2); } },
    KeyCase { "PageUpStopsAtFirstRow", keys::pageUp, shift, "", true, [](auto& t) { return sel(t, Column::recent, 0); } },
    KeyCase { "RightGoesToPinned", keys::rightArrow, 0, "", true, [](auto& t) { return sel(t, Column::pinned, 0); } },
    KeyCase { "ShiftRightSelectsText", keys::rightArrow, shift, "", false, [](auto& t) { return t.untouched(); } },
    KeyCase { "CmdRightMovesCursor", keys::rightArrow, cmd, "", false, [](auto& t) { return t.untouched(); } },
    KeyCase { "RightWithQueryMovesCursor", keys::rightArrow, 0, "r", false, [](auto& t) { return sel(t, Column::recent, 0); } },
    KeyCase { "LeftStaysInRecent", keys::leftArrow, 0, "", true, [](auto& t) { return t.untouched(); } },
    KeyCase { "ControlLeftMovesCursor", keys::leftArrow, control, "", false, [](auto& t) { return t.untouched(); } },
    KeyCase { "DownMoves", keys::downArrow, 0, "", true, [](auto& t) { return sel(t, Column::recent, 1); } },
    KeyCase { "ShiftDownMoves", keys::downArrow, shift, "", true, [](auto& t) { return sel(t, Column::recent, 1); } },
    KeyCase { "UpAtTopStays", keys::upArrow, 0, "", true, [](auto& t) { return t.untouched(); } },
    KeyCase { "Cmd1PastesFirstRecent", keys::ansi1, cmd, "", true, [](auto& t) { return t.pastedFormatted("r0"); } },
    KeyCase { "Cmd3PastesThirdRecent", keys::ansi3, cmd, "", true, [](auto& t) { return t.pastedPlain("r2"); } },
    KeyCase { "CmdShift1PastesPlain", keys::ansi1, cmd | shift, "", true, [](auto& t) { return t.pastedPlain("r0"); } },
    KeyCase { "Cmd9OutsideIsConsumedAndDoesNothing", keys::ansi9, cmd, "", true, [](auto& t) { return t.untouched(); } },
    KeyCase { "Option2PastesSecondPinned", keys::ansi2, option, "", true, [](auto& t) { return t.pastedPlain("p1"); } },
    KeyCase { "CmdOption1PastesRecent", keys::ansi1, cmd | option, "", true, [](auto& t) { return t.pastedFormatted("r0"); } },
    KeyCase { "Option3OutsidePinnedDoesNothing", keys::ansi3, option, "", true, [](auto& t) { return t.untouched(); } },
    KeyCase { "DigitTypes", keys::ansi1, 0, "", false, [](auto& t) { return t.untouched(); } },
    KeyCase { "ShiftDigitTypes", keys::ansi5, shift, "", false, [](auto& t) { return t.untouched(); } },
    KeyCase { "ControlDigitTypes", keys::ansi1, control, "", false, [](auto& t) { return t.untouched(); } },
    KeyCase { "LetterTypes", keys::ansiA, 0, "", false, [](auto& t) { return t.untouched(); } },
    KeyCase { "CmdAReachesField", keys::ansiA, cmd, "", false, [](auto& t) { return t.untouched(); } },
    KeyCase { "CmdVReachesField", keys::ansiV, cmd, "", false, [](auto& t) { return t.untouched(); } }
), [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });
// clang-format on

// Key-up events are not the panel's: acting on them would run every action twice.
TEST_F(PanelKeyTest, KeyUpIsNotHandled)
{
    EXPECT_FALSE(controller->handleKey({ .keyCode = keys::returnKey, .down = false }));
    EXPECT_TRUE(controller->isPanelVisible());
}

// Option-digit must type into the field (Option-1 types ¡ and the like) when nothing at all is
// pinned, even though the pinned column is the one it would address.
TEST_F(PanelTest, OptionDigitWithoutPinsReachesField)
{
    open({ text("a"), text("b") });
    controller->show();
    EXPECT_FALSE(press(keys::ansi1, option));
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_FALSE(clipboardText());
}

// Option-digit looks at the whole history: a query that hides every pinned entry still leaves
// the shortcut to the (empty) pinned column, consumed and harmless.
TEST_F(PanelTest, OptionDigitWithHiddenPinsIsConsumed)
{
    open({ text("apple"), pinnedText("pear") });
    controller->show();
    controller->setQuery("apple");
    ASSERT_TRUE(controller->pinnedItems().isEmpty());
    EXPECT_TRUE(press(keys::ansi1, option));
    EXPECT_TRUE(controller->isPanelVisible());
}

TEST_F(PanelTest, OpeningWithOnlyPinnedEntriesSelectsPinnedColumn)
{
    open({ pinnedText("a"), pinnedText("b") });
    controller->show();
    EXPECT_EQ(controller->column(), Column::pinned);
    EXPECT_EQ(controller->selection(), 0);
    EXPECT_EQ(controller->selectedItem()->text, "a");
}

TEST_F(PanelTest, QueryRulesForColumnsAndSelection)
{
    open({ text("apple"), text("banana"), pinnedText("cherry"), text("avocado") });
    controller->show();
    press(keys::downArrow);
    ASSERT_EQ(controller->selection(), 1);

    // A new query starts again on the first row.
    controller->setQuery("a");
    EXPECT_EQ(controller->selection(), 0);
    EXPECT_EQ(texts(Column::recent), (QStringList { "apple", "banana", "avocado" }));

    // Only pinned results: the selection moves to them.
    controller->setQuery("cherry");
    EXPECT_EQ(controller->column(), Column::pinned);
    EXPECT_EQ(controller->selectedItem()->text, "cherry");

    // Nothing at all: both columns empty, Return consumed and nothing pasted.
    controller->setQuery("zzzz");
    EXPECT_TRUE(controller->recentItems().isEmpty());
    EXPECT_TRUE(controller->pinnedItems().isEmpty());
    EXPECT_FALSE(controller->selectedItem());
    EXPECT_TRUE(press(keys::returnKey));
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_FALSE(clipboardText());
    EXPECT_EQ(platform.workspace().beeps, 0);

    // White space alone is no query: the whole history comes back.
    controller->setQuery("   ");
    EXPECT_EQ(controller->resultCount(), 4);
}

TEST_F(PanelTest, SelectionMovesWithinColumnAndRowLimitFollows)
{
    open(numberedTexts(300));
    controller->show();
    EXPECT_EQ(controller->rowLimit(), 200);
    EXPECT_EQ(controller->recentModel()->rowCount(), 200);

    for (int i = 0; i < 195; ++i)
        press(keys::downArrow);
    ASSERT_EQ(controller->selection(), 195);
    press(keys::pageDown);
    EXPECT_EQ(controller->selection(), 203);
    EXPECT_EQ(controller->rowLimit(), 400);
    EXPECT_EQ(controller->recentModel()->rowCount(), 300);

    for (int i = 0; i < 20; ++i)
        press(keys::pageDown);
    EXPECT_EQ(controller->selection(), 299);
    press(keys::downArrow);
    EXPECT_EQ(controller->selection(), 299);

    // Opening again starts from the top with 200 rows.
    controller->hidePanel();
    controller->show();
    EXPECT_EQ(controller->selection(), 0);
    EXPECT_EQ(controller->rowLimit(), 200);
    EXPECT_EQ(controller->recentModel()->rowCount(), 200);
}

// Scrolling to the end of the rendered rows renders the next 200, and only while there are more.
TEST_F(PanelTest, ReachingLastRenderedRowGrowsRowLimit)
{
    QList<ClipItem> entries = numberedTexts(450);
    entries.append(pinnedText("pinned"));
    open(entries);
    controller->show();

    controller->rowShown(0, 150);
    EXPECT_EQ(controller->rowLimit(), 200);
    controller->rowShown(0, 199);
    EXPECT_EQ(controller->rowLimit(), 400);
    controller->rowShown(0, 399);
    EXPECT_EQ(controller->rowLimit(), 600);
    EXPECT_EQ(controller->recentModel()->rowCount(), 450);
    controller->rowShown(0, 449);
    EXPECT_EQ(controller->rowLimit(), 600);
    // The pinned column has one row: its last row never asks for more.
    controller->rowShown(1, 0);
    EXPECT_EQ(controller->rowLimit(), 600);
}

TEST_F(PanelTest, ExactlyRowLimitEntriesRenderNothingMore)
{
    open(numberedTexts(200));
    controller->show();
    controller->rowShown(0, 199);
    EXPECT_EQ(controller->rowLimit(), 200);
}

TEST_F(PanelTest, ChangingColumnKeepsSelectionInsideTarget)
{
    open({ text("r0"), text("r1"), text("r2"), pinnedText("p0"), pinnedText("p1") });
    controller->show();
    press(keys::downArrow);
    press(keys::downArrow);
    press(keys::tab);
    EXPECT_EQ(controller->column(), Column::pinned);
    EXPECT_EQ(controller->selection(), 1);
    press(keys::leftArrow);
    EXPECT_EQ(controller->column(), Column::recent);
    EXPECT_EQ(controller->selection(), 1);
}

TEST_F(PanelTest, TabWithEmptyPinnedColumnKeepsSelection)
{
    open({ text("r0"), text("r1") });
    controller->show();
    press(keys::downArrow);
    EXPECT_TRUE(press(keys::tab));
    EXPECT_TRUE(press(keys::rightArrow));
    EXPECT_EQ(controller->column(), Column::recent);
    EXPECT_EQ(controller->selection(), 1);
}

// The selection must follow the entry into its new column, or Cmd-P followed by Return pastes
// a different entry.
TEST_F(PanelTest, PinningFollowsEntryIntoOtherColumn)
{
    open({ text("r0"), text("r1"), pinnedText("p0"), text("r2"), pinnedText("p1") });
    controller->show();
    press(keys::downArrow); // r1

    press(keys::ansiP, cmd);
    EXPECT_EQ(controller->column(), Column::pinned);
    EXPECT_EQ(texts(Column::pinned), (QStringList { "r1", "p0", "p1" }));
    EXPECT_EQ(controller->selection(), 0);
    EXPECT_EQ(controller->selectedItem()->text, "r1");

    press(keys::downArrow);
    press(keys::downArrow); // p1
    press(keys::ansiP, cmd);
    EXPECT_EQ(controller->column(), Column::recent);
    EXPECT_EQ(texts(Column::recent), (QStringList { "r0", "r2", "p1" }));
    EXPECT_EQ(controller->selectedItem()->text, "p1");
}

TEST_F(PanelTest, PinningFarDownRendersTheSelectedRow)
{
    QList<ClipItem> entries;
    for (int i = 0; i < 250; ++i)
        entries.append(pinnedText(QStringLiteral("pinned %1").arg(i)));
    entries.append(text("recent"));
    open(entries);
    controller->show();
    press(keys::tab); // pinned column
    ASSERT_EQ(controller->column(), Column::pinned);
    controller->setRowLimit(200);
    press(keys::ansiP, cmd); // unpin "pinned 0", it is the newest recent entry
    EXPECT_EQ(controller->selectedItem()->text, "pinned 0");
    EXPECT_GT(controller->rowLimit(), controller->selection());
}

TEST_F(PanelTest, FirstPinWidensPanelAndLastUnpinNarrowsIt)
{
    open({ text("a"), text("b") });
    HistoryPanel* panel = controller->panel();
    EXPECT_EQ(panel->size(), QSize(460, 540));
    EXPECT_EQ(panel->minimumSize(), QSize(340, 300));
    controller->show();

    press(keys::ansiP, cmd);
    EXPECT_TRUE(controller->hasPinned());
    EXPECT_EQ(panel->width(), 760);
    EXPECT_EQ(panel->minimumWidth(), 640);
    EXPECT_EQ(panel->height(), 540);

    press(keys::ansiP, cmd);
    EXPECT_FALSE(controller->hasPinned());
    EXPECT_EQ(panel->width(), 460);
    EXPECT_EQ(panel->minimumWidth(), 340);
}

// A history that already holds pins opens with the pinned column's width.
TEST_F(PanelTest, HistoryWithPinsStartsWide)
{
    open({ pinnedText("a") });
    EXPECT_TRUE(controller->pinnedColumnShown());
    EXPECT_EQ(controller->panel()->width(), 760);
}

TEST_F(PanelTest, DeletingLastRowOfColumnResetsSelection)
{
    open({ text("r0"), pinnedText("p0") });
    controller->show();
    press(keys::tab);
    ASSERT_EQ(controller->column(), Column::pinned);
    press(keys::deleteKey, cmd);
    EXPECT_EQ(controller->column(), Column::recent);
    EXPECT_EQ(controller->selection(), 0);
    EXPECT_FALSE(controller->hasPinned());
}

TEST_F(PanelTest, DeletingOnlyRecentRowMovesToPinned)
{
    open({ text("r0"), pinnedText("p0"), pinnedText("p1") });
    controller->show();
    press(keys::deleteKey, cmd);
    EXPECT_EQ(controller->column(), Column::pinned);
    EXPECT_EQ(controller->selectedItem()->text, "p0");

    press(keys::downArrow);
    press(keys::deleteKey, cmd); // the last row of the pinned column
    EXPECT_EQ(controller->column(), Column::pinned);
    EXPECT_EQ(controller->selection(), 0);
    EXPECT_EQ(controller->selectedItem()->text, "p0");
}

TEST_F(PanelTest, EscapeClearsTextThenHides)
{
    open({ text("apple"), text("banana") });
    controller->show();
    controller->setQuery("ban");
    press(keys::downArrow);
    EXPECT_TRUE(press(keys::escape));
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_EQ(controller->query(), "");
    EXPECT_EQ(controller->resultCount(), 2);
    EXPECT_EQ(controller->selection(), 0);
    EXPECT_TRUE(press(keys::escape));
    EXPECT_FALSE(controller->isPanelVisible());
}

TEST_F(PanelTest, ShowStartsFreshAndRemembersFrontApplication)
{
    open({ text("apple"), text("banana") });
    controller->show();
    EXPECT_EQ(controller->focusToken(), 1);
    EXPECT_EQ(controller->previousApp(), platform.workspace().front);
    controller->setQuery("ban");
    controller->hidePanel();

    // The panel itself in front (the hot key again while it is open) is no application to
    // return to: the one from before stays.
    const auto editor = platform.workspace().front;
    platform::RunningApplication self;
    self.processId = platform.workspace().ownPid;
    self.window = controller->panel()->winId();
    platform.workspace().front = self;
    controller->show();
    EXPECT_EQ(controller->previousApp(), editor);
    EXPECT_EQ(controller->focusToken(), 2);
    EXPECT_EQ(controller->query(), "");
    EXPECT_EQ(controller->resultCount(), 2);
}

// Another window of this program in front (the settings) is where the paste goes: remembering
// the application of an earlier opening would paste into a window the user is not looking at.
TEST_F(PanelTest, SettingsWindowInFrontIsRememberedAndStaysForThePaste)
{
    open({ text("apple") });
    controller->show();
    controller->hidePanel();
    platform::RunningApplication settings;
    settings.processId = platform.workspace().ownPid;
    settings.window = 0x5200007;
    platform.workspace().front = settings;
    platform.workspace().active = true;

    controller->show();
    EXPECT_EQ(controller->previousApp(), settings);
    press(keys::returnKey);
    EXPECT_EQ(platform.workspace().selfHides, 0) << "the settings window must stay";
    EXPECT_EQ(platform.workspace().activated, QList<platform::RunningApplication> { settings });
    EXPECT_EQ(clipboardText(), "apple");
}

// Guards the panel's hold on the keyboard: once on the screen it asks for the keyboard in the
// user's name, and while it is open a click outside it hides it, as losing the keyboard does;
// hidden, it watches no clicks.
TEST_F(PanelTest, ShownPanelAsksForTheKeyboardAndHidesAtAClickOutside)
{
    open({ text("apple") });
    platform::MemoryWorkspace& workspace = platform.workspace();
    EXPECT_FALSE(workspace.outsidePressHandler);
    controller->show();
    EXPECT_TRUE(testsupport::waitFor([&] { return workspace.windowActivations == 1; }));
    ASSERT_TRUE(workspace.outsidePressHandler);
    workspace.outsidePressHandler();
    EXPECT_FALSE(controller->isPanelVisible());
    EXPECT_FALSE(workspace.outsidePressHandler);

    controller->show();
    ASSERT_TRUE(workspace.outsidePressHandler);
    EXPECT_TRUE(press(keys::escape));
    EXPECT_FALSE(workspace.outsidePressHandler);
}

TEST_F(PanelTest, PasteHandsFocusBackThenPastes)
{
    open({ text("apple") });
    controller->show();
    press(keys::returnKey);
    EXPECT_FALSE(controller->isPanelVisible());
    EXPECT_EQ(platform.workspace().selfHides, 1);
    ASSERT_EQ(platform.workspace().activated.size(), 1);
    EXPECT_EQ(platform.workspace().activated.first(), *platform.workspace().front);
    EXPECT_EQ(clipboardText(), "apple");
    // The paste keystroke comes a moment later, once the other application has the keyboard.
    EXPECT_TRUE(platform.keyEvents().posted.isEmpty());
    platform.clock().advance(0.1);
    ASSERT_EQ(platform.keyEvents().posted.size(), 2);
    EXPECT_EQ(platform.keyEvents().posted.first().keyCode, keys::ansiV);
}

TEST_F(PanelTest, PasteWhileInactiveActivatesNothing)
{
    open({ text("apple") });
    controller->show();
    platform.workspace().active = false;
    press(keys::returnKey);
    EXPECT_EQ(platform.workspace().selfHides, 0);
    EXPECT_TRUE(platform.workspace().activated.isEmpty());
    EXPECT_EQ(clipboardText(), "apple");
}

TEST_F(PanelTest, PasteWithoutKnownFrontApplicationStillPastes)
{
    platform.workspace().front.reset();
    open({ text("apple") });
    controller->show();
    press(keys::returnKey);
    EXPECT_TRUE(platform.workspace().activated.isEmpty());
    EXPECT_EQ(clipboardText(), "apple");
}

// An image without recognised text has nothing to paste as plain text: the user hears it and
// the panel stays, instead of an empty paste.
TEST_F(PanelTest, PlainPasteOfImageWithoutTextBeeps)
{
    open({ image(), image(QString()), text("words") });
    controller->show();
    press(keys::returnKey, shift);
    EXPECT_EQ(platform.workspace().beeps, 1);
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_FALSE(clipboardText());

    press(keys::ansi2, cmd | shift); // recognition ran and found nothing
    EXPECT_EQ(platform.workspace().beeps, 2);
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_TRUE(platform.workspace().activated.isEmpty());
}

TEST_F(PanelTest, PlainPasteOfImageWithTextPastesText)
{
    open({ image(QStringLiteral("영수증 합계")) });
    controller->show();
    press(keys::returnKey, shift);
    EXPECT_EQ(platform.workspace().beeps, 0);
    EXPECT_FALSE(controller->isPanelVisible());
    EXPECT_EQ(clipboardText(), "영수증 합계");
}

// While open the panel follows the history at once; while hidden it only keeps its layout, and
// the next opening searches afresh.
TEST_F(PanelTest, HistoryChangesReachThePanel)
{
    open({ text("apple") });
    controller->show();
    platform.pasteboard().copyText("banana");
    store->poll();
    EXPECT_TRUE(testsupport::waitFor([&] { return controller->resultCount() == 2; }));
    EXPECT_EQ(texts(Column::recent).first(), "banana");

    controller->hidePanel();
    store->togglePin(store->items().first().id);
    EXPECT_TRUE(testsupport::waitFor([&] { return controller->pinnedColumnShown(); }));
    EXPECT_EQ(controller->panel()->width(), 760);
    EXPECT_TRUE(controller->pinnedItems().isEmpty());
    controller->show();
    EXPECT_EQ(texts(Column::pinned), QStringList { "banana" });
}

// A hidden panel keeps only the rows it shows, not the whole history list they were found in;
// the next opening searches the new history.
TEST_F(PanelTest, HiddenPanelLetsGoOfTheOldHistory)
{
    open(numberedTexts(250));
    controller->show();
    ASSERT_EQ(controller->recentItems().size(), 250);
    const QString firstBefore = controller->recentItems().first().text;

    controller->hidePanel();
    platform.pasteboard().copyText("new");
    store->poll();
    ASSERT_TRUE(testsupport::waitFor([&] { return controller->recentItems().size() == controller->rowLimit(); }));
    EXPECT_EQ(controller->recentItems().first().text, firstBefore);
    EXPECT_EQ(controller->resultCount(), controller->rowLimit());

    controller->show();
    EXPECT_EQ(controller->recentItems().size(), 251);
    EXPECT_EQ(controller->recentItems().first().text, "new");
}

TEST_F(PanelTest, SelectionStaysInsideShrunkColumn)
{
    open({ text("a"), text("b"), text("c") });
    controller->show();
    press(keys::pageDown);
    ASSERT_EQ(controller->selection(), 2);
    store->deleteItem(store->items().last().id);
    EXPECT_TRUE(testsupport::waitFor([&] { return controller->resultCount() == 2; }));
    EXPECT_EQ(controller->selection(), 1);
}

// Guards against a panel on one desktop only, or in the task bar: window managers drop the state
// of a hidden window, so it is asked for at every showing. Where no compositor draws the
// transparent corners, the window is cut to its rounded shape instead of showing them black.
TEST_F(PanelTest, EveryShowingKeepsThePanelOnAllDesktopsAndCutsItWithoutACompositor)
{
    open({ text("a") });
    platform.windowHints().compositor = false;
    controller->show();
    controller->hidePanel();
    controller->show();
    HistoryPanel* panel = controller->panel();
    EXPECT_EQ(platform.windowHints().keptOnAllDesktops, QList<const QWindow*>({ panel, panel }));
    EXPECT_FALSE(panel->rootObject()->property("composited").toBool());
    EXPECT_FALSE(panel->mask().isEmpty());
}

// Guards against the panel opening under a dock where the window manager publishes no work area
// (i3): the struts the platform reports are left out of the screen.
TEST_F(PanelTest, OpensBesideTheDocksThePlatformReports)
{
    open({ text("a") });
    const QPoint pointer = QCursor::pos();
    QCursor::setPos(0, 0);
    platform.windowHints().struts = QList<platform::ScreenStrut> { { platform::ScreenStrut::Edge::left, 100, 0,
                                                                     100000 } };
    controller->show();
    EXPECT_EQ(controller->panel()->position(), QPoint(108, 8));
    QCursor::setPos(pointer);
}
