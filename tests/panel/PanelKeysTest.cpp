/*
 * Checks how PanelKeys::commandFor turns a key press, its modifier flags and a context (whether a
 * query is typed, whether anything is pinned) into a panel command, or into none, so that the key
 * is left to the search field. The first test runs once for each row of a table: it builds the key
 * and the context from the row and compares the result with the row's command. Two more tests
 * cover what a row cannot express: a key's release, and how often the question about pins is
 * asked. All of them call commandFor directly, without opening a panel.
 */
#include "panel/PanelKeys.h"

#include "platform/Keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace keys = platform::keys;
using PanelKeys::Action;
using PanelKeys::Command;

namespace PanelKeys {

// Readable failure messages for the table's rows.
void PrintTo(const Command& command, std::ostream* os)
{
    *os << "{ action " << int(command.action) << ", form " << int(command.form) << ", row " << command.row << ", steps "
        << command.steps << " }";
}

} // namespace PanelKeys

namespace {

// Rows combine these bits with |, as in cmd | shift; 0 stands for no modifier held.
constexpr quint64 cmd = keys::commandFlag;
constexpr quint64 shift = keys::shiftFlag;
constexpr quint64 option = keys::optionFlag;
constexpr quint64 control = keys::controlFlag;

// Two enums rather than two bools: swapping the conditions in a row then fails to compile.
enum class Query { empty, typed };
enum class Pins { none, some };

// Rows fill the fields by position, so the order here is the order of the values in the table.
struct KeyRow {
    // Becomes part of the test's name through the lambda that closes the table, so it must be
    // unique and made of letters and digits.
    const char* name;
    int keyCode;
    quint64 flags;
    Query query;
    Pins pins;
    // std::nullopt means the key is left to the field; it equals only an empty result, not a
    // Command with default values.
    std::optional<Command> expected;
};

// form, row and steps are left out and keep their defaults.
Command act(Action action)
{
    return { .action = action };
}
Command plain(Action action)
{
    return { .action = action, .form = PasteForm::plainText };
}
// Rows count from 0 but digit keys from 1: Cmd+1 expects row 0, and Cmd+Shift+9 expects row 8 as
// plain text.
Command row(Action action, int row, PasteForm form = PasteForm::asCopied)
{
    return { .action = action, .form = form, .row = row };
}
// Negative steps stand for Up and Page Up, positive ones for Down and Page Down.
Command move(int steps)
{
    return { .action = Action::moveSelection, .steps = steps };
}

} // namespace

class PanelKeysTest : public ::testing::TestWithParam<KeyRow> { };

// A key the table wrongly claims never reaches the search field; one it wrongly leaves to the
// field does nothing the user asked for.
TEST_P(PanelKeysTest, KeyGivesTheCommandOfTheTable)
{
    const KeyRow& c = GetParam();
    // The pin state is passed as a callable, not a value, so that commandFor can skip the
    // question; the last test counts the calls.
    const PanelKeys::Context context { .queryTyped = c.query == Query::typed,
                                       .anythingPinned = [&c] { return c.pins == Pins::some; } };
    EXPECT_EQ(PanelKeys::commandFor({ .keyCode = c.keyCode, .flags = c.flags }, context), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, PanelKeysTest, ::testing::Values(
    KeyRow { "CmdQHides", keys::ansiQ, cmd, Query::empty, Pins::none, act(Action::hidePanel) },
    KeyRow { "CmdShiftWHides", keys::ansiW, cmd | shift, Query::typed, Pins::none, act(Action::hidePanel) },
    KeyRow { "QTypes", keys::ansiQ, 0, Query::empty, Pins::none, std::nullopt },
    KeyRow { "OptionWTypes", keys::ansiW, option, Query::empty, Pins::some, std::nullopt },
    KeyRow { "CmdPPins", keys::ansiP, cmd, Query::typed, Pins::none, act(Action::togglePinSelected) },
    KeyRow { "PTypes", keys::ansiP, 0, Query::empty, Pins::none, std::nullopt },
    KeyRow { "ReturnPastes", keys::returnKey, 0, Query::empty, Pins::none, act(Action::pasteSelected) },
    KeyRow { "ShiftReturnPastesPlain", keys::returnKey, shift, Query::typed, Pins::none, plain(Action::pasteSelected) },
    KeyRow { "CmdEnterPastes", keys::keypadEnter, cmd, Query::empty, Pins::none, act(Action::pasteSelected) },
    KeyRow { "ShiftEnterPastesPlain", keys::keypadEnter, shift, Query::empty, Pins::none, plain(Action::pasteSelected) },
    KeyRow { "TabSwitchesColumn", keys::tab, 0, Query::typed, Pins::none, act(Action::otherColumn) },
    KeyRow { "ShiftTabSwitchesColumn", keys::tab, shift, Query::empty, Pins::none, act(Action::otherColumn) },
    KeyRow { "CmdDeleteDeletes", keys::deleteKey, cmd, Query::empty, Pins::none, act(Action::deleteSelected) },
    KeyRow { "DeleteEditsField", keys::deleteKey, 0, Query::typed, Pins::none, std::nullopt },
    KeyRow { "EscapeHides", keys::escape, 0, Query::empty, Pins::none, act(Action::hidePanel) },
    KeyRow { "EscapeClearsQuery", keys::escape, 0, Query::typed, Pins::none, act(Action::clearQuery) },
    KeyRow { "PageUpMovesAPage", keys::pageUp, shift, Query::empty, Pins::none, move(-PanelKeys::pageStep) },
    KeyRow { "PageDownMovesAPage", keys::pageDown, 0, Query::typed, Pins::none, move(PanelKeys::pageStep) },
    KeyRow { "DownMoves", keys::downArrow, shift, Query::typed, Pins::none, move(1) },
    KeyRow { "UpMoves", keys::upArrow, 0, Query::empty, Pins::none, move(-1) },
    KeyRow { "LeftGoesToRecent", keys::leftArrow, 0, Query::empty, Pins::some, act(Action::recentColumn) },
    KeyRow { "RightGoesToPinned", keys::rightArrow, 0, Query::empty, Pins::none, act(Action::pinnedColumn) },
    KeyRow { "ShiftRightSelectsText", keys::rightArrow, shift, Query::empty, Pins::none, std::nullopt },
    KeyRow { "ControlLeftMovesCursor", keys::leftArrow, control, Query::empty, Pins::none, std::nullopt },
    KeyRow { "RightWithQueryMovesCursor", keys::rightArrow, 0, Query::typed, Pins::none, std::nullopt },
    KeyRow { "Cmd1PastesFirstRecent", keys::ansi1, cmd, Query::empty, Pins::none, row(Action::pasteRecentRow, 0) },
    KeyRow { "CmdShift9PastesNinthRecentPlain", keys::ansi9, cmd | shift, Query::typed, Pins::none,
             row(Action::pasteRecentRow, 8, PasteForm::plainText) },
    KeyRow { "CmdOption2PastesRecent", keys::ansi2, cmd | option, Query::empty, Pins::some, row(Action::pasteRecentRow, 1) },
    KeyRow { "Option3PastesThirdPinned", keys::ansi3, option, Query::empty, Pins::some, row(Action::pastePinnedRow, 2) },
    KeyRow { "OptionShift1PastesPinnedPlain", keys::ansi1, option | shift, Query::typed, Pins::some,
             row(Action::pastePinnedRow, 0, PasteForm::plainText) },
    KeyRow { "OptionDigitWithoutPinsTypes", keys::ansi1, option, Query::empty, Pins::none, std::nullopt },
    KeyRow { "DigitTypes", keys::ansi1, 0, Query::empty, Pins::some, std::nullopt },
    KeyRow { "ControlDigitTypes", keys::ansi4, control, Query::empty, Pins::some, std::nullopt },
    KeyRow { "CmdVReachesField", keys::ansiV, cmd, Query::empty, Pins::some, std::nullopt }
), [](const ::testing::TestParamInfo<KeyRow>& info) { return std::string(info.param.name); });
// clang-format on

// A key-up is never a command: acting on it would run every action twice.
TEST(PanelKeysRelease, KeyUpGivesNoCommand)
{
    // Pressed with Cmd, the digit 1 would paste the first recent row, so for it only down = false
    // accounts for the empty result.
    for (const int keyCode : { keys::returnKey, keys::escape, keys::ansi1 })
        EXPECT_EQ(PanelKeys::commandFor({ .keyCode = keyCode, .flags = cmd, .down = false }, {}), std::nullopt);
}

// Whether anything is pinned is a walk through the whole history: asked on every key typed into
// the field, it would slow typing in a long history.
TEST(PanelKeysPins, OnlyAnOptionDigitAsksWhetherAnythingIsPinned)
{
    // The lambda captures this by reference, so the count carries over from call to call.
    int asked = 0;
    const PanelKeys::Context context { .anythingPinned = [&asked] {
        ++asked;
        return true;
    } };
    for (const int keyCode : { keys::ansiA, keys::returnKey, keys::ansi1, keys::tab })
        PanelKeys::commandFor({ .keyCode = keyCode }, context);
    // Cmd with a digit picks from the recent entries, so the answer about pins has no bearing on
    // it.
    PanelKeys::commandFor({ .keyCode = keys::ansi1, .flags = cmd }, context);
    EXPECT_EQ(asked, 0);
    PanelKeys::commandFor({ .keyCode = keys::ansi1, .flags = option }, context);
    // The count was 0 before this press, so 1 means that Option+1 asked exactly once.
    EXPECT_EQ(asked, 1);
}
