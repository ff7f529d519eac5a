#include "system/PasteSequence.h"

#include "system/Paster.h"

#include <utility>

PasteSequence::PasteSequence(Paster& paster, platform::Workspace& workspace, Panel panel)
    : m_paster(paster)
    , m_workspace(workspace)
    , m_panel(std::move(panel))
{
}

void PasteSequence::rememberFrontApplication()
{
    // Another window of this program (the settings) is a place to paste like any other.
    const std::optional<platform::RunningApplication> front = m_workspace.frontmostApplication();
    if (!front || !isPanelWindow(*front))
        m_previousApp = front;
}

bool PasteSequence::isPanelWindow(const platform::RunningApplication& application) const
{
    if (application.processId != m_workspace.ownProcessId())
        return false;
    // A window of this program that cannot be told apart is taken for the panel, as the one
    // that most likely has the keyboard.
    return application.window == 0 || application.window == m_panel.window();
}

void PasteSequence::paste(const ClipItem& item, PasteForm form)
{
    if (form == PasteForm::plainText && !item.plainText()) {
        m_workspace.beep();
        return;
    }
    // Asked before hiding: on X11 hiding the panel may hand the focus on before the question
    // is answered, and the program counts as active for as long as the panel had the keyboard.
    const bool wasActive = m_workspace.isActive();
    m_panel.hide();
    if (wasActive && m_previousApp) {
        // Pasting into this program's own settings window leaves that window where it is.
        if (m_previousApp->processId != m_workspace.ownProcessId())
            m_workspace.hideSelf();
        m_workspace.activate(*m_previousApp);
    }
    m_paster.paste(item, form, keysDelay);
}
