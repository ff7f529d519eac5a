#include "panel/PanelController.h"

#include "panel/HistoryPanel.h"
#include "panel/PanelKeys.h"
#include "panel/PointerRest.h"
#include "panel/RowAges.h"
#include "platform/Platform.h"
#include "search/HistorySearch.h"
#include "store/ClipboardStore.h"
#include "system/PasteSequence.h"
#include "system/Paster.h"

#include <QCursor>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

PanelController::PanelController(ClipboardStore& store, Paster& paster, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_pasteSequence(paster, store.platform().workspace(),
                      { .window = [this] { return quint64(m_panel->winId()); }, .hide = [this] { hidePanel(); } })
    , m_recent(std::make_unique<ClipListModel>([this] { return m_store.platform().clock().now(); }))
    , m_pinned(std::make_unique<ClipListModel>([this] { return m_store.platform().clock().now(); }))
    , m_rowAges(store.platform().timers(), store.platform().clock(), { m_recent.get(), m_pinned.get() },
                [this] { return isPanelVisible(); })
    , m_pointerRest(store.platform().timers(), toolTipDelay, [this](int column) { emit toolTipDue(column); })
{
    QPointer<PanelController> weak(this);
    m_panel = std::make_unique<HistoryPanel>(
        m_store.platform().keyTranslation(), m_store.platform().windowHints(),
        [weak](const platform::KeyEvent& event) { return weak ? weak->handleKey(event) : false; });
    connect(m_panel.get(), &HistoryPanel::resignedKey, this, &PanelController::hidePanel);
    // The panel opens at the user's hot key or menu choice: it asks for the keyboard in the
    // user's name, which window managers that guard the keyboard from programs let through.
    connect(m_panel.get(), &HistoryPanel::shownOnScreen, this, [this] { workspace().activateWindow(*m_panel); });
    // Where the desktop does not take the keyboard on a click beside the panel (no desktop
    // window under the click), the click itself hides the panel, as losing the keyboard does.
    connect(m_panel.get(), &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) {
            workspace().setOutsidePressHandler({});
            return;
        }
        QPointer<PanelController> weak(this);
        workspace().setOutsidePressHandler([weak] {
            if (weak)
                weak->hidePanel();
        });
    });

    m_panel->loadViews(this, m_store.imagesDir());

    // No search yet: every opening searches, and rows found now would build their views at start
    // and keep them, and the memory they take, for as long as the panel stays hidden.
    syncWithItems();

    // Queued, so the controller sees the history after the change has been applied and never
    // re-enters the store from inside one of its own operations. A search that runs before the
    // queued call still finds the right entries: the store's index moves with its list.
    m_itemsObserver = connect(&m_store, &ClipboardStore::itemsChanged, this, &PanelController::storeItemsChanged,
                              Qt::QueuedConnection);
    connect(&m_store, &ClipboardStore::isPausedChanged, this, &PanelController::recordingPausedChanged);
}

PanelController::~PanelController()
{
    disconnect(m_itemsObserver);
    m_panel.reset();
}

platform::Workspace& PanelController::workspace() const
{
    return m_store.platform().workspace();
}

HistoryPanel* PanelController::panel() const
{
    return m_panel.get();
}

bool PanelController::isPanelVisible() const
{
    return m_panel && m_panel->isVisible();
}

void PanelController::hidePanel()
{
    if (!m_panel || !m_panel->isVisible())
        return;
    // The query goes while the panel still has the keyboard, so the input method is told that
    // the field is empty while the field is still the one it serves. Cleared only at the next
    // opening, the input method would keep the old words as the text around the cursor and
    // work on them (a Hanja conversion of a new syllable offering words of the last query).
    setQuery(QString());
    m_panel->orderOut();
    // What the opening took for a while (the search's lists, text layouts, the drawing) is free
    // again once the panel is gone; a moment later it goes back to the system instead of staying
    // with this always-running program until the next opening.
    m_releaseMemory = m_store.platform().timers().singleShot(std::chrono::seconds(1), [] {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
}

void PanelController::show()
{
    // The panel takes the keyboard on this desktop, so it may itself be in front when the hot
    // key comes again while it is open: the application to return to is still the one from
    // before.
    m_pasteSequence.rememberFrontApplication();

    if (m_query.isEmpty()) {
        search();
        resetSelection();
    } else {
        setQuery(QString()); // searches and starts the selection over itself
    }
    syncWithItems();
    positionNearMouse();

    m_releaseMemory.reset(); // open again: what it holds is in use
    m_panel->present();
    m_rowAges.start();
    ++m_focusToken;
    emit focusTokenChanged();
}

bool PanelController::pointerMovedSinceOpening() const
{
    return QCursor::pos() != m_openedPointer;
}

void PanelController::positionNearMouse()
{
    m_openedPointer = QCursor::pos();
    m_panel->positionNearPointer(QCursor::pos());
}

void PanelController::storeItemsChanged()
{
    if (isPanelVisible()) {
        search();
    } else {
        // Hidden, the panel does not search; its columns would still hold the history list they
        // were found in, a second copy of the whole history once the store has changed its own.
        // They keep the rows the view shows, and the next opening searches afresh.
        const int oldCount = resultCount();
        m_recent->keepShownRows();
        m_pinned->keepShownRows();
        if (oldCount != resultCount())
            emit resultCountChanged();
    }
    syncWithItems();
}

void PanelController::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    search();
    resetSelection();
}

void PanelController::setRowLimit(int limit)
{
    if (limit == m_rowLimit)
        return;
    m_rowLimit = limit;
    m_recent->setLimit(limit);
    m_pinned->setLimit(limit);
    emit rowLimitChanged();
}

void PanelController::setColumn(Column column)
{
    if (column == m_column)
        return;
    m_column = column;
    emit columnChanged();
    emit selectedItemChanged();
}

void PanelController::setSelection(int selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    emit selectionChanged();
    emit selectedItemChanged();
}

const ClipRows& PanelController::items(Column column) const
{
    switch (column) {
    case Column::recent:
        return recentItems();
    case Column::pinned:
        return pinnedItems();
    }
    return recentItems();
}

std::optional<ClipItem> PanelController::selectedItem() const
{
    const ClipRows& rows = items(m_column);
    if (m_selection < 0 || m_selection >= rows.size())
        return std::nullopt;
    return rows.at(m_selection);
}

bool PanelController::hasPinned() const
{
    const QList<ClipItem>& all = m_store.items();
    return std::any_of(all.begin(), all.end(), [](const ClipItem& item) { return item.pinned; });
}

int PanelController::resultCount() const
{
    return m_recent->count() + m_pinned->count();
}

bool PanelController::selectedIsImage() const
{
    const std::optional<ClipItem> item = selectedItem();
    return item && item->kind == ClipItem::Kind::image;
}

void PanelController::search()
{
    const QList<ClipItem>& all = m_store.items();
    // An empty query (every opening, and the construction at start-up) reads no key, so nothing
    // is built here on the main thread, before the tray icon appears, that the store prepares in
    // the background.
    const HistorySearchResult result = m_store.searchIndex().search(m_query);

    // Most results have nothing pinned among them and keep the result's own list of places.
    QList<qsizetype> recent = result.indexes;
    QList<qsizetype> pinned;
    const auto isPinned = [&all](qsizetype i) { return all.at(i).pinned; };
    if (std::any_of(result.indexes.cbegin(), result.indexes.cend(), isPinned)) {
        recent.clear();
        for (const qsizetype i : result.indexes)
            (isPinned(i) ? pinned : recent).append(i);
    }

    // The rows show where the query matched them, in the reading that found them.
    const std::optional<SearchQuery> match = result.usedOtherLayout ? SearchQuery::otherLayout(m_query)
                                                                    : SearchQuery::parse(m_query);
    m_recent->setMatch(match);
    m_pinned->setMatch(match);
    const int oldCount = resultCount();
    m_recent->setItems(ClipRows(all, std::move(recent)), m_rowLimit);
    m_pinned->setItems(ClipRows(all, std::move(pinned)), m_rowLimit);
    emit recentItemsChanged();
    emit pinnedItemsChanged();
    if (result.usedOtherLayout != m_usedOtherLayout) {
        m_usedOtherLayout = result.usedOtherLayout;
        emit usedOtherLayoutChanged();
    }
    if (oldCount != resultCount())
        emit resultCountChanged();
    emit selectedItemChanged();
}

void PanelController::resetSelection()
{
    setColumn(recentItems().isEmpty() && !pinnedItems().isEmpty() ? Column::pinned : Column::recent);
    setSelection(0);
    setRowLimit(rowLimitStep);
}

void PanelController::syncWithItems()
{
    const bool pinnedNow = hasPinned();
    if (pinnedNow != m_pinnedColumnShown) {
        m_pinnedColumnShown = pinnedNow;
        m_panel->resizeForPinnedColumn(pinnedNow);
        emit hasPinnedChanged();
    }
    const ClipRows& rows = items(m_column);
    if (rows.isEmpty()) {
        resetSelection();
        return;
    }
    if (m_selection >= rows.size())
        setSelection(int(rows.size()) - 1);
}

void PanelController::growRowLimitToShow(int row)
{
    int limit = m_rowLimit;
    while (row >= limit)
        limit += rowLimitStep;
    setRowLimit(limit);
}

void PanelController::moveSelection(int delta)
{
    const int n = int(items(m_column).size());
    if (n == 0)
        return;
    const int selection = std::clamp(m_selection + delta, 0, n - 1);
    // The row is rendered before it is selected, so a view that follows the selection finds it.
    growRowLimitToShow(selection);
    setSelection(selection);
}

void PanelController::moveToColumn(Column target)
{
    const ClipRows& rows = items(target);
    if (target == m_column || rows.isEmpty())
        return;
    setColumn(target);
    setSelection(std::min(m_selection, int(rows.size()) - 1));
}

void PanelController::togglePinSelected()
{
    const std::optional<ClipItem> selected = selectedItem();
    if (!selected)
        return;
    m_store.togglePin(selected->id);
    search();

    const Column target = selected->pinned ? Column::recent : Column::pinned;
    const ClipRows& rows = items(target);
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&](const ClipItem& item) { return item.id == selected->id; });
    if (found != rows.end()) {
        const int selection = int(found - rows.begin());
        growRowLimitToShow(selection);
        setColumn(target);
        setSelection(selection);
    }
    syncWithItems();
}

void PanelController::deleteSelected()
{
    const std::optional<ClipItem> selected = selectedItem();
    if (!selected)
        return;
    m_store.deleteItem(selected->id);
    search();
    syncWithItems();
}

void PanelController::paste(const ClipItem& item, PasteForm form)
{
    m_pasteSequence.paste(item, form);
}

void PanelController::pasteItem(int index, Column column, PasteForm form)
{
    const ClipRows& rows = items(column);
    if (index < 0 || index >= rows.size())
        return;
    const ClipItem item = rows.at(index);
    paste(item, form);
}

bool PanelController::handleKey(const platform::KeyEvent& event)
{
    const std::optional<PanelKeys::Command> command = PanelKeys::commandFor(
        event, { .queryTyped = !m_query.isEmpty(), .anythingPinned = [this] { return hasPinned(); } });
    if (!command)
        return false;
    switch (command->action) {
    case PanelKeys::Action::hidePanel:
        hidePanel();
        break;
    case PanelKeys::Action::clearQuery:
        setQuery(QString());
        break;
    case PanelKeys::Action::togglePinSelected:
        togglePinSelected();
        break;
    case PanelKeys::Action::deleteSelected:
        deleteSelected();
        break;
    case PanelKeys::Action::pasteSelected:
        if (const std::optional<ClipItem> item = selectedItem())
            paste(*item, command->form);
        break;
    case PanelKeys::Action::pasteRecentRow:
        pasteItem(command->row, Column::recent, command->form);
        break;
    case PanelKeys::Action::pastePinnedRow:
        pasteItem(command->row, Column::pinned, command->form);
        break;
    case PanelKeys::Action::moveSelection:
        moveSelection(command->steps);
        break;
    case PanelKeys::Action::otherColumn:
        moveToColumn(m_column == Column::recent ? Column::pinned : Column::recent);
        break;
    case PanelKeys::Action::recentColumn:
        moveToColumn(Column::recent);
        break;
    case PanelKeys::Action::pinnedColumn:
        moveToColumn(Column::pinned);
        break;
    }
    return true;
}

std::optional<ClipItem> PanelController::entry(const QString& id) const
{
    const QUuid uuid(id);
    for (const Column column : { Column::recent, Column::pinned }) {
        for (const ClipItem& item : items(column)) {
            if (item.id == uuid)
                return item;
        }
    }
    return std::nullopt;
}

void PanelController::pasteRow(int column, int row)
{
    pasteItem(row, column == int(Column::pinned) ? Column::pinned : Column::recent, PasteForm::asCopied);
}

void PanelController::pasteEntry(const QString& id, bool plainText)
{
    if (const std::optional<ClipItem> item = entry(id))
        paste(*item, plainText ? PasteForm::plainText : PasteForm::asCopied);
}

void PanelController::copyEntry(const QString& id, bool plainText)
{
    const std::optional<ClipItem> item = entry(id);
    if (!item)
        return;
    const PasteForm form = plainText ? PasteForm::plainText : PasteForm::asCopied;
    if ((form == PasteForm::plainText && !item->plainText()) || !m_store.copyToPasteboard(*item, form))
        workspace().beep();
}

void PanelController::togglePinEntry(const QString& id)
{
    m_store.togglePin(QUuid(id));
}

void PanelController::deleteEntry(const QString& id)
{
    m_store.deleteItem(QUuid(id));
}

void PanelController::resumeRecording()
{
    m_store.pause(std::nullopt);
}

void PanelController::rowShown(int column, int row)
{
    const Column c = column == int(Column::pinned) ? Column::pinned : Column::recent;
    if (row == m_rowLimit - 1 && items(c).size() > m_rowLimit)
        setRowLimit(m_rowLimit + rowLimitStep);
}

void PanelController::restPointer(int column)
{
    m_pointerRest.rest(column);
}

void PanelController::cancelRest(int column)
{
    m_pointerRest.cancel(column);
}
