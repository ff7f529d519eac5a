/*
 * Types keys through a virtual keyboard that the compositor creates on this program's own
 * connection. connect() binds the globals, compiles an XKB keymap, indexes its key symbols and
 * uploads the keymap, in that order, since a key code means something to the compositor only under
 * the keymap it was given. Afterwards key() and type() look a symbol up in that index and pass its
 * key code to Connection::send(), which also mirrors each key in a local XKB state to work out the
 * modifiers. The first failed send marks the connection broken for good, and isAvailable() then
 * reports false.
 */
#include "WaylandKeyboard.h"

#include "WaylandClient.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <QElapsedTimer>
#include <QHash>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr uint32_t keymapFormatXkbV1 = 1; // wl_keyboard's keymap format
// Evdev key codes are X key codes less 8.
constexpr xkb_keycode_t evdevOffset = 8;

// Where a key symbol sits in the keymap: level 0 is the plain key, level 1 the same key with Shift
// held.
struct KeyPlace {
    xkb_keycode_t code { 0 };
    xkb_level_index_t level { 0 };
};

} // namespace

// Filled step by step by connect(), which may give up at any step, so every pointer here can still
// be null when the destructor runs.
struct WaylandKeyboard::Connection final : WaylandClient {
    zwp_virtual_keyboard_manager_v1* manager { nullptr };
    zwp_virtual_keyboard_v1* keyboard { nullptr };
    xkb_context* context { nullptr };
    xkb_keymap* keymap { nullptr };
    xkb_state* state { nullptr };
    QHash<quint32, KeyPlace> places; // the first key and level of each key symbol
    QElapsedTimer clock;
    bool broken { false };

    ~Connection()
    {
        if (keyboard)
            zwp_virtual_keyboard_v1_destroy(keyboard);
        // Frees the proxy on the client side only; no request goes to the compositor.
        if (manager)
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager));
        if (state)
            xkb_state_unref(state);
        if (keymap)
            xkb_keymap_unref(keymap);
        if (context)
            xkb_context_unref(context);
    }

    void bindGlobal(uint32_t name, const char* interface, uint32_t) override
    {
        // Keeps the first manager announced and ignores later ones. Version 1 is asked for
        // whatever the compositor offers, so only requests of that version may be used on it.
        if (!std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) && !manager)
            manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }

    // Compiles the layout, adds keys for the extra characters, then builds the state and the
    // symbol index. False when the layout does not compile or an extra character cannot be given a
    // key.
    bool makeKeymap(const QString& layout, const QString& extraCharacters)
    {
        context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (!context)
            return false;
        const QByteArray layoutName = layout.toUtf8();
        const xkb_rule_names names { "evdev", "pc105", layoutName.constData(), "", "" };
        keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!keymap || (!extraCharacters.isEmpty() && !addKeysFor(extraCharacters)))
            return false;
        // Only after addKeysFor(), which replaces the keymap: a state or index made earlier would
        // describe the old one and lack the added keys.
        state = xkb_state_new(keymap);
        // Codes go up and level 0 comes before level 1, so the first place found for a symbol
        // wins. Only the first layout and two levels are indexed, because type() can hold no
        // modifier but Shift.
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
            for (xkb_level_index_t level = 0; level < 2; ++level) {
                const xkb_keysym_t* syms = nullptr;
                const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms);
                for (int i = 0; i < count; ++i)
                    if (!places.contains(syms[i]))
                        places.insert(syms[i], { code, level });
            }
        }
        return true;
    }

    // Puts each character that has no key yet on a key code of the layout that types nothing.
    // The keymap is made once: a keymap sent again while typing makes XWayland hand its focus
    // on, which closes a panel that has it.
    bool addKeysFor(const QString& characters)
    {
        // A character repeated in the input gets one key, and one that hasKey() finds gets none.
        QList<xkb_keysym_t> missing;
        for (const uint codePoint : characters.toUcs4()) {
            const xkb_keysym_t keysym = xkb_utf32_to_keysym(codePoint);
            if (keysym == XKB_KEY_NoSymbol)
                return false;
            if (!missing.contains(keysym) && !hasKey(keysym))
                missing.append(keysym);
        }
        QByteArray keys;
        qsizetype added = 0;
        // A free key code has a name, needed to refer to it in the keymap text, but no layout, so
        // it has no symbols to lose. The loop ends early once each missing symbol has its code;
        // running out of codes first fails the whole call below.
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
             code <= xkb_keymap_max_keycode(keymap) && added < missing.size(); ++code) {
            const char* name = xkb_keymap_key_get_name(keymap, code);
            if (!name || xkb_keymap_num_layouts_for_key(keymap, code) > 0)
                continue;
            char symbol[64];
            // The symbol's name goes into the keymap source: U+AC00 has the key symbol 0x100AC00,
            // named UAC00, and gives a line ending in "{ [ UAC00 ] };".
            xkb_keysym_get_name(missing[added++], symbol, sizeof symbol);
            keys += QByteArray("    key <") + name + "> { [ " + symbol + " ] };\n";
        }
        char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        if (added < missing.size() || !text)
            return false;
        QByteArray source(text);
        std::free(text);
        // The keymap text has several sections that close with "};" on a line of its own, so the
        // search for the end starts at the symbols section. Inserting at end + 1 puts the new
        // lines after that newline and before the closing brace.
        const qsizetype symbols = source.indexOf("xkb_symbols");
        const qsizetype end = symbols < 0 ? -1 : source.indexOf("\n};", symbols);
        if (end < 0)
            return false;
        source.insert(end + 1, keys);
        xkb_keymap* extended = xkb_keymap_new_from_string(context, source.constData(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                          XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!extended)
            return false;
        xkb_keymap_unref(keymap);
        keymap = extended;
        return true;
    }

    // Must look at the same layout and levels as the index in makeKeymap(). A character found only
    // on a higher level counts as missing here and so gets a plain key of its own.
    bool hasKey(xkb_keysym_t keysym) const
    {
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code)
            for (xkb_level_index_t level = 0; level < 2; ++level) {
                const xkb_keysym_t* syms = nullptr;
                const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms);
                if (std::find(syms, syms + count, keysym) != syms + count)
                    return true;
            }
        return false;
    }

    // Hands the keymap over as a file descriptor to an in-memory file, as the protocol wants it;
    // false when the text cannot be made or fully written.
    bool sendKeymap()
    {
        char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        if (!text)
            return false;
        // The terminating null byte is part of the size written and announced.
        const size_t size = std::strlen(text) + 1;
        const int fd = ::memfd_create("sorvel-keymap", MFD_CLOEXEC);
        bool written = fd >= 0;
        for (size_t done = 0; written && done < size;) {
            const ssize_t put = ::write(fd, text + done, size - done);
            written = put > 0;
            done += written ? size_t(put) : 0;
        }
        std::free(text);
        // libwayland duplicates the descriptor when it queues the request, so this copy can be
        // closed right away, before anything is flushed.
        if (written)
            zwp_virtual_keyboard_v1_keymap(keyboard, keymapFormatXkbV1, fd, uint32_t(size));
        if (fd >= 0)
            ::close(fd);
        return written;
    }

    // Takes an XKB key code, 8 above the evdev code that goes out: 38, the A key, is sent as 30.
    // The time stamp is milliseconds since connect() started the clock.
    bool send(xkb_keycode_t code, KeyAction action)
    {
        if (broken)
            return false;
        zwp_virtual_keyboard_v1_key(keyboard, uint32_t(clock.elapsed()), code - evdevOffset,
                                    action == KeyAction::press ? 1 : 0);
        // The state is updated before the modifiers are read from it, so a press of Shift is
        // followed at once by modifiers that contain Shift, and the next key is heard with it.
        xkb_state_update_key(state, code, action == KeyAction::press ? XKB_KEY_DOWN : XKB_KEY_UP);
        zwp_virtual_keyboard_v1_modifiers(keyboard, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                                          xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                                          xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
                                          xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
        if (wl_display_flush(display) < 0 || wl_display_get_error(display) != 0) {
            broken = true;
            qWarning("wayland keyboard: the compositor connection broke");
            return false;
        }
        return true;
    }
};

std::unique_ptr<WaylandKeyboard> WaylandKeyboard::connect(const QString& layout, const QString& extraCharacters)
{
    auto connection = std::make_unique<Connection>();
    if (!connection->connectToCompositor() || !connection->seat || !connection->manager)
        return nullptr;
    if (!connection->makeKeymap(layout, extraCharacters)) {
        qWarning("wayland keyboard: no keymap for the layout %s", qPrintable(layout));
        return nullptr;
    }
    connection->keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(connection->manager, connection->seat);
    // The round trip makes the compositor process the new keyboard and its keymap, so a refusal
    // shows up here as a protocol error and not at the first key.
    if (!connection->sendKeymap() || wl_display_roundtrip(connection->display) < 0) {
        qWarning("wayland keyboard: the compositor refused the virtual keyboard");
        return nullptr;
    }
    connection->clock.start();
    qInfo("wayland keyboard: keys go through the compositor's virtual keyboard");
    return std::unique_ptr<WaylandKeyboard>(new WaylandKeyboard(std::move(connection)));
}

WaylandKeyboard::WaylandKeyboard(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection))
{
}

WaylandKeyboard::~WaylandKeyboard() = default;

bool WaylandKeyboard::isAvailable() const { return !m_connection->broken; }

bool WaylandKeyboard::key(quint32 keysym, KeyAction action)
{
    // Only the key code is used, not the level: the symbol for "A" presses the same key as "a",
    // and the caller has to send Shift itself to get the capital.
    const auto it = m_connection->places.constFind(keysym);
    if (it == m_connection->places.constEnd()) {
        qWarning("wayland keyboard: no key for the key symbol 0x%x", keysym);
        return false;
    }
    return m_connection->send(it->code, action);
}

bool WaylandKeyboard::type(const QString& text)
{
    // Shift is found through the index like any other key. Without one, text that stays on level 0
    // can still be typed.
    const std::optional<KeyPlace> shift = [&]() -> std::optional<KeyPlace> {
        if (const auto it = m_connection->places.constFind(XKB_KEY_Shift_L); it != m_connection->places.constEnd())
            return *it;
        return std::nullopt;
    }();
    // Characters are looked up one at a time as they are typed, so on false those before the
    // failing one have already been sent. For "A" in the us layout four calls go out: Shift down,
    // key 38 down, key 38 up, Shift up.
    for (const uint codePoint : text.toUcs4()) {
        const xkb_keysym_t keysym = xkb_utf32_to_keysym(codePoint);
        const auto it = m_connection->places.constFind(keysym);
        if (it == m_connection->places.constEnd() || (it->level == 1 && !shift))
            return false;
        bool ok = true;
        if (it->level == 1)
            ok = m_connection->send(shift->code, KeyAction::press);
        // The earlier result stands last so that the sends are still tried after a failure; the
        // same order below lets Shift be released even when the key failed.
        ok = m_connection->send(it->code, KeyAction::press) && m_connection->send(it->code, KeyAction::release) && ok;
        if (it->level == 1)
            ok = m_connection->send(shift->code, KeyAction::release) && ok;
        if (!ok)
            return false;
        // One key after the other, as typed: clients read a burst in one go otherwise.
        ::usleep(20000);
    }
    return true;
}

} // namespace platform
