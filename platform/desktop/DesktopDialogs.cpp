#include "DesktopDialogs.h"

#include "platform/Workspace.h"
#include "platform/desktop/freedesktop/DesktopEntries.h"
#include "platform/desktop/gnome/MutterKeyInjection.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QIdentityProxyModel>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include <memory>

namespace platform {

namespace {

constexpr auto applicationsFolder = "/usr/share/applications";
constexpr auto alertIndexProperty = "sorvelAlertIndex";

// Shows an application's own name in place of its file name, so the chooser lists "Firefox"
// rather than "firefox-esr.desktop". Selection and paths stay the file system model's.
class EntryNameModel final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == 0) {
            if (auto* files = qobject_cast<QFileSystemModel*>(sourceModel())) {
                const QString path = files->filePath(mapToSource(index));
                if (path.endsWith(QLatin1String(".desktop")) && !files->isDir(mapToSource(index)))
                    if (auto entry = DesktopEntries::atPath(path); entry && !entry->name.isEmpty())
                        return entry->name;
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

QMessageBox* DesktopDialogs::alertBox(const QString& title, const Alert& alert)
{
    auto* box = new QMessageBox;
    box->setWindowTitle(title);
    box->setIcon(alert.destructiveButton >= 0 ? QMessageBox::Warning : QMessageBox::Information);
    box->setText(alert.message);
    box->setInformativeText(alert.informative);
    box->setTextFormat(Qt::PlainText);
    const QStringList buttons = alert.buttons.isEmpty() ? QStringList { QStringLiteral("확인") } : alert.buttons;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        QMessageBox::ButtonRole role = QMessageBox::ActionRole;
        if (i == alert.destructiveButton)
            role = QMessageBox::DestructiveRole;
        else if (i == 0)
            role = QMessageBox::AcceptRole;
        else if (i == buttons.size() - 1)
            role = QMessageBox::RejectRole;
        QPushButton* button = box->addButton(buttons[i], role);
        // The box orders its buttons by role; the answer is the index in the alert's own order.
        button->setProperty(alertIndexProperty, int(i));
        if (i == 0)
            box->setDefaultButton(button);
        if (i == buttons.size() - 1)
            box->setEscapeButton(button);
    }
    return box;
}

int DesktopDialogs::answer(const QMessageBox& box, const Alert& alert)
{
    // Closed without a choice: as the cancelling last button.
    int index = alert.buttons.isEmpty() ? 0 : int(alert.buttons.size() - 1);
    if (QAbstractButton* clicked = box.clickedButton()) {
        QVariant chosen = clicked->property(alertIndexProperty);
        if (chosen.isValid())
            index = chosen.toInt();
    }
    return alertFirstButton + index;
}

void DesktopDialogs::askForKeyboard(QWidget& dialog)
{
    if (!m_workspace)
        return;
    dialog.winId(); // its window, which the request waits on until it is shown
    if (QWindow* window = dialog.windowHandle())
        m_workspace->activateWindow(*window);
}

int DesktopDialogs::run(const Alert& alert)
{
    std::unique_ptr<QMessageBox> box(alertBox(m_title, alert));
    askForKeyboard(*box);
    box->exec();
    return answer(*box, alert);
}

void DesktopDialogs::notify(const Alert& alert)
{
    QMessageBox* box = alertBox(m_title, alert);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // An ordinary window beside what the user is doing: it asks for no keyboard when it appears,
    // stays below the windows raised after it (the panel among them), takes the keyboard on a
    // click, and Esc closes it then.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    // Wayland compositors give every new window of XWayland's the keyboard whatever it asks
    // (sway does; the open panel would close on it). A window the compositor does not manage,
    // typed as a utility window, is left without: it is shown where Qt centres it, and its
    // button answers a click.
    if (MutterKeyInjection::isWaylandSession()) {
        box->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        box->setWindowFlags(box->windowFlags() | Qt::Tool | Qt::X11BypassWindowManagerHint);
    }
    box->show();
}

void DesktopDialogs::showError(const QString& description)
{
    QMessageBox box(QMessageBox::Critical, m_title, description, QMessageBox::NoButton);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(box.addButton(QStringLiteral("확인"), QMessageBox::AcceptRole));
    askForKeyboard(box);
    box.exec();
}

QFileDialog* DesktopDialogs::applicationChooser(const QString& startFolder, const QString& message, const QString& prompt)
{
    QString folder = QFileInfo(startFolder).isDir() ? startFolder : QString::fromLatin1(applicationsFolder);
    auto* dialog = new QFileDialog(nullptr, message, folder);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ReadOnly);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(QStringLiteral("*.desktop"));
    dialog->setLabelText(QFileDialog::Accept, prompt);
    dialog->setLabelText(QFileDialog::LookIn, message);
    dialog->setProxyModel(new EntryNameModel(dialog));
    return dialog;
}

std::optional<QStringList> DesktopDialogs::chooseApplications(const QString& startFolder, const QString& message,
                                                              const QString& prompt)
{
    std::unique_ptr<QFileDialog> dialog(applicationChooser(startFolder, message, prompt));
    askForKeyboard(*dialog);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    QStringList paths = dialog->selectedFiles();
    paths.removeIf([](const QString& path) { return !path.endsWith(QLatin1String(".desktop")) || !QFileInfo(path).isFile(); });
    return paths;
}

} // namespace platform
