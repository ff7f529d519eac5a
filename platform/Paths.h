#pragma once

#include <QString>

// The user's folders. Abstract so that tests put every file under a temporary folder.
namespace platform {

class Paths {
public:
    virtual ~Paths() = default;
    // The per-user application-support folder ($XDG_DATA_HOME, normally ~/.local/share).
    virtual QString applicationSupport() const = 0;
    // The user's Desktop folder, or an empty string when the user has none.
    virtual QString desktop() const = 0;
    // The per-user configuration folder ($XDG_CONFIG_HOME, normally ~/.config).
    virtual QString config() const = 0;
    virtual QString home() const = 0;
};

} // namespace platform
