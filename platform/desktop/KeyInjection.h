#pragma once

#include <QtGlobal>

// A way to type keys into the windows of a Wayland session, where XTest reaches only XWayland's
// own windows: a sequence is open(), key() for each press and release, close(). Keys go by X11
// key symbol. Main thread only.
namespace platform {

enum class KeyAction { press, release };

class KeyInjection {
public:
    virtual ~KeyInjection() = default;
    // Whether the compositor offers this way now.
    virtual bool isAvailable() const = 0;
    virtual bool open() = 0;
    virtual bool key(quint32 keysym, KeyAction action) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

} // namespace platform
