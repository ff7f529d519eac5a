#include "X11Session.h"
#include "XcbReply.h"

#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace platform {

namespace {

constexpr quint32 xkSuperL = 0xffeb, xkSuperR = 0xffec;
constexpr quint32 xkAltL = 0xffe9, xkAltR = 0xffea, xkMetaL = 0xffe7, xkMetaR = 0xffe8;
constexpr quint32 xkNumLock = 0xff7f;

bool isLockKeysym(quint32 keysym)
{
    switch (keysym) {
    case 0xffe5: // Caps_Lock
    case 0xffe6: // Shift_Lock
    case xkNumLock:
    case 0xff14: // Scroll_Lock
    case 0xfe01: // ISO_Lock
    case 0xfe04: // ISO_Level3_Lock
    case 0xfe06: // ISO_Group_Lock
    case 0xfe13: // ISO_Level5_Lock
        return true;
    default:
        return false;
    }
}

struct KeyboardMapping {
    quint8 minKeyCode { 0 };
    int keysymsPerKeyCode { 0 };
    QList<quint32> keysyms; // (key code - min) * per + level

    quint32 at(quint8 keyCode, int index) const
    {
        const qsizetype i = qsizetype(keyCode - minKeyCode) * keysymsPerKeyCode + index;
        return i >= 0 && i < keysyms.size() ? keysyms[i] : 0;
    }
};

KeyboardMapping keyboardMapping(xcb_connection_t* c)
{
    KeyboardMapping out;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const quint8 count = quint8(setup->max_keycode - setup->min_keycode + 1);
    Reply<xcb_get_keyboard_mapping_reply_t> reply(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr));
    if (!reply)
        return out;
    out.minKeyCode = setup->min_keycode;
    out.keysymsPerKeyCode = reply->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int length = xcb_get_keyboard_mapping_keysyms_length(reply.get());
    out.keysyms.reserve(length);
    for (int i = 0; i < length; ++i)
        out.keysyms.append(syms[i]);
    return out;
}

} // namespace

bool X11Session::canConnect(const QByteArray& display)
{
    if (display.isEmpty())
        return false;
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached;
}

X11Session::X11Session()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    m_connection = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // Qt opens the default screen of DISPLAY; the connection knows only the screen list, so
    // take the screen whose root Qt's primary screen lives on (screen 0 on every usual setup).
    m_root = screens.data ? screens.data->root : 0;
    // Qt asks the keyboard extension for its new-keyboard and key-map events; we read them too.
    m_xkbFirstEvent = extensionFirstEvent("XKEYBOARD");
    // Qt takes pointer and key events of its windows through XInput 2; their times count too.
    m_xinputOpcode = extensionOpcode("XInputExtension");
    qGuiApp->installNativeEventFilter(this);
}

X11Session::~X11Session()
{
    if (m_connection && qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

quint32 X11Session::atom(const char* name)
{
    if (!m_connection)
        return 0;
    const QByteArray key(name);
    auto it = m_atoms.constFind(key);
    if (it != m_atoms.constEnd())
        return it.value();
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, quint16(key.size()), name), nullptr));
    const quint32 value = reply ? reply->atom : 0;
    if (value)
        m_atoms.insert(key, value);
    return value;
}

std::optional<QByteArray> X11Session::rawProperty(quint32 window, quint32 property, quint32 type)
{
    if (!m_connection || !window || !property)
        return std::nullopt;
    // 64 KiB of property is far more than any of the window-manager properties read here.
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, type ? type : quint32(XCB_GET_PROPERTY_TYPE_ANY), 0, 16384),
        nullptr));
    if (!reply || reply->type == XCB_NONE)
        return std::nullopt;
    const int length = xcb_get_property_value_length(reply.get());
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
}

std::optional<quint32> X11Session::firstWord(quint32 window, quint32 property, quint32 type)
{
    auto raw = rawProperty(window, property, type);
    if (!raw || raw->size() < 4)
        return std::nullopt;
    return *reinterpret_cast<const quint32*>(raw->constData());
}

std::optional<quint32> X11Session::cardinalProperty(quint32 window, quint32 property)
{
    return firstWord(window, property, XCB_ATOM_CARDINAL);
}

std::optional<quint32> X11Session::windowProperty(quint32 window, quint32 property)
{
    return firstWord(window, property, XCB_ATOM_WINDOW);
}

QList<quint32> X11Session::windowListProperty(quint32 window, quint32 property)
{
    QList<quint32> out;
    auto raw = rawProperty(window, property, XCB_ATOM_WINDOW);
    if (!raw)
        return out;
    const auto* values = reinterpret_cast<const quint32*>(raw->constData());
    for (qsizetype i = 0; i < raw->size() / 4; ++i)
        out.append(values[i]);
    return out;
}

void X11Session::addEventMask(quint32 window, quint32 mask)
{
    if (!m_connection)
        return;
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    const quint32 current = reply ? reply->your_event_mask : 0;
    if ((current & mask) == mask)
        return;
    const quint32 values[] = { current | mask };
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, values);
    xcb_flush(m_connection);
}

namespace {

// The server's answer about an extension, or none when the server lacks it.
Reply<xcb_query_extension_reply_t> queryExtension(xcb_connection_t* connection, const char* name)
{
    if (!connection)
        return nullptr;
    Reply<xcb_query_extension_reply_t> reply(xcb_query_extension_reply(
        connection, xcb_query_extension(connection, quint16(qstrlen(name)), name), nullptr));
    return reply && reply->present ? std::move(reply) : nullptr;
}

} // namespace

std::optional<quint8> X11Session::extensionFirstEvent(const char* name)
{
    const auto reply = queryExtension(m_connection, name);
    return reply ? std::optional<quint8>(reply->first_event) : std::nullopt;
}

std::optional<quint8> X11Session::extensionOpcode(const char* name)
{
    const auto reply = queryExtension(m_connection, name);
    return reply ? std::optional<quint8>(reply->major_opcode) : std::nullopt;
}

bool X11Session::hasExtension(const char* name)
{
    return extensionFirstEvent(name).has_value();
}

int X11Session::grabKey(quint8 keyCode, quint16 modifiers, quint16 numLock, quint8 keyboardMode)
{
    if (!m_connection)
        return 0;
    QList<xcb_void_cookie_t> cookies;
    // Not owner events: a press while one of our windows has the focus must still reach the
    // root window, where it is recognised.
    for (quint16 locks : lockVariants(numLock))
        cookies.append(xcb_grab_key_checked(m_connection, 0, m_root, quint16(modifiers | locks), keyCode,
                                            XCB_GRAB_MODE_ASYNC, keyboardMode));
    int failure = 0;
    for (const xcb_void_cookie_t& cookie : cookies)
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            if (!failure)
                failure = error->error_code;
            std::free(error);
        }
    return failure;
}

void X11Session::ungrabKey(quint8 keyCode, quint16 modifiers, quint16 numLock)
{
    if (!m_connection)
        return;
    for (quint16 locks : lockVariants(numLock))
        xcb_ungrab_key(m_connection, keyCode, m_root, quint16(modifiers | locks));
}

std::optional<quint8> X11Session::keyCodeForKeysym(quint32 keysym)
{
    if (!m_connection)
        return std::nullopt;
    // Read afresh each time: setxkbmap or a layout switch may have moved every key, and this
    // runs once per paste or registration, not per key press.
    const KeyboardMapping mapping = keyboardMapping(m_connection);
    if (mapping.keysymsPerKeyCode == 0)
        return std::nullopt;
    const int codes = int(mapping.keysyms.size() / mapping.keysymsPerKeyCode);
    for (int index = 0; index < mapping.keysymsPerKeyCode; ++index)
        for (int i = 0; i < codes; ++i) {
            const auto code = quint8(mapping.minKeyCode + i);
            if (mapping.at(code, index) == keysym)
                return code;
        }
    return std::nullopt;
}

std::optional<quint8> X11Session::keyCodeForKey(int keyCode)
{
    const std::optional<KeyMapping> row = keyMappingForCode(keyCode);
    if (!row)
        return std::nullopt;
    if (auto code = keyCodeForKeysym(row->keysym))
        return code;
    return row->x11KeyCode;
}

ModifierMasks X11Session::modifierMasks()
{
    ModifierMasks masks;
    if (!m_connection)
        return masks;
    Reply<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    if (!reply)
        return masks;
    const KeyboardMapping mapping = keyboardMapping(m_connection);
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    std::optional<quint16> super, alt, numLock;
    // Shift, Lock and Control are fixed by the protocol; Alt, Super and Num Lock sit on one of
    // Mod1 … Mod5 as the layout decides.
    for (int modifier = 3; modifier < 8; ++modifier)
        for (int k = 0; k < perModifier; ++k) {
            const xcb_keycode_t code = codes[modifier * perModifier + k];
            if (!code)
                continue;
            for (int level = 0; level < mapping.keysymsPerKeyCode; ++level) {
                const quint32 sym = mapping.at(code, level);
                const auto bit = quint16(1u << modifier);
                if ((sym == xkSuperL || sym == xkSuperR) && !super)
                    super = bit;
                else if ((sym == xkAltL || sym == xkAltR || sym == xkMetaL || sym == xkMetaR) && !alt)
                    alt = bit;
                else if (sym == xkNumLock && !numLock)
                    numLock = bit;
            }
        }
    if (super)
        masks.super = *super;
    if (alt)
        masks.alt = *alt;
    if (numLock)
        masks.numLock = *numLock;
    return masks;
}

QList<X11Session::HeldModifier> X11Session::heldModifierKeys()
{
    QList<HeldModifier> held;
    if (!m_connection)
        return held;
    // Both questions at once: one round trip.
    const xcb_query_keymap_cookie_t keymapCookie = xcb_query_keymap(m_connection);
    const xcb_get_modifier_mapping_cookie_t modifiersCookie = xcb_get_modifier_mapping(m_connection);
    Reply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(m_connection, keymapCookie, nullptr));
    Reply<xcb_get_modifier_mapping_reply_t> modifiers(
        xcb_get_modifier_mapping_reply(m_connection, modifiersCookie, nullptr));
    if (!keymap || !modifiers)
        return held;
    const auto isDown = [&](xcb_keycode_t code) { return (keymap->keys[code / 8] >> (code % 8)) & 1; };

    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
    const int perModifier = modifiers->keycodes_per_modifier;
    std::optional<KeyboardMapping> mapping; // read only when a modifier is down, the rare case
    for (int modifier = 0; modifier < 8; ++modifier) {
        if (quint16(1u << modifier) == x11mod::lock)
            continue;
        for (int k = 0; k < perModifier; ++k) {
            const xcb_keycode_t code = codes[modifier * perModifier + k];
            if (!code || !isDown(code))
                continue;
            if (!mapping)
                mapping = keyboardMapping(m_connection);
            bool lock = false;
            for (int level = 0; level < mapping->keysymsPerKeyCode && !lock; ++level)
                lock = isLockKeysym(mapping->at(code, level));
            if (!lock)
                held.append({ code, quint16(1u << modifier) });
        }
    }
    return held;
}

int X11Session::addListener(Listener listener)
{
    const int id = m_nextListener++;
    m_listeners.append({ id, std::move(listener) });
    return id;
}

void X11Session::removeListener(int id)
{
    m_listeners.removeIf([id](const auto& entry) { return entry.first == id; });
}

void X11Session::addKeyboardListener(std::function<void()> listener)
{
    m_keyboardListeners.append(std::move(listener));
}

void X11Session::keyboardChanged()
{
    // One setxkbmap sends several events; the listeners run once for all of them.
    if (m_keyboardChangePending || m_keyboardListeners.isEmpty())
        return;
    m_keyboardChangePending = true;
    QTimer::singleShot(0, qGuiApp, [this, alive = std::weak_ptr<int>(m_alive)] {
        if (alive.expired())
            return;
        m_keyboardChangePending = false;
        const auto listeners = m_keyboardListeners;
        for (const auto& listener : listeners)
            listener();
    });
}

void X11Session::noteUserTime(const void* xcbEvent)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    const quint8 type = event->response_type & 0x7f;
    quint32 time = 0;
    if (type >= XCB_KEY_PRESS && type <= XCB_BUTTON_RELEASE) {
        // The four core input events share their layout up to the time.
        time = reinterpret_cast<const xcb_key_press_event_t*>(event)->time;
    } else if (type == XCB_GE_GENERIC && m_xinputOpcode) {
        // XInput 2 device and raw events: extension, sequence, length, event type, device,
        // then the time.
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        constexpr quint16 keyPress = 2, buttonRelease = 5, rawKeyPress = 13, rawButtonRelease = 16;
        const quint16 kind = generic->event_type;
        if (generic->extension == *m_xinputOpcode
            && ((kind >= keyPress && kind <= buttonRelease) || (kind >= rawKeyPress && kind <= rawButtonRelease)))
            time = *reinterpret_cast<const quint32*>(reinterpret_cast<const quint8*>(event) + 12);
    }
    // Server time wraps after 49 days: later means less than half the range ahead.
    if (time && (!m_userTime || qint32(time - m_userTime) > 0))
        m_userTime = time;
}

bool X11Session::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & 0x7f;
    noteUserTime(event);
    if (type == XCB_MAPPING_NOTIFY)
        keyboardChanged();
    else if (m_xkbFirstEvent && type == *m_xkbFirstEvent) {
        const quint8 xkbType = reinterpret_cast<const quint8*>(event)[1];
        if (xkbType == 0 /* NewKeyboardNotify */ || xkbType == 1 /* MapNotify */)
            keyboardChanged();
    }
    if (m_listeners.isEmpty())
        return false;
    // A listener may add or remove listeners; iterate over a copy.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners)
        if (listener(message))
            return true;
    return false;
}

} // namespace platform
