// The translations between the program's keys and X11/Qt; no display needed.
#include "platform/desktop/KeyMap.h"
#include "platform/Keys.h"
#include "platform/desktop/DesktopWorkspace.h"
#include "platform/desktop/freedesktop/DesktopAccessibility.h"
#include "platform/desktop/freedesktop/MimeMapping.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct ModifierCase {
    const char* name;
    quint32 carbon;     // hot-key mask
    quint64 flags;      // event flags
    quint16 hotKeyX11;  // what the hot key grabs
    quint16 eventX11;   // what the synthetic keys press
};

void PrintTo(const ModifierCase& c, std::ostream* os) { *os << c.name; }

class KeyMapModifierTest : public ::testing::TestWithParam<ModifierCase> { };

// Guards against mixing up the two conventions: ⌘ is Super for global hot keys (so ⇧⌘V does not
// steal the terminals' Ctrl+Shift+V) but Ctrl for keys inside programs and the paste.
TEST_P(KeyMapModifierTest, BothConventions)
{
    const ModifierCase& c = GetParam();
    EXPECT_EQ(x11ModifiersForHotKey(c.carbon), c.hotKeyX11);
    EXPECT_EQ(x11ModifiersForEventFlags(c.flags), c.eventX11);
    EXPECT_EQ(eventFlagsFromX11Modifiers(c.eventX11), c.flags);
    // Lock bits never change what a press means.
    EXPECT_EQ(eventFlagsFromX11Modifiers(quint16(c.eventX11 | x11mod::lock | x11mod::mod2)), c.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Presets, KeyMapModifierTest,
    ::testing::Values(
        ModifierCase { "Command", keys::cmdKey, keys::commandFlag, x11mod::mod4, x11mod::control },
        ModifierCase { "CmdShift", keys::cmdKey | keys::shiftKey, keys::commandFlag | keys::shiftFlag,
                       quint16(x11mod::mod4 | x11mod::shift), quint16(x11mod::control | x11mod::shift) },
        ModifierCase { "OptCmd", keys::cmdKey | keys::optionKey, keys::commandFlag | keys::optionFlag,
                       quint16(x11mod::mod4 | x11mod::mod1), quint16(x11mod::control | x11mod::mod1) },
        ModifierCase { "CtrlCmd", keys::cmdKey | keys::controlKey, keys::commandFlag | keys::controlFlag,
                       quint16(x11mod::mod4 | x11mod::control), quint16(x11mod::control | x11mod::mod4) },
        ModifierCase { "Control", keys::controlKey, keys::controlFlag, x11mod::control, x11mod::mod4 },
        ModifierCase { "None", 0, 0, 0, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

// A layout that puts Super on Mod3 is followed, not assumed.
TEST(KeyMapTest, ModifierMasksComeFromTheLayout)
{
    ModifierMasks masks;
    masks.super = x11mod::mod3;
    masks.alt = x11mod::mod5;
    EXPECT_EQ(x11ModifiersForHotKey(keys::cmdKey | keys::optionKey, masks), x11mod::mod3 | x11mod::mod5);
    EXPECT_EQ(eventFlagsFromX11Modifiers(x11mod::mod3, masks), keys::controlFlag);
}

// Guards against a panel key that does nothing: every key the panel handles has a row, with
// the key symbol the paste and the hot keys look up and the evdev key position.
TEST(KeyMapTest, PanelKeysHaveRows)
{
    const int panelKeys[] { keys::ansiQ, keys::ansiW, keys::ansiP, keys::ansiV, keys::ansi1, keys::ansi5, keys::ansi9,
                            keys::ansiGrave, keys::returnKey, keys::keypadEnter, keys::tab, keys::deleteKey,
                            keys::escape, keys::pageUp, keys::pageDown, keys::leftArrow, keys::rightArrow,
                            keys::downArrow, keys::upArrow };
    for (int code : panelKeys) {
        auto row = keyMappingForCode(code);
        ASSERT_TRUE(row) << code;
        EXPECT_EQ(keyCodeFromX11KeyCode(row->x11KeyCode), code);
    }
    EXPECT_EQ(keyMappingForCode(keys::ansiV)->keysym, quint32('v'));
    EXPECT_EQ(keyMappingForCode(keys::ansiV)->x11KeyCode, 55);
    EXPECT_EQ(keyMappingForCode(keys::ansiGrave)->keysym, quint32('`'));
    EXPECT_FALSE(keyMappingForCode(200));
}

struct QtKeyCase {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode;
    int keyCode;
    quint64 flags;
};

void PrintTo(const QtKeyCase& c, std::ostream* os) { *os << c.name; }

class KeyEventFromQtTest : public ::testing::TestWithParam<QtKeyCase> { };

// Guards against the panel misreading a key: the position decides when the event has one (so
// Ctrl+1 is ⌘1 also on AZERTY, where the key types &), else the Qt key.
TEST_P(KeyEventFromQtTest, TranslatesKeyAndModifiers)
{
    const QtKeyCase& c = GetParam();
    QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers, c.scanCode, 0, 0);
    const KeyEvent out = keyEventFromQt(event);
    EXPECT_EQ(out.keyCode, c.keyCode);
    EXPECT_EQ(out.flags, c.flags);
    EXPECT_TRUE(out.down);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyEventFromQtTest,
    ::testing::Values(
        QtKeyCase { "CtrlOneOnAzerty", Qt::Key_Ampersand, Qt::ControlModifier, 10, keys::ansi1, keys::commandFlag },
        QtKeyCase { "CtrlQByQtKey", Qt::Key_Q, Qt::ControlModifier, 0, keys::ansiQ, keys::commandFlag },
        QtKeyCase { "ShiftReturn", Qt::Key_Return, Qt::ShiftModifier, 36, keys::returnKey, keys::shiftFlag },
        QtKeyCase { "KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, 104, keys::keypadEnter, 0 },
        QtKeyCase { "AltTwo", Qt::Key_2, Qt::AltModifier, 11, keys::ansi2, keys::optionFlag },
        QtKeyCase { "SuperDown", Qt::Key_Down, Qt::MetaModifier, 116, keys::downArrow, keys::controlFlag },
        QtKeyCase { "ShiftTab", Qt::Key_Backtab, Qt::ShiftModifier, 0, keys::tab, keys::shiftFlag },
        QtKeyCase { "CtrlBackspace", Qt::Key_Backspace, Qt::ControlModifier, 22, keys::deleteKey, keys::commandFlag },
        QtKeyCase { "Hangul", Qt::Key_Hangul, Qt::NoModifier, 0, -1, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyMapTest, ReleaseAndRepeatAreKept)
{
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, 55, 0, 0, QString(), true);
    const KeyEvent out = keyEventFromQt(release);
    EXPECT_FALSE(out.down);
    EXPECT_TRUE(out.autorepeat);
    EXPECT_EQ(out.keyCode, keys::ansiV);
}

// Guards against a focused text field of another application going unrecognised, which would
// make the file manager's paste save an image while the user renames a file.
TEST(AtspiRoleTest, TextRolesMapToTheProgramsNames)
{
    EXPECT_EQ(DesktopAccessibility::roleFromAtspi(QStringLiteral("entry")), QStringLiteral("AXTextField"));
    EXPECT_EQ(DesktopAccessibility::roleFromAtspi(QStringLiteral("password text")), QStringLiteral("AXTextField"));
    EXPECT_EQ(DesktopAccessibility::roleFromAtspi(QStringLiteral("text")), QStringLiteral("AXTextArea"));
    EXPECT_EQ(DesktopAccessibility::roleFromAtspi(QStringLiteral("combo box")), QStringLiteral("AXComboBox"));
    // GTK 4 (Nautilus 43) names them as ARIA does.
    EXPECT_EQ(DesktopAccessibility::roleFromAtspi(QStringLiteral("text box")), QStringLiteral("AXTextField"));
    EXPECT_EQ(DesktopAccessibility::roleFromAtspi(QStringLiteral("search box")), QStringLiteral("AXTextField"));
    EXPECT_EQ(DesktopAccessibility::roleFromAtspi(QStringLiteral("push button")), QStringLiteral("AXPushButton"));
    EXPECT_EQ(DesktopAccessibility::roleFromAtspi(QString()), QStringLiteral("AXUnknown"));
}

// Guards against writing a type under a name no other program reads.
TEST(PasteboardMimeTest, TypesAreWrittenUnderTheirMimeNames)
{
    EXPECT_EQ(MimeMapping::mimeTypesFor(PasteboardType::string).first(), QStringLiteral("text/plain;charset=utf-8"));
    EXPECT_EQ(MimeMapping::mimeTypesFor(PasteboardType::rtf),
              QStringList({ QStringLiteral("text/rtf"), QStringLiteral("application/rtf") }));
    EXPECT_EQ(MimeMapping::mimeTypesFor(PasteboardType::png), QStringList { QStringLiteral("image/png") });
    EXPECT_EQ(MimeMapping::mimeTypesFor(PasteboardType::tiff), QStringList { QStringLiteral("image/tiff") });
    EXPECT_EQ(MimeMapping::mimeTypesFor(PasteboardType::concealed),
              QStringList { QStringLiteral("x-kde-passwordManagerHint") });
    EXPECT_EQ(MimeMapping::mimeTypesFor(QStringLiteral("application/x-other")),
              QStringList { QStringLiteral("application/x-other") });
}

struct PasteKeysCase {
    const char* name;
    const char* identifier;
    DesktopWorkspace::PasteKeys keys;
};

void PrintTo(const PasteKeysCase& c, std::ostream* os) { *os << c.name; }

class PasteKeysTest : public ::testing::TestWithParam<PasteKeysCase> { };

// Guards against a paste the front application ignores or types as ^V: terminals known by
// their window class alone (no desktop entry matches their windows) still get their keys.
TEST_P(PasteKeysTest, TerminalsAreKnownByTheirWindowClass)
{
    EXPECT_EQ(DesktopWorkspace::pasteKeys(QString::fromLatin1(GetParam().identifier)), GetParam().keys);
}

using Paste = DesktopWorkspace::PasteKeys;
INSTANTIATE_TEST_SUITE_P(Classes, PasteKeysTest,
                         ::testing::Values(PasteKeysCase { "XTerm", "XTerm", Paste::shiftInsertPrimary },
                                           PasteKeysCase { "UXTerm", "UXTerm", Paste::shiftInsertPrimary },
                                           PasteKeysCase { "URxvt", "URxvt", Paste::shiftInsertPrimary },
                                           PasteKeysCase { "St", "st-256color", Paste::controlShiftV },
                                           PasteKeysCase { "Alacritty", "Alacritty", Paste::controlShiftV },
                                           PasteKeysCase { "Editor", "org.example.NoSuchEditor", Paste::controlV },
                                           PasteKeysCase { "Unknown", "", Paste::controlV }),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
