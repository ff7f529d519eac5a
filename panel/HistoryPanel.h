#pragma once

#include "platform/KeyEvents.h"

#include <QKeyEvent>
#include <QQuickView>
#include <QTimer>

#include <functional>
#include <optional>

// The floating history window: frameless, above normal windows, on every desktop, kept out of
// the task bar, hidden rather than closed. It hosts the panel's views and offers every key
// press to keyHandler before the focused search field or any shortcut sees it, so navigation,
// Return, Escape and the panel's Ctrl shortcuts work while the field has the keyboard.
// Main thread only.
class HistoryPanel final : public QQuickView {
    Q_OBJECT

public:
    static constexpr QSize initialSize { 460, 540 };
    static constexpr QSize minimumPanelSize { 340, 300 };

    HistoryPanel();
    ~HistoryPanel() override;

    // Installed by the controller; true means the key was used and goes no further.
    std::function<bool(const platform::KeyEvent&)> keyHandler;

    // Shows the panel in front and asks for the keyboard.
    void present();
    // Hides the panel; its size, views and state stay.
    void orderOut();

    // Places the panel near the pointer on the screen under it (kept 8 inside its usable area);
    // without any screen the panel stays where it was.
    void positionNearPointer(QPoint pointer);
    // Widens or narrows the panel by the pinned column and sets the matching minimum width.
    void resizeForPinnedColumn(bool shown);

signals:
    // The panel stopped being the window with the keyboard (the user clicked elsewhere).
    void resignedKey();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool offerKey(QKeyEvent* event);

    // A key taken at its shortcut-override stage: its press that follows is swallowed.
    struct TakenKey {
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode;
    };
    std::optional<TakenKey> m_taken;
    // Shown again while Qt still counted the panel active from before it was hidden: the
    // focus-out of that hiding may be reported after the new showing, and is no loss of the
    // keyboard. Ends with the next activation or key press, or after a second (Qt folds that
    // focus-out into a focus-in that follows it quickly and reports neither).
    bool m_staleFocusOut { false };
    QTimer m_staleFocusOutTimer;
};
