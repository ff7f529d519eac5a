#pragma once

#include "platform/Workspace.h"
#include "store/ClipItem.h"

#include <functional>
#include <optional>

class Paster;

// The history panel's way from a chosen entry to its paste: it remembers the application that
// was in front when the panel opened and, on a paste, hides the panel, brings that application
// back to the front and has the paster put the entry on the clipboard and type the paste keys.
// It chooses no entry and no form, and knows no window of its own: the panel it serves says
// which window is its own and how it hides. Main thread only.
class PasteSequence {
public:
    // The pause before the paste keys, in which the application brought back takes the keyboard.
    static constexpr double keysDelay = 0.1;

    // What the sequence needs of the panel it serves; both are called only after construction.
    struct Panel {
        // The panel's native window, which tells it from this program's other windows.
        std::function<quint64()> window;
        // Hides the panel.
        std::function<void()> hide;
    };

    // The paster is the run's one paster, shared with the tray menu; it and the workspace
    // outlive the sequence.
    PasteSequence(Paster& paster, platform::Workspace& workspace, Panel panel);

    // The panel opens: the application in front becomes the one to paste into. The panel may
    // itself be in front when the hot key comes again while it is open, and then the one from
    // before stays.
    void rememberFrontApplication();
    const std::optional<platform::RunningApplication>& previousApp() const { return m_previousApp; }

    // Pastes the entry into the remembered application. A plain paste of an entry without text
    // beeps and does nothing else.
    void paste(const ClipItem& item, PasteForm form);

private:
    bool isPanelWindow(const platform::RunningApplication& application) const;

    Paster& m_paster;
    platform::Workspace& m_workspace;
    Panel m_panel;
    std::optional<platform::RunningApplication> m_previousApp;
};
