// Hot keys, synthetic paste keys and the file manager's paste grab on a real X server.
#include "E2ESupport.h"
#include "TestSupport.h"

#include "platform/Keys.h"
#include "platform/desktop/DesktopWorkspace.h"
#include "platform/desktop/freedesktop/DesktopFileManager.h"
#include "platform/desktop/x11/DesktopHotKeys.h"
#include "platform/desktop/x11/DesktopKeyEvents.h"
#include "platform/desktop/x11/X11Session.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <algorithm>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

using namespace platform;
using testsupport::spin;
using testsupport::waitFor;

namespace {

const QString testWindowEntry = QStringLiteral(
    "[Desktop Entry]\nType=Application\nName=Test Window\nName[ko]=테스트 창\nExec=sorvel-testwindow\n"
    "StartupWMClass=%1\nCategories=%2\n");

void installTestWindowEntry(const QString& categories = QStringLiteral("Utility;"))
{
    e2e::installDesktopEntry(QStringLiteral("org.sorvel.TestWindow"),
                             testWindowEntry.arg(e2e::TestWindow::wmClass(), categories));
}

class DesktopHotKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.isValid()) << "needs the xcb platform (run through with-x-session.sh)";
        hotKeys.installHandler([this] { ++presses; });
    }

    X11Session session;
    DesktopHotKeys hotKeys { session };
    int presses { 0 };
};

// Guards against a grab another client holds ending the program as an X error, or being
// reported as a success that never delivers a press.
TEST_F(DesktopHotKeysTest, CombinationHeldByAnotherClientIsRefused)
{
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    const quint8 v = session.keyCodeForKey(keys::ansiV).value();
    const quint16 superShift = x11ModifiersForHotKey(keys::cmdKey | keys::shiftKey, session.modifierMasks());
    xcb_generic_error_t* error = xcb_request_check(
        other, xcb_grab_key_checked(other, 1, root, superShift, v, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(error, nullptr);

    quint64 ref = 0;
    EXPECT_EQ(hotKeys.registerHotKey(keys::ansiV, keys::cmdKey | keys::shiftKey, ref), DesktopHotKeys::refusedError);
    spin(100);

    // Still running, and a free combination works.
    EXPECT_EQ(hotKeys.registerHotKey(keys::ansiGrave, keys::controlKey, ref), 0);
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+grave") }));
    EXPECT_TRUE(waitFor([&] { return presses == 1; }));

    // Once the other client lets go, the combination can be ours.
    xcb_disconnect(other);
    spin(100);
    EXPECT_EQ(hotKeys.registerHotKey(keys::ansiV, keys::cmdKey | keys::shiftKey, ref), 0);
}

struct HotKeyCase {
    const char* name;
    int keyCode;
    quint32 modifiers;
    QString xdotoolKeys;
};

void PrintTo(const HotKeyCase& hotKey, std::ostream* os) { *os << hotKey.name; }

class DesktopHotKeyPressTest : public DesktopHotKeysTest, public ::testing::WithParamInterface<HotKeyCase> { };

// Guards against a wrong modifier translation (⌘ is Super for hot keys) and against a hot key
// that stops working while Caps Lock or Num Lock is on.
TEST_P(DesktopHotKeyPressTest, PressIsReceivedOnceWithAnyLockState)
{
    const HotKeyCase& hotKey = GetParam();
    quint64 ref = 0;
    ASSERT_EQ(hotKeys.registerHotKey(hotKey.keyCode, hotKey.modifiers, ref), 0);

    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("key"), hotKey.xdotoolKeys }));
    ASSERT_TRUE(waitFor([&] { return presses == 1; }));

    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("key"), QStringLiteral("Caps_Lock") }));
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("key"), QStringLiteral("Num_Lock") }));
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("key"), hotKey.xdotoolKeys }));
    ASSERT_TRUE(waitFor([&] { return presses == 2; }));
    e2e::xdotool({ QStringLiteral("key"), QStringLiteral("Caps_Lock"), QStringLiteral("Num_Lock") });

    // The same keys without the modifiers are no hot key, and an unregistered one is gone.
    hotKeys.unregisterHotKey(ref);
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("key"), hotKey.xdotoolKeys }));
    spin(300);
    EXPECT_EQ(presses, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Presets, DesktopHotKeyPressTest,
    ::testing::Values(HotKeyCase { "CmdShiftV", keys::ansiV, keys::cmdKey | keys::shiftKey, QStringLiteral("super+shift+v") },
                      HotKeyCase { "OptCmdV", keys::ansiV, keys::cmdKey | keys::optionKey, QStringLiteral("super+alt+v") },
                      HotKeyCase { "CtrlBacktick", keys::ansiGrave, keys::controlKey, QStringLiteral("ctrl+grave") }),
    [](const auto& info) { return std::string(info.param.name); });

// Guards against a hot key left on the old key position after the layout changes: on Dvorak
// the V key is where QWERTY has the full stop.
TEST_F(DesktopHotKeysTest, HotKeyFollowsALayoutChange)
{
    quint64 ref = 0;
    ASSERT_EQ(hotKeys.registerHotKey(keys::ansiV, keys::cmdKey | keys::shiftKey, ref), 0);
    const quint8 qwertyV = session.keyCodeForKey(keys::ansiV).value();
    ASSERT_TRUE(e2e::run(QStringLiteral("setxkbmap"), { QStringLiteral("dvorak") }));
    ASSERT_TRUE(waitFor([&] { return session.keyCodeForKey(keys::ansiV) != qwertyV; }));
    spin(200);
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") }));
    EXPECT_TRUE(waitFor([&] { return presses == 1; }));
}

// Guards against a held hot key opening and closing the panel over and over.
TEST_F(DesktopHotKeysTest, HeldKeyIsOnePress)
{
    quint64 ref = 0;
    ASSERT_EQ(hotKeys.registerHotKey(keys::ansiGrave, keys::controlKey, ref), 0);
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("keydown"), QStringLiteral("ctrl+grave") }));
    // Auto-repeat starts after the server's delay (660 ms on Xvfb).
    spin(1200);
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("keyup"), QStringLiteral("ctrl+grave") }));
    spin(200);
    EXPECT_EQ(presses, 1);
}

class DesktopKeyEventsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session.isValid()) << "needs the xcb platform"; }

    void postPaste()
    {
        EXPECT_TRUE(keyEvents.post({ .keyCode = keys::ansiV, .flags = keys::commandFlag }));
        EXPECT_TRUE(keyEvents.post({ .keyCode = keys::ansiV, .flags = keys::commandFlag, .down = false }));
    }

    bool isDown(quint32 keysym)
    {
        const std::optional<quint8> code = session.keyCodeForKeysym(keysym);
        const QList<X11Session::HeldModifier> held = session.heldModifierKeys();
        return code && std::any_of(held.begin(), held.end(), [&](const auto& key) { return key.keyCode == *code; });
    }

    X11Session session;
    DesktopWorkspace workspace { session };
    DesktopFileManager fileManager;
    DesktopKeyEvents keyEvents { session, workspace, fileManager };
};

class DesktopPasteLayoutTest : public DesktopKeyEventsTest, public ::testing::WithParamInterface<const char*> { };

// Guards against posting the V key by position: on another layout the key at V's place types
// another letter, and the paste would not happen.
TEST_P(DesktopPasteLayoutTest, PostedPasteMakesTheWindowPaste)
{
    ASSERT_TRUE(e2e::run(QStringLiteral("setxkbmap"), { QString::fromLatin1(GetParam()) }));
    const QString text = QStringLiteral("붙여넣기 paste ✓");
    auto owner = e2e::xclipCopy(text.toUtf8());
    e2e::TestWindow window;
    ASSERT_TRUE(window.isReady());

    postPaste();
    EXPECT_TRUE(window.waitForText(text)) << window.text().toStdString();

    // The posted modifiers are up again: typing goes on as plain letters.
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("type"), QStringLiteral("x") }));
    EXPECT_TRUE(window.waitForText(text + QStringLiteral("x"))) << window.text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Layouts, DesktopPasteLayoutTest, ::testing::Values("us", "dvorak", "fr", "kr"));

// Guards against pasting into a terminal with Ctrl+V, which terminals pass to their program.
TEST_F(DesktopKeyEventsTest, TerminalEmulatorGetsCtrlShiftV)
{
    installTestWindowEntry(QStringLiteral("System;TerminalEmulator;"));
    auto owner = e2e::xclipCopy("ls -la");
    e2e::TestWindow::Options options;
    options.terminal = true;
    e2e::TestWindow terminal(options);
    ASSERT_TRUE(terminal.isReady());
    postPaste();
    EXPECT_TRUE(terminal.waitForText(QStringLiteral("ls -la"))) << terminal.text().toStdString();
}

struct HeldModifier {
    const char* name;
    const char* xdotoolName;
    quint32 keysym;
};
void PrintTo(const HeldModifier& key, std::ostream* os) { *os << key.name; }

class DesktopHeldModifierTest : public DesktopKeyEventsTest, public ::testing::WithParamInterface<HeldModifier> { };

// Guards against a paste that carries what the user still holds from choosing the entry: with
// Shift or Alt down the window would get Ctrl+Shift+V or Ctrl+Alt+V and paste nothing. Ctrl is
// part of the paste and stays as it is. Afterwards the held key is down again, as the user
// holds it, and once let go nothing is left pressed.
TEST_P(DesktopHeldModifierTest, PasteCarriesOnlyItsOwnModifiers)
{
    const QString text = QStringLiteral("붙여넣기 held");
    auto owner = e2e::xclipCopy(text.toUtf8());
    e2e::TestWindow window;
    ASSERT_TRUE(window.isReady());

    const QString key = QString::fromLatin1(GetParam().xdotoolName);
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("keydown"), key }));
    ASSERT_TRUE(isDown(GetParam().keysym));
    postPaste();
    EXPECT_TRUE(window.waitForText(text)) << window.text().toStdString();
    EXPECT_TRUE(isDown(GetParam().keysym)) << "the held key must be down again";
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("keyup"), key }));

    EXPECT_TRUE(session.heldModifierKeys().isEmpty());
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("type"), QStringLiteral("x") }));
    EXPECT_TRUE(window.waitForText(text + QStringLiteral("x"))) << window.text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Keys, DesktopHeldModifierTest,
                         ::testing::Values(HeldModifier { "Shift", "Shift_L", 0xffe1 },
                                           HeldModifier { "Alt", "Alt_L", 0xffe9 },
                                           HeldModifier { "Super", "Super_L", 0xffeb },
                                           HeldModifier { "Ctrl", "Control_L", 0xffe3 }),
                         [](const auto& info) { return std::string(info.param.name); });

// Guards against pasting into xterm with keys it ignores: its windows match no desktop entry
// (class XTerm), and it pastes neither Ctrl+V nor Ctrl+Shift+V, only the primary selection.
TEST_F(DesktopKeyEventsTest, XtermGetsShiftInsertWithTheClipboardAsPrimary)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("git status"));
    e2e::TestWindow::Options options;
    options.xterm = true;
    options.windowClass = QStringLiteral("XTerm");
    e2e::TestWindow xterm(options);
    ASSERT_TRUE(xterm.isReady());
    postPaste();
    EXPECT_TRUE(xterm.waitForText(QStringLiteral("git status"))) << xterm.text().toStdString();
}

// Guards against a key without a place in the table being posted as something else.
TEST_F(DesktopKeyEventsTest, UnknownKeyCodeIsNotPosted)
{
    EXPECT_FALSE(keyEvents.post({ 200, 0, true }));
}

class DesktopPasteGrabTest : public DesktopKeyEventsTest {
protected:
    void SetUp() override
    {
        DesktopKeyEventsTest::SetUp();
        installTestWindowEntry();
        // The test window stands in for the file manager: it opens folders.
        testsupport::writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"),
                               "[Default Applications]\ninode/directory=org.sorvel.TestWindow.desktop\n");
        ASSERT_EQ(DesktopFileManager::identifier(), QStringLiteral("org.sorvel.TestWindow"));
    }
};

// Guards against the filter eating every Ctrl+V, or none: in the file manager the handler
// decides; a press it passes on reaches the window, one it drops never does.
TEST_F(DesktopPasteGrabTest, HandlerDecidesOverCtrlVInTheFileManager)
{
    auto owner = e2e::xclipCopy("pasted");
    e2e::TestWindow fileManagerWindow;
    ASSERT_TRUE(fileManagerWindow.isReady());

    QList<KeyEvent> seen;
    bool passOn = false;
    ASSERT_TRUE(keyEvents.installTap([&](TapEventType type, const KeyEvent& event) {
        EXPECT_EQ(type, TapEventType::keyDown);
        seen.append(event);
        return passOn;
    }));
    ASSERT_TRUE(waitFor([&] { return keyEvents.isGrabbing(); }));

    // Passed on: replayed to the window, which pastes.
    passOn = true;
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+v") }));
    ASSERT_TRUE(waitFor([&] { return seen.size() == 1; })) << fileManagerWindow.text().toStdString();
    EXPECT_EQ(seen[0].keyCode, keys::ansiV);
    EXPECT_EQ(seen[0].flags & keys::modifierFlagsMask, keys::commandFlag);
    EXPECT_FALSE(seen[0].autorepeat);
    EXPECT_TRUE(fileManagerWindow.waitForText(QStringLiteral("pasted")));

    // Dropped: the window never sees it.
    passOn = false;
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+v") }));
    ASSERT_TRUE(waitFor([&] { return seen.size() == 2; }));
    spin(300);
    EXPECT_EQ(fileManagerWindow.text(), QStringLiteral("pasted"));

    // Other keys are never grabbed.
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("type"), QStringLiteral("ab") }));
    EXPECT_TRUE(fileManagerWindow.waitForText(QStringLiteral("pastedab")));
    EXPECT_EQ(seen.size(), 2);

    keyEvents.removeTap();
    EXPECT_FALSE(keyEvents.isGrabbing());
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+v") }));
    EXPECT_TRUE(fileManagerWindow.waitForText(QStringLiteral("pastedabpasted")));
    EXPECT_EQ(seen.size(), 2);
}

// Guards against a paste posted into the file manager while the user still holds Shift: it must
// reach the handler as the Ctrl+V it is, or an image would never be saved there.
TEST_F(DesktopPasteGrabTest, PastePostedWhileShiftIsHeldReachesTheHandlerAsCtrlV)
{
    e2e::TestWindow fileManagerWindow;
    ASSERT_TRUE(fileManagerWindow.isReady());
    QList<KeyEvent> seen;
    ASSERT_TRUE(keyEvents.installTap([&](TapEventType, const KeyEvent& event) {
        seen.append(event);
        return false;
    }));
    ASSERT_TRUE(waitFor([&] { return keyEvents.isGrabbing(); }));

    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("keydown"), QStringLiteral("Shift_L") }));
    postPaste();
    ASSERT_TRUE(waitFor([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0].flags & keys::modifierFlagsMask, keys::commandFlag);
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("keyup"), QStringLiteral("Shift_L") }));
}

// Guards against a grab that stays when another application comes to the front, where Ctrl+V
// must paste untouched.
TEST_F(DesktopPasteGrabTest, GrabFollowsTheActiveWindow)
{
    e2e::TestWindow fileManagerWindow;
    ASSERT_TRUE(fileManagerWindow.isReady());
    int calls = 0;
    ASSERT_TRUE(keyEvents.installTap([&](TapEventType, const KeyEvent&) { ++calls; return false; }));
    ASSERT_TRUE(waitFor([&] { return keyEvents.isGrabbing(); }));

    // Another application in front: an entry that is no file manager.
    e2e::installDesktopEntry(QStringLiteral("org.sorvel.Other"),
                             QStringLiteral("[Desktop Entry]\nType=Application\nName=Other\nExec=true\nStartupWMClass=other-window\n"));
    auto owner = e2e::xclipCopy("text");
    e2e::Process other(e2e::TestWindow::program(),
                       { QStringLiteral("--title"), QStringLiteral("other"), QStringLiteral("--class"), QStringLiteral("other-window") });
    ASSERT_TRUE(other.waitForOutput("ready"));
    EXPECT_TRUE(waitFor([&] { return !keyEvents.isGrabbing(); }));
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+v") }));
    spin(300);
    EXPECT_EQ(calls, 0);

    ASSERT_TRUE(fileManagerWindow.activate());
    EXPECT_TRUE(waitFor([&] { return keyEvents.isGrabbing(); }));
}

// Guards against a grab that waits for the next change of window after the user chose another
// handler of folders in the desktop's settings.
TEST_F(DesktopPasteGrabTest, GrabFollowsTheHandlerSetting)
{
    const QString list = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list");
    e2e::TestWindow fileManagerWindow;
    ASSERT_TRUE(fileManagerWindow.isReady());
    ASSERT_TRUE(keyEvents.installTap([&](TapEventType, const KeyEvent&) { return true; }));
    ASSERT_TRUE(waitFor([&] { return keyEvents.isGrabbing(); }));

    e2e::installDesktopEntry(QStringLiteral("org.sorvel.Other"),
                             QStringLiteral("[Desktop Entry]\nType=Application\nName=Other\nExec=other\n"));
    // Written as the settings programs do: a new file moved over the old one.
    ASSERT_TRUE(testsupport::writeFile(list + QStringLiteral(".new"), "[Default Applications]\ninode/directory=org.sorvel.Other.desktop\n"));
    ASSERT_TRUE(QFile::remove(list) && QFile::rename(list + QStringLiteral(".new"), list));
    EXPECT_TRUE(waitFor([&] { return !keyEvents.isGrabbing(); }));

    ASSERT_TRUE(testsupport::writeFile(list, "[Default Applications]\ninode/directory=org.sorvel.TestWindow.desktop\n"));
    EXPECT_TRUE(waitFor([&] { return keyEvents.isGrabbing(); }));
}

} // namespace
