#pragma once

#include "platform/Accessibility.h"

// Trust and the focused element's role on the X11 desktop.
//
// X has no per-process permission for synthetic input: a client on an X11 display whose server
// offers XTest may post keys, so that is what "trusted" means, and the prompt shows nothing.
// The role of another application's focused element comes from the AT-SPI accessibility bus
// when the session runs one (it is never started from here); the search is bounded in time,
// and without the bus or an answer in time there is no role.
namespace platform {

class X11Session;

class DesktopAccessibility final : public Accessibility {
public:
    explicit DesktopAccessibility(X11Session& session);

    bool isTrusted() override;
    bool requestTrust() override;
    std::optional<QString> focusedElementRole(qint64 processId) override;

    // The role name AT-SPI gives ("entry", "combo box", …) in the program's terms: "AXTextField",
    // "AXTextArea", "AXComboBox", else "AX" and the name in upper camel case.
    static QString roleFromAtspi(const QString& roleName);

private:
    X11Session& m_session;
    std::optional<bool> m_trusted;
};

} // namespace platform
