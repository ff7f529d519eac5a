#pragma once

#include "platform/Dialogs.h"

#include <utility>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace platform {

class Workspace;

// Alerts as QMessageBox and the application chooser as a QFileDialog over desktop entries.
// Qt's own dialogs (never the desktop's native ones), so the texts and buttons are ours on every
// desktop and the dialogs also run on the offscreen platform. Main thread only.
class DesktopDialogs final : public Dialogs {
public:
    // With a workspace, the dialogs that wait for an answer ask for the keyboard as the user's
    // own window (Workspace::activateWindow): they come at the user's action, and window
    // managers that guard the keyboard would leave them behind the application in front.
    // title is the program's name, which every alert shows in its title bar.
    explicit DesktopDialogs(QString title, Workspace* workspace = nullptr)
        : m_title(std::move(title))
        , m_workspace(workspace)
    {
    }

    int run(const Alert& alert) override;
    void notify(const Alert& alert) override;
    void showError(const QString& description) override;
    std::optional<QStringList> chooseApplications(const QString& startFolder, const QString& message,
                                                  const QString& prompt) override;

    // The dialogs before they run, for run() and chooseApplications() to exec and for tests to
    // look at. The caller owns them.
    static QMessageBox* alertBox(const QString& title, const Alert& alert);
    static QFileDialog* applicationChooser(const QString& startFolder, const QString& message, const QString& prompt);
    // The answer of a finished alert box: alertFirstButton + the index of the chosen button;
    // closing it without a choice counts as its last (cancelling) button.
    static int answer(const QMessageBox& box, const Alert& alert);

private:
    void askForKeyboard(QWidget& dialog);

    QString m_title;
    Workspace* m_workspace;
};

} // namespace platform
