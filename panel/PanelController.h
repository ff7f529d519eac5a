#pragma once

#include "panel/ClipListModel.h"
#include "panel/PanelKeys.h"
#include "panel/PointerRest.h"
#include "panel/RowAges.h"
#include "platform/KeyEvents.h"
#include "platform/Timers.h"
#include "platform/Workspace.h"
#include "store/ClipItem.h"
#include "store/ClipboardStore.h"
#include "system/PasteSequence.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

class HistoryPanel;
class Paster;

// The history panel's state and behaviour: the query, the two result columns (recent and
// pinned entries), the selection, how many rows are rendered, and the application that was in
// front when the panel opened. It searches whenever the query or the history changes, carries
// out the command the key table (PanelKeys) gives for every key pressed in the panel, and
// performs the panel's actions (paste into the previous application, pin, delete, switch
// column, close). Its parts do one job each: PasteSequence the way to a paste, RowAges the
// moving ages, PointerRest the tool tips' delay, and its window (HistoryPanel) builds the views.
// The views only read this state and call the invokable actions. It owns its window, which
// lives, hidden or shown, for the whole run. Main thread only.
class PanelController final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The panel's views are handed the program's one controller.")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(ClipListModel* recentItems READ recentModel NOTIFY recentItemsChanged)
    Q_PROPERTY(ClipListModel* pinnedItems READ pinnedModel NOTIFY pinnedItemsChanged)
    Q_PROPERTY(bool usedOtherLayout READ usedOtherLayout NOTIFY usedOtherLayoutChanged)
    Q_PROPERTY(int rowLimit READ rowLimit WRITE setRowLimit NOTIFY rowLimitChanged)
    Q_PROPERTY(Column column READ column NOTIFY columnChanged)
    Q_PROPERTY(int selection READ selection NOTIFY selectionChanged)
    Q_PROPERTY(int focusToken READ focusToken NOTIFY focusTokenChanged)
    // The store's pause, which the view shows as a banner.
    Q_PROPERTY(bool recordingPaused READ recordingPaused NOTIFY recordingPausedChanged)
    Q_PROPERTY(bool hasPinned READ hasPinned NOTIFY hasPinnedChanged)
    Q_PROPERTY(int resultCount READ resultCount NOTIFY resultCountChanged)
    Q_PROPERTY(bool selectedIsImage READ selectedIsImage NOTIFY selectedItemChanged)

public:
    enum class Column { recent = 0, pinned = 1 };
    Q_ENUM(Column)

    static constexpr int rowLimitStep = 200;
    // How long the pointer rests on a row before the row's tool tip comes.
    static constexpr std::chrono::milliseconds toolTipDelay { 700 };

    // The paster is the run's one paster, shared with the tray menu; both outlive the controller.
    PanelController(ClipboardStore& store, Paster& paster, QObject* parent = nullptr);
    ~PanelController() override;

    // Opens the panel near the pointer with an empty query and a fresh search.
    void show();
    bool isPanelVisible() const;
    void hidePanel();
    HistoryPanel* panel() const;

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    const ClipRows& recentItems() const { return m_recent->items(); }
    const ClipRows& pinnedItems() const { return m_pinned->items(); }
    ClipListModel* recentModel() const { return m_recent.get(); }
    ClipListModel* pinnedModel() const { return m_pinned.get(); }
    bool usedOtherLayout() const { return m_usedOtherLayout; }
    int rowLimit() const { return m_rowLimit; }
    void setRowLimit(int limit);
    Column column() const { return m_column; }
    int selection() const { return m_selection; }
    int focusToken() const { return m_focusToken; }
    // Whether the pointer is elsewhere than where it was when the panel last opened: a row under
    // a pointer that has not moved since shows no tool tip.
    Q_INVOKABLE bool pointerMovedSinceOpening() const;
    ClipboardStore& store() const { return m_store; }
    bool recordingPaused() const { return m_store.isPaused(); }
    const std::optional<platform::RunningApplication>& previousApp() const { return m_pasteSequence.previousApp(); }
    bool pinnedColumnShown() const { return m_pinnedColumnShown; }

    const ClipRows& items(Column column) const;
    std::optional<ClipItem> selectedItem() const;
    // Whether anything in the whole history is pinned, not only among the results.
    bool hasPinned() const;
    int resultCount() const;
    bool selectedIsImage() const;

    void search();
    void resetSelection();
    void syncWithItems();
    // A key-down event of the panel; true when it was used, false to let the search field
    // have it.
    bool handleKey(const platform::KeyEvent& event);
    void moveSelection(int delta);
    void moveToColumn(Column target);
    void togglePinSelected();
    void deleteSelected();
    // The paste sequence on the entry at index of the column; nothing at all outside it.
    void pasteItem(int index, Column column, PasteForm form);
    // Places the panel near the pointer.
    void positionNearMouse();

    // Actions of the views. Entries are named by id so a menu that stays open while the
    // history changes still acts on the entry it was opened for.
    Q_INVOKABLE void pasteRow(int column, int row);
    Q_INVOKABLE void pasteEntry(const QString& id, bool plainText);
    Q_INVOKABLE void copyEntry(const QString& id, bool plainText);
    Q_INVOKABLE void togglePinEntry(const QString& id);
    Q_INVOKABLE void deleteEntry(const QString& id);
    Q_INVOKABLE void resumeRecording();
    // A row of a column was built for display: reaching the last rendered row renders more.
    Q_INVOKABLE void rowShown(int column, int row);
    // The pointer came to rest on a row of the column that has a tool tip (or the row's text
    // changed under it): toolTipDue(column) follows after toolTipDelay, unless the rest is
    // cancelled or starts over first. One rest at a time, as there is one pointer.
    Q_INVOKABLE void restPointer(int column);
    // The column's tip must not come (the pointer left, a menu opened, the rows changed); a
    // rest in the other column is not touched.
    Q_INVOKABLE void cancelRest(int column);

signals:
    void queryChanged();
    void recentItemsChanged();
    void pinnedItemsChanged();
    void usedOtherLayoutChanged();
    void rowLimitChanged();
    void columnChanged();
    void selectionChanged();
    void focusTokenChanged();
    void hasPinnedChanged();
    void resultCountChanged();
    void selectedItemChanged();
    void recordingPausedChanged();
    void toolTipDue(int column);

private:
    platform::Workspace& workspace() const;
    void paste(const ClipItem& item, PasteForm form);
    std::optional<ClipItem> entry(const QString& id) const;
    void setColumn(Column column);
    void setSelection(int selection);
    void growRowLimitToShow(int row);
    void storeItemsChanged();

    ClipboardStore& m_store;
    PasteSequence m_pasteSequence;
    QString m_query;
    std::unique_ptr<ClipListModel> m_recent;
    std::unique_ptr<ClipListModel> m_pinned;
    bool m_usedOtherLayout { false };
    int m_rowLimit { rowLimitStep };
    Column m_column { Column::recent };
    int m_selection { 0 };
    int m_focusToken { 0 };
    QPoint m_openedPointer;
    std::unique_ptr<HistoryPanel> m_panel;
    bool m_pinnedColumnShown { false };
    QMetaObject::Connection m_itemsObserver;
    RowAges m_rowAges;
    std::unique_ptr<platform::Timer> m_releaseMemory;
    PointerRest m_pointerRest;
};
