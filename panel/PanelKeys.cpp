/*
 * Reads the modifiers once, then decides in two stages: a switch over the fixed keys, and after it
 * a lookup for the digit keys, which the switch does not handle. The first match returns, so an
 * event yields one command or nothing. Nothing is remembered between calls; what depends on the
 * panel's state comes in through the context.
 */
#include "panel/PanelKeys.h"

#include "platform/Keys.h"

#include <algorithm>
#include <array>

namespace PanelKeys {

namespace {

namespace keys = platform::keys;

// Digit key codes in the order 1 … 9: index = position in this table.
constexpr std::array<int, 9> digitKeyCodes {
    keys::ansi1, keys::ansi2, keys::ansi3, keys::ansi4, keys::ansi5, keys::ansi6, keys::ansi7, keys::ansi8, keys::ansi9,
};

// The position in the table doubles as the row number: the key for 3 gives 2.
std::optional<int> digitIndex(int keyCode)
{
    const auto found = std::find(digitKeyCodes.begin(), digitKeyCodes.end(), keyCode);
    if (found == digitKeyCodes.end())
        return std::nullopt;
    return int(found - digitKeyCodes.begin());
}

} // namespace

std::optional<Command> commandFor(const platform::KeyEvent& event, const Context& context)
{
    if (!event.down)
        return std::nullopt;
    const quint64 flags = event.flags;
    const bool command = flags & keys::commandFlag;
    const bool option = flags & keys::optionFlag;
    // Shift pastes the unformatted text, with Return and with the digit keys alike.
    const PasteForm form = (flags & keys::shiftFlag) ? PasteForm::plainText : PasteForm::asCopied;
    const bool noModifiers = (flags & keys::modifierFlagsMask) == 0;
    // Returning nothing here ends the lookup, so Q, W, P or Delete without Command stays with the
    // search field.
    const auto only = [](bool given, Action action) -> std::optional<Command> {
        if (!given)
            return std::nullopt;
        return Command { .action = action };
    };
    const auto move = [](int steps) { return Command { .action = Action::moveSelection, .steps = steps }; };

    switch (event.keyCode) {
    case keys::ansiQ:
    case keys::ansiW:
        return only(command, Action::hidePanel);
    case keys::ansiP:
        return only(command, Action::togglePinSelected);
    case keys::returnKey:
    case keys::keypadEnter:
        return Command { .action = Action::pasteSelected, .form = form };
    case keys::tab:
        return Command { .action = Action::otherColumn };
    case keys::deleteKey:
        return only(command, Action::deleteSelected);
    case keys::escape:
        // With a query typed, Escape clears it and the panel stays; a press with no query typed
        // hides the panel.
        return Command { .action = context.queryTyped ? Action::clearQuery : Action::hidePanel };
    case keys::pageUp:
        return move(-pageStep);
    case keys::pageDown:
        return move(pageStep);
    case keys::leftArrow:
    case keys::rightArrow:
        // With a query typed, or a modifier held, the arrows move or select in the field.
        return only(noModifiers && !context.queryTyped,
                    event.keyCode == keys::leftArrow ? Action::recentColumn : Action::pinnedColumn);
    case keys::downArrow:
        return move(1);
    case keys::upArrow:
        return move(-1);
    default:
        break;
    }

    if (const std::optional<int> index = digitIndex(event.keyCode)) {
        // Command is tested before Option, so a digit with both held pastes from the recent
        // column. With neither held the digit is left to be typed.
        if (command)
            return Command { .action = Action::pasteRecentRow, .form = form, .row = *index };
        // An unset callback counts as nothing pinned; calling an empty std::function would throw.
        if (option && context.anythingPinned && context.anythingPinned())
            return Command { .action = Action::pastePinnedRow, .form = form, .row = *index };
    }
    return std::nullopt;
}

} // namespace PanelKeys
