// Qt's keys in the program's terms, as every platform reads its own windows' key events.
#include "platform/QtKeys.h"
#include "platform/Keys.h"

#include <QKeyEvent>
#include <QSet>

#include <gtest/gtest.h>

using namespace platform;

// Guards against a panel key that does nothing where the platform knows no key positions (the
// memory platform, a window system other than X11): every key the panel handles is some Qt key.
TEST(QtKeysTest, EveryPanelKeyHasAQtKey)
{
    QSet<int> reachable;
    const auto collect = [&reachable](int from, int to) {
        for (int key = from; key <= to; ++key)
            if (const std::optional<int> code = QtKeys::keyCodeFromQtKey(key))
                reachable.insert(*code);
    };
    collect(Qt::Key_Space, Qt::Key_AsciiTilde);
    collect(Qt::Key_Escape, Qt::Key_F4);
    const int panelKeys[] { keys::ansiQ,     keys::ansiW,      keys::ansiP,     keys::ansiV,     keys::ansi1,
                            keys::ansi5,     keys::ansi9,      keys::ansiGrave, keys::returnKey, keys::keypadEnter,
                            keys::tab,       keys::deleteKey,  keys::escape,    keys::pageUp,    keys::pageDown,
                            keys::leftArrow, keys::rightArrow, keys::downArrow, keys::upArrow };
    for (int code : panelKeys)
        EXPECT_TRUE(reachable.contains(code)) << code;
}

// Guards against a modifier read in the wrong convention: inside the program Ctrl is ⌘ and
// Super (Qt's Meta) is ⌃, as the panel's shortcuts say.
TEST(QtKeysTest, ModifiersInTheProgramsConvention)
{
    QKeyEvent lower(QEvent::KeyPress, Qt::Key_V,
                    Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier | Qt::ShiftModifier);
    const KeyEvent out = QtKeys::keyEventFromQt(lower);
    EXPECT_EQ(out.keyCode, keys::ansiV);
    EXPECT_EQ(out.flags, keys::commandFlag | keys::controlFlag | keys::optionFlag | keys::shiftFlag);
    // A position the platform knows wins over the key Qt names.
    QKeyEvent azerty(QEvent::KeyPress, Qt::Key_Ampersand, Qt::ControlModifier);
    EXPECT_EQ(QtKeys::keyEventFromQt(azerty, keys::ansi1).keyCode, keys::ansi1);
    EXPECT_EQ(QtKeys::keyEventFromQt(azerty).keyCode, -1);
}
