#include "DesktopKeyEvents.h"

#ifdef SORVEL_HAVE_WAYLAND
#include "platform/desktop/wayland/WaylandKeyboard.h"
#endif

#include "X11Session.h"
#include "platform/FileManager.h"
#include "platform/Keys.h"
#include "platform/desktop/DesktopWorkspace.h"
#include "platform/desktop/KeyMap.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace platform {

namespace {

struct ModifierKey {
    quint64 flag;
    quint32 keysym;
    quint8 fallback; // evdev position
};
// In the order they go down; they come up in the reverse order.
constexpr ModifierKey modifierKeys[] {
    { keys::commandFlag, 0xffe3, 37 }, // Control_L
    { keys::controlFlag, 0xffeb, 133 }, // Super_L
    { keys::optionFlag, 0xffe9, 64 }, // Alt_L
    { keys::shiftFlag, 0xffe1, 50 }, // Shift_L
};

constexpr quint32 xkInsert = 0xff63;
constexpr quint8 insertFallback = 118; // evdev position

} // namespace

void DesktopKeyEvents::offerClipboardAsPrimary()
{
    // The entry was just written to the clipboard by this program, so Qt answers from its own
    // copy without asking the server. Only its text: the programs that paste the primary
    // selection are terminals.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !clipboard->supportsSelection() || !clipboard->ownsClipboard())
        return;
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        return;
    auto* primary = new QMimeData;
    primary->setText(data->text());
    clipboard->setMimeData(primary, QClipboard::Selection);
}

DesktopKeyEvents::DesktopKeyEvents(X11Session& session, DesktopWorkspace& workspace, FileManager& fileManager)
    : m_session(session), m_workspace(workspace), m_fileManager(fileManager)
{
    if (!m_session.isValid())
        return;
    m_hasXTest = m_session.hasExtension("XTEST");
    m_listener = m_session.addListener([this](void* event) { return handleEvent(event); });
    // Another handler of folders may be another program with other windows.
    m_fileManager.setChangeHandler([this, alive = std::weak_ptr<int>(m_alive)] {
        if (!alive.expired() && m_tap)
            evaluate();
    });
    // V may sit on another key in the new layout.
    m_session.addKeyboardListener([this, alive = std::weak_ptr<int>(m_alive)] {
        if (alive.expired() || !m_grabbed)
            return;
        // Only when V or the modifiers moved: the server also announces a new keyboard when
        // just the sending device changes, and a gap in the grab would let a press through.
        const std::optional<quint8> code = m_session.keyCodeForKey(keys::ansiV);
        const ModifierMasks masks = m_session.modifierMasks();
        if (code == m_grabbed->keyCode && masks.numLock == m_grabbed->masks.numLock
            && x11ModifiersForEventFlags(keys::commandFlag, masks) == m_grabbed->modifiers)
            return;
        setGrab(false);
        evaluate();
    });
}

DesktopKeyEvents::~DesktopKeyEvents()
{
    if (!m_session.isValid())
        return;
    m_fileManager.setChangeHandler(nullptr);
    setGrab(false);
    m_session.removeListener(m_listener);
}

bool DesktopKeyEvents::sendKey(quint8 keyCode, KeyAction action)
{
    xcb_void_cookie_t cookie = xcb_test_fake_input_checked(m_session.connection(),
                                                           action == KeyAction::press ? XCB_KEY_PRESS : XCB_KEY_RELEASE,
                                                           keyCode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (xcb_generic_error_t* error = xcb_request_check(m_session.connection(), cookie)) {
        std::free(error);
        return false;
    }
    return true;
}

quint64 DesktopKeyEvents::pasteFlags(const KeyEvent& event, std::optional<quint32>* keysym)
{
    quint64 flags = event.flags & keys::modifierFlagsMask;
    if (event.keyCode == keys::ansiV && flags == keys::commandFlag) {
        const auto front = m_workspace.frontmostApplication();
        const auto paste = front && front->bundleIdentifier ? DesktopWorkspace::pasteKeys(*front->bundleIdentifier)
                                                            : DesktopWorkspace::PasteKeys::controlV;
        if (paste == DesktopWorkspace::PasteKeys::controlShiftV) {
            flags |= keys::shiftFlag;
        } else if (paste == DesktopWorkspace::PasteKeys::shiftInsertPrimary) {
            offerClipboardAsPrimary();
            flags = keys::shiftFlag;
            *keysym = xkInsert;
        }
    }
    return flags;
}

KeyInjection& DesktopKeyEvents::injection()
{
#ifdef SORVEL_HAVE_WAYLAND
    // wlroots compositors take a virtual keyboard of the program's own; kept for the whole run,
    // as a keyboard made for each key loses keys.
    if (!m_virtualKeyboardTried) {
        m_virtualKeyboardTried = true;
        m_virtualKeyboard = WaylandKeyboard::connect();
    }
    if (m_virtualKeyboard)
        return *m_virtualKeyboard;
#endif
    return m_mutter;
}

bool DesktopKeyEvents::postThroughMutter(const KeyEvent& event)
{
    if (!event.down) {
        const MutterKey posted = m_mutterPosted.take(event.keyCode);
        if (!injection().isOpen() || !posted.keysym)
            return false;
        bool ok = injection().key(posted.keysym, KeyAction::release);
        for (auto it = posted.pressed.crbegin(); it != posted.pressed.crend(); ++it)
            ok = injection().key(*it, KeyAction::release) && ok;
        // Only when no other posted key is still down: its key-up comes through the same session.
        if (m_mutterPosted.isEmpty())
            injection().close();
        return ok;
    }

    const auto mapping = keyMappingForCode(event.keyCode);
    if (!mapping || (!injection().isOpen() && !injection().isAvailable()))
        return false;
    std::optional<quint32> pasteKeysym;
    const quint64 flags = pasteFlags(event, &pasteKeysym);
    if (!injection().open())
        return false;
    MutterKey posted;
    posted.keysym = pasteKeysym.value_or(mapping->keysym);
    bool ok = true;
    for (const ModifierKey& modifier : modifierKeys) {
        if (!(flags & modifier.flag))
            continue;
        ok = injection().key(modifier.keysym, KeyAction::press) && ok;
        posted.pressed.append(modifier.keysym);
    }
    ok = injection().key(posted.keysym, KeyAction::press) && ok;
    m_mutterPosted.insert(event.keyCode, posted);
    return ok;
}

bool DesktopKeyEvents::post(const KeyEvent& event)
{
    // A key-down that went through mutter comes up there too; a session that cannot be opened
    // leaves the key to XTest, which still reaches XWayland's windows.
    if (!event.down && m_mutterPosted.contains(event.keyCode))
        return postThroughMutter(event);
    if (event.down && MutterKeyInjection::isWaylandSession()) {
        if (postThroughMutter(event))
            return true;
        // XTest types only into XWayland's windows: with a Wayland window in front (no X window
        // active) the key would reach nobody, and the caller tells the user to type it.
        if (!m_workspace.activeWindow())
            return false;
    }
    if (!m_session.isValid() || !m_hasXTest)
        return false;
    std::optional<quint8> code = m_session.keyCodeForKey(event.keyCode);
    if (!code)
        return false;

    bool ok = true;
    const auto send = [&](quint8 key, KeyAction action) { ok = sendKey(key, action) && ok; };

    if (!event.down) {
        // The key-up undoes what its key-down did, even when the front application changed in
        // between: the modifiers pressed for it come up, the ones the user held go down again.
        PostedKey posted;
        if (auto it = m_posted.find(event.keyCode); it != m_posted.end()) {
            posted = it.value();
            code = posted.x11KeyCode;
            m_posted.erase(it);
        } else {
            for (const ModifierKey& modifier : modifierKeys)
                if (event.flags & modifier.flag)
                    posted.pressed.append(m_session.keyCodeForKeysym(modifier.keysym).value_or(modifier.fallback));
        }
        send(*code, KeyAction::release);
        for (auto it = posted.pressed.crbegin(); it != posted.pressed.crend(); ++it)
            send(*it, KeyAction::release);
        for (quint8 key : posted.released)
            send(key, KeyAction::press);
        xcb_flush(m_session.connection());
        return ok;
    }

    std::optional<quint32> pasteKeysym;
    const quint64 flags = pasteFlags(event, &pasteKeysym);
    if (pasteKeysym)
        code = m_session.keyCodeForKeysym(*pasteKeysym).value_or(insertFallback);

    // The event carries exactly its own modifiers. People do not let go of Shift or Alt the
    // moment they chose an entry with them, and the server would add every modifier still down
    // to the synthetic key (Ctrl+Shift+V, which pastes nothing). So the modifiers held that the
    // event does not name are released first and pressed again with its key-up; those it names
    // and the user already holds are left as they are.
    const ModifierMasks masks = m_session.modifierMasks();
    const quint16 wanted = x11ModifiersForEventFlags(flags, masks);
    PostedKey posted;
    posted.x11KeyCode = *code;
    quint16 held = 0;
    for (const X11Session::HeldModifier& key : m_session.heldModifierKeys()) {
        if (key.modifier & wanted)
            held |= key.modifier;
        else
            posted.released.append(key.keyCode);
    }
    for (const ModifierKey& modifier : modifierKeys) {
        if (!(flags & modifier.flag) || (x11ModifiersForEventFlags(modifier.flag, masks) & held))
            continue;
        posted.pressed.append(m_session.keyCodeForKeysym(modifier.keysym).value_or(modifier.fallback));
    }

    for (quint8 key : posted.released)
        send(key, KeyAction::release);
    for (quint8 key : posted.pressed)
        send(key, KeyAction::press);
    send(*code, KeyAction::press);
    xcb_flush(m_session.connection());
    m_posted.insert(event.keyCode, posted);
    return ok;
}

bool DesktopKeyEvents::installTap(std::function<bool(TapEventType, const KeyEvent&)> handler)
{
    if (!m_session.isValid())
        return false;
    m_tap = std::move(handler);
    m_enabled = true;
    // The grab follows the active window.
    m_session.addEventMask(m_session.root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    evaluate();
    return true;
}

void DesktopKeyEvents::enableTap()
{
    m_enabled = true;
    evaluate();
}

void DesktopKeyEvents::removeTap()
{
    m_tap = nullptr;
    m_enabled = false;
    evaluate();
}

void DesktopKeyEvents::evaluate()
{
    bool wanted = false;
    qint64 processId = 0;
    if (m_tap && m_enabled) {
        const auto front = m_workspace.frontmostApplication();
        wanted = front && front->bundleIdentifier && m_fileManager.isFileManager(*front->bundleIdentifier);
        if (wanted)
            processId = front->processId;
    }
    setGrab(wanted);
    if (m_fileManagerInFront)
        m_fileManagerInFront(processId);
}

void DesktopKeyEvents::setGrab(bool on)
{
    if (!m_session.isValid() || on == m_grabbed.has_value())
        return;
    xcb_connection_t* c = m_session.connection();
    if (!on) {
        const Grab grab = *m_grabbed;
        m_grabbed.reset();
        m_session.ungrabKey(grab.keyCode, grab.modifiers, grab.masks.numLock);
        xcb_flush(c);
        return;
    }
    const std::optional<quint8> code = m_session.keyCodeForKey(keys::ansiV);
    if (!code)
        return;
    const ModifierMasks masks = m_session.modifierMasks();
    const Grab grab { *code, x11ModifiersForEventFlags(keys::commandFlag, masks), masks };
    const bool refused = m_session.grabKey(grab.keyCode, grab.modifiers, masks.numLock, XCB_GRAB_MODE_SYNC) != 0;
    m_grabbed = grab;
    if (refused) // another client holds Ctrl+V: the file manager keeps its ordinary paste
        setGrab(false);
}

bool DesktopKeyEvents::handleEvent(void* message)
{
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & 0x7f;
    if (type == XCB_PROPERTY_NOTIFY) {
        auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (m_tap && property->window == m_session.root() && property->atom == m_session.atom("_NET_ACTIVE_WINDOW"))
            evaluate();
        return false;
    }
    if ((type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) || !m_grabbed)
        return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (key->event != m_session.root() || key->detail != m_grabbed->keyCode)
        return false;
    const quint16 state = withoutLocks(key->state, m_grabbed->masks.numLock);
    if (type == XCB_KEY_RELEASE) {
        // The release of a press that was dropped; a replayed one never comes here.
        if (key->detail == m_heldKey)
            m_heldKey = 0;
        return state == m_grabbed->modifiers;
    }
    if (state != m_grabbed->modifiers)
        return false;

    KeyEvent keyEvent;
    keyEvent.keyCode = keys::ansiV;
    // The masks of the grab: asking the server now would cost two round trips while the
    // keyboard is frozen, and a change of them ends the grab anyway.
    keyEvent.flags = eventFlagsFromX11Modifiers(key->state, m_grabbed->masks);
    keyEvent.down = true;
    keyEvent.autorepeat = m_heldKey == key->detail;
    const bool passOn = !m_tap || m_tap(TapEventType::keyDown, keyEvent);
    // The keyboard is frozen until we answer: replay hands the press to the focused window as
    // if no grab had been there; otherwise it is dropped and the grab lasts until its release.
    m_heldKey = passOn ? 0 : key->detail;
    xcb_allow_events(m_session.connection(), passOn ? XCB_ALLOW_REPLAY_KEYBOARD : XCB_ALLOW_ASYNC_KEYBOARD, key->time);
    xcb_flush(m_session.connection());
    return true;
}

} // namespace platform
