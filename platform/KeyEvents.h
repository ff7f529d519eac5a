#pragma once

#include <QtGlobal>

#include <functional>

// Synthetic key events into the application in front, and a session-wide filter of key presses.
namespace platform {

struct KeyEvent {
    int keyCode { 0 };    // a virtual key code of platform/Keys.h
    quint64 flags { 0 };  // modifier bits of platform/Keys.h
    bool down { true };
    bool autorepeat { false };

    bool operator==(const KeyEvent&) const = default;
};

// Event types a filter sees.
enum class TapEventType : quint32 {
    keyDown = 10,
    disabledByTimeout = 0xFFFFFFFE,
    disabledByUserInput = 0xFFFFFFFF,
};

class KeyEvents {
public:
    virtual ~KeyEvents() = default;

    // Posts one key event to the session, as if typed. False when it could not be posted.
    virtual bool post(const KeyEvent& event) = 0;

    // Installs a filter of key-down events. The handler runs on the main thread and answers
    // true to pass the event on, false to drop it. False when no filter could be installed.
    virtual bool installTap(std::function<bool(TapEventType, const KeyEvent&)> handler) = 0;
    virtual bool hasTap() const = 0;
    virtual void enableTap() = 0;
    virtual void removeTap() = 0;
};

} // namespace platform
