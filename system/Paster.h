#pragma once

#include "platform/Timers.h"
#include "store/ClipItem.h"

#include <memory>

class ClipboardStore;

namespace platform {
class Platform;
}

// Delivers a chosen history entry into the application the user was working in: writes it to
// the clipboard through the store, then posts the paste keystroke after a short delay. Without
// accessibility trust the entry is left on the clipboard and the user is told once per run how
// to paste by hand. Never changes which application is active, apart from bringing this one
// forward for its alert; the callers put the previous application back in front first.
//
// One paster serves the whole run (the panel and the tray menu share it), so "once per run" is
// once per paster. Where the keystroke cannot be posted (a Wayland session whose compositor
// lets no program type), the entry stays on the clipboard and a notification says, once per
// run, to paste it with Ctrl+V. Main thread only. The keystroke is posted later on the main thread; it is
// dropped when the paster is destroyed before then.
class Paster {
public:
    explicit Paster(ClipboardStore& store);
    Paster(const Paster&) = delete;
    Paster& operator=(const Paster&) = delete;

    // delay is in seconds (0.1 from the panel, 0.15 from the status menu). A failed copy beeps
    // and does nothing else.
    void paste(const ClipItem& item, PasteForm form, double delay);

    // Whether the permission alert has been shown in this run (whichever button was chosen).
    bool askedThisSession() const { return m_askedThisSession; }

    // Opens the accessibility privacy settings (the desktop's settings program on Linux).
    static void openAccessibilitySettings(platform::Platform& platform);

private:
    void askForPermission();

    void postPasteKeys();

    ClipboardStore& m_store;
    bool m_askedThisSession { false };
    bool m_toldToPasteByHand { false };
    // The keystrokes still waiting for their delay.
    platform::TimerGroup m_pendingKeys;
};
