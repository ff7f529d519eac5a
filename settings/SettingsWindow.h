#pragma once

#include "settings/SettingsModel.h"

#include <QObject>

#include <memory>

class QMainWindow;
class QMenuBar;
class QQuickWidget;
class QScreen;

// Owns the settings model and the program's only ordinary window. The window is created on the
// first show() and then kept for the whole run: closing it only hides it, and the next show()
// brings the same window back where the user left it. It is the one window of the program with
// a task-bar entry, and only while it is open.
//
// The window also carries the program's main menu (X11 has no global menu bar), which the shell
// hands over with setMainMenu().
//
// Main thread only.
class SettingsWindow : public QObject {
    Q_OBJECT

public:
    SettingsWindow(ClipboardStore& store, PermissionMonitor& monitor, HotKeyManager& hotKeys,
                   platform::Platform& platform, QObject* parent = nullptr);
    ~SettingsWindow() override;

    SettingsModel& model() { return m_model; }

    void show();
    bool isVisible() const;
    // None until the first show().
    QMainWindow* window() const { return m_window.get(); }
    QQuickWidget* view() const { return m_view; }

    // The window takes the menu bar over; given before the first show(), it is put in place then.
    void setMainMenu(QMenuBar* menuBar);

    // The window is closing (hidden): polling stops and the hot-key message goes away.
    void windowWillClose();
    // The event loop has ended: the window and its QML engine go; the model stays.
    void endWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createWindow();
    // The page at its content's height, or at the height the screen leaves, scrolling then.
    void fitToContent();
    // Moves the window back inside the screen's free area when its frame reaches out of it.
    void keepOnScreen();
    void centreOnPointerScreen();
    QScreen* screen() const;

    // What is kept free for the window manager's title bar before the frame is known, and the
    // least page height that still shows a section.
    static constexpr int minimumFrame = 32;
    static constexpr int minimumPageHeight = 240;

    platform::Platform& m_platform;
    SettingsModel m_model;
    std::unique_ptr<QMainWindow> m_window;
    QQuickWidget* m_view { nullptr };
    QMenuBar* m_pendingMenuBar { nullptr };
};
