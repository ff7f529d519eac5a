#pragma once

#include "platform/Paths.h"

namespace platform {

// The user's folders after the XDG base-directory rules: a variable that is unset, empty or
// not an absolute path gives the usual default below the home folder.
class DesktopPaths final : public Paths {
public:
    QString applicationSupport() const override; // $XDG_DATA_HOME, else ~/.local/share
    // The XDG desktop folder (xdg-user-dirs); empty when the user has none: the folder does not
    // exist, or it is the home folder itself, which is how xdg-user-dirs turns the desktop off.
    QString desktop() const override;
    QString config() const override; // $XDG_CONFIG_HOME, else ~/.config
    QString home() const override;
};

} // namespace platform
