#pragma once

#include "platform/KeyEvents.h"
#include "platform/KeyTranslation.h"
#include "platform/WindowHints.h"

#include <QKeyEvent>
#include <QPoint>
#include <QQuickView>
#include <QTimer>

#include <functional>
#include <optional>

// The floating history window: frameless, above normal windows, on every desktop, kept out of
// the task bar, hidden rather than closed. It hosts the panel's views and offers every key
// press to its key handler before the focused search field or any shortcut sees it, so
// navigation, Return, Escape and the panel's Ctrl shortcuts work while the field has the keyboard.
// Having no frame, it is resized by a drag on its border and moved by a drag on its
// background (where no view takes the press), both through the window manager.
// Main thread only.
class QScreen;

class HistoryPanel final : public QQuickView {
    Q_OBJECT

public:
    static constexpr QSize initialSize { 460, 540 };
    static constexpr QSize minimumPanelSize { 340, 300 };
    // The radius of the rounded rectangle the views draw (HistoryView.qml).
    static constexpr int cornerRadius = 12;

    // Asked about every key press, at once and on the main thread; true means the key was used
    // and goes no further. An answer rather than an announcement, so not a signal: the press is
    // held until it is given.
    using KeyHandler = std::function<bool(const platform::KeyEvent&)>;

    // The keys and the window hints come from the platform: the panel reaches no window system
    // of its own.
    HistoryPanel(platform::KeyTranslation& keys, platform::WindowHints& hints, KeyHandler keyHandler);
    ~HistoryPanel() override;

    // Builds the views: the panel's QML module, its image providers (the thumbnails read from
    // imagesDir) and HistoryView with controller as its one initial property. Called once; a view
    // that fails to load is logged and leaves the window empty.
    void loadViews(QObject* controller, const QString& imagesDir);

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
    // The window manager has put the panel on the screen after present(): the moment to ask
    // for the keyboard in the user's name.
    void shownOnScreen();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool offerKey(QKeyEvent* event);
    // Whether an item under the point takes presses (a row, the field, a list, a button).
    static bool viewTakesPress(QQuickItem* item, QPointF scenePosition);
    // The screen's usable area: the work area Qt reads, or the screen without the docks'
    // struts where the window manager publishes none.
    QRect visibleFrame(const QScreen& screen) const;
    // Cuts the window to its rounded rectangle where no compositor draws its transparent
    // corners, which would show black; removes the cut again where one runs.
    void updateShape();
    void applyShape();
    void mapped();

    platform::KeyTranslation& m_keys;
    platform::WindowHints& m_hints;

    // Where the panel was placed for this opening, until it is on the screen: a window manager
    // may place it elsewhere on mapping (i3 moves a floating window by its frame), and is
    // then asked once more for the place.
    KeyHandler m_keyHandler;
    std::optional<QPoint> m_placement;
    // The size and minimum the panel would have on a screen large enough, and the size it was
    // last given to fit a smaller one.
    QSize m_wantedSize { initialSize };
    QSize m_wantedMinimum { minimumPanelSize };
    QSize m_fittedSize;
    bool m_awaitingMap { false };
    bool m_shaped { false };
    // The pointer rests on the border and shows the resize cursor.
    bool m_edgeCursor { false };
    // The window manager moves or resizes the panel, holding pointer and keyboard, until the
    // panel is active again (or a release or key shows that no drag is going on).
    bool m_systemDrag { false };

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
