#pragma once

#include <QString>

#include <optional>

// Starting this program when the user logs in.
namespace platform {

enum class LoginItemStatus { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual LoginItemStatus status() = 0;
    // None on success, else the error's description.
    virtual std::optional<QString> registerItem() = 0;
    virtual std::optional<QString> unregisterItem() = 0;
    // When a registered item would start some other copy of the program, or one that is gone,
    // while this one is the copy meant to be started: what it starts now (for the log). None
    // when the item is fine as it is, is not registered, or this copy should not take it over.
    virtual std::optional<QString> staleProgram() = 0;
    // Whether this copy is the one installed for the user, which registers itself at its first
    // launch. A copy run from elsewhere (a build folder) starts at login only once the user
    // turns that on.
    virtual bool isInstalledCopy() = 0;
};

} // namespace platform
