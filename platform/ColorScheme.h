#pragma once

#include <functional>
#include <optional>

// The desktop's colour scheme: whether the user asked their desktop for dark or light windows.
namespace platform {

class ColorScheme {
public:
    enum class Scheme { light, dark };

    virtual ~ColorScheme() = default;

    // What the desktop asks for; none when nothing tells (then light is the sound choice).
    virtual std::optional<Scheme> preferred() = 0;
    // Called on the main thread whenever the answer may have changed.
    virtual void setChangeHandler(std::function<void()> handler) = 0;

    bool prefersDark() { return preferred() == Scheme::dark; }
};

} // namespace platform
