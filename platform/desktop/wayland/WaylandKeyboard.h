#pragma once

#include "../KeyInjection.h"

#include <QString>

#include <memory>

// Keys typed through the compositor's virtual keyboard (zwp_virtual_keyboard_manager_v1:
// wlroots compositors), on a Wayland connection of its own. One keyboard is made for the run,
// with a standard keymap (the "us" layout of the evdev rules) sent once; keys go by X11 key
// symbol, found in that keymap. The modifiers the compositor hears follow the keyboard's own
// keys: held keys of the user's keyboard are not part of its state.
//
// Main thread only; every request is sent at once (no reply is awaited).
namespace platform {

class WaylandKeyboard final : public KeyInjection {
public:
    // None when there is no compositor or it offers no virtual keyboard. Characters the layout
    // has no key for (Hangul syllables, say) get keys of their own when given as extraCharacters.
    static std::unique_ptr<WaylandKeyboard> connect(const QString& layout = QStringLiteral("us"),
                                                    const QString& extraCharacters = {});
    ~WaylandKeyboard() override;

    bool isAvailable() const override;
    bool open() override { return isAvailable(); }
    bool key(quint32 keysym, KeyAction action) override;
    void close() override { }
    bool isOpen() const override { return isAvailable(); }

    // Types text of keys found in the keymap (Shift where the character needs it); false when a
    // character has no key there.
    bool type(const QString& text);

    struct Connection;

private:
    explicit WaylandKeyboard(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> m_connection;
};

} // namespace platform
