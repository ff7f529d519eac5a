#pragma once

#include <QString>

#include <optional>

// Whether this process may post synthetic key events and watch the keyboard, and the role of
// the focused element of another application.
namespace platform {

class Accessibility {
public:
    virtual ~Accessibility() = default;
    virtual bool isTrusted() = 0;
    // True when the trust cannot change while this process keeps its connection to the display
    // (it belongs to the display's server, not to a setting the user changes meanwhile), so
    // that it is asked once instead of being polled.
    virtual bool trustFixedWhileConnected() { return false; }
    // The trust query with the prompt option: may show the system's own prompt.
    virtual bool requestTrust() = 0;
    // The role of the element that has the keyboard focus in the application with this process
    // id ("AXTextField", "AXTextArea", "AXComboBox", …), or none when it cannot be told.
    virtual std::optional<QString> focusedElementRole(qint64 processId) = 0;
};

} // namespace platform
