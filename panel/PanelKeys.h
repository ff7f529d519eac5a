#pragma once

#include "platform/KeyEvents.h"
#include "store/ClipItem.h"

#include <functional>
#include <optional>

// The history panel's key table: what a key pressed in the panel asks for, from the key, its
// modifiers and the little the table depends on (whether a query is typed, whether anything is
// pinned). Stateless and performs nothing; PanelController carries the action out. A key the
// table gives no command for belongs to the search field.
namespace PanelKeys {

// How far Page Up and Page Down move the selection.
inline constexpr int pageStep = 8;

enum class Action {
    hidePanel,
    clearQuery,
    togglePinSelected,
    deleteSelected,
    pasteSelected,
    // The entry at row of the recent or of the pinned column.
    pasteRecentRow,
    pastePinnedRow,
    moveSelection,
    otherColumn,
    recentColumn,
    pinnedColumn,
};

struct Command {
    Action action { Action::hidePanel };
    // The form of the paste actions: Shift pastes the unformatted text.
    PasteForm form { PasteForm::asCopied };
    // The row of pasteRecentRow and pastePinnedRow (0 for the digit 1).
    int row { 0 };
    // The rows moveSelection moves by, down when positive.
    int steps { 0 };

    bool operator==(const Command&) const = default;
};

struct Context {
    bool queryTyped { false };
    // Asked only for the keys that depend on it (Option with a digit), as it looks through the
    // whole history.
    std::function<bool()> anythingPinned;
};

// The command for a key-down event; nothing for a key-up event or a key that is the field's.
std::optional<Command> commandFor(const platform::KeyEvent& event, const Context& context);

} // namespace PanelKeys
