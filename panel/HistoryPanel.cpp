#include "panel/HistoryPanel.h"

#include "brand/AppInfo.h"
#include "brand/Appearance.h"
#include "panel/PanelGeometry.h"
#include "panel/PanelImageProviders.h"
#include "platform/KeyTranslation.h"
#include "platform/WindowHints.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegion>
#include <QScreen>

#include <utility>

namespace {

const QUrl viewSource(QStringLiteral("qrc:/qt/qml/Sorvel/Panel/HistoryView.qml"));

} // namespace

// Generated with the QML module: registers PanelController and ClipListModel as its types.
void qml_register_types_Sorvel_Panel();

HistoryPanel::HistoryPanel(platform::KeyTranslation& keys, platform::WindowHints& hints, KeyHandler keyHandler)
    : m_keys(keys)
    , m_hints(hints)
    , m_keyHandler(std::move(keyHandler))
{
    // A tool window stays out of the task bar and, with stays-on-top, floats above normal
    // windows. It has no frame: the views draw the panel's rounded shape themselves.
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setTitle(AppInfo::name());
    setColor(Qt::transparent);
    setResizeMode(QQuickView::SizeRootObjectToView);
    resize(initialSize);
    setMinimumSize(minimumPanelSize);

    // Key equivalents reach the focused item as a shortcut override before the window sees
    // the press; watching the application's events is the only way to get them first.
    QCoreApplication::instance()->installEventFilter(this);

    m_staleFocusOutTimer.setSingleShot(true);
    m_staleFocusOutTimer.setInterval(1000);
    connect(&m_staleFocusOutTimer, &QTimer::timeout, this, [this] { m_staleFocusOut = false; });
    connect(this, &QWindow::activeChanged, this, [this] {
        if (isActive()) {
            m_staleFocusOut = false;
            m_systemDrag = false;
            return;
        }
        if (std::exchange(m_staleFocusOut, false))
            return;
        // The window manager holds the keyboard while it moves or resizes the panel and gives
        // it back at the end of the drag: no loss of the keyboard to another window.
        if (m_systemDrag)
            return;
        if (isVisible())
            emit resignedKey();
    });
}

HistoryPanel::~HistoryPanel()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void HistoryPanel::loadViews(QObject* controller, const QString& imagesDir)
{
    QQmlEngine* qml = engine();
    // Nothing else names the registration, which a static library would then leave out.
    volatile auto registerTypes = &qml_register_types_Sorvel_Panel;
    Q_UNUSED(registerTypes);
    Appearance::keepQmlTypes();
    qml->addImportPath(QStringLiteral("qrc:/qt/qml"));
    qml->addImageProvider(QString::fromLatin1(SymbolImageProvider::providerName), new SymbolImageProvider);
    qml->addImageProvider(QString::fromLatin1(ThumbnailImageProvider::providerName),
                          new ThumbnailImageProvider(imagesDir));
    setInitialProperties({ { QStringLiteral("controller"), QVariant::fromValue(controller) } });
    setSource(viewSource);
    for (const QQmlError& error : errors())
        qWarning().noquote() << "history panel view:" << error.toString();
}

void HistoryPanel::present()
{
    m_staleFocusOut = isActive() && !isVisible();
    if (m_staleFocusOut)
        m_staleFocusOutTimer.start();
    create();
    m_hints.keepOnAllDesktops(*this);
    updateShape();
    m_awaitingMap = !isVisible();
    if (!m_awaitingMap)
        m_placement.reset();
    show();
    // The offscreen platform of the tests has no stacking order and says so on every call.
    if (QGuiApplication::platformName() != u"offscreen")
        raise();
    requestActivate();
}

void HistoryPanel::orderOut()
{
    m_systemDrag = false;
    hide();
}

void HistoryPanel::positionNearPointer(QPoint pointer)
{
    QList<PanelGeometry::Screen> screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens.append({ screen->geometry(), visibleFrame(*screen) });
    std::optional<PanelGeometry::Screen> fallback;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        fallback = PanelGeometry::Screen { primary->geometry(), visibleFrame(*primary) };

    const std::optional<PanelGeometry::Screen> screen = PanelGeometry::screenAt(pointer, screens, fallback);
    if (!screen)
        return;
    // A size other than the one last fitted is the user's (or the pinned column's): the one to
    // come back to on a larger screen.
    if (size() != m_fittedSize) {
        m_wantedSize = size();
        m_wantedMinimum = minimumSize();
    }
    const PanelGeometry::Fit fit = PanelGeometry::fitToScreen(m_wantedSize, m_wantedMinimum, screen->visibleFrame);
    setMinimumSize(fit.minimum);
    resize(fit.size);
    m_fittedSize = fit.size;
    m_placement = PanelGeometry::originNearPointer(pointer, size(), screen->visibleFrame);
    setPosition(*m_placement);
}

QRect HistoryPanel::visibleFrame(const QScreen& screen) const
{
    if (const auto struts = m_hints.strutsWithoutWorkArea())
        return PanelGeometry::withoutStruts(screen.geometry(), screen.virtualSize(), *struts);
    return screen.availableGeometry();
}

void HistoryPanel::updateShape()
{
    const bool shape = !m_hints.compositorRunning();
    if (!shape && !m_shaped)
        return;
    m_shaped = shape;
    applyShape();
}

void HistoryPanel::applyShape()
{
    if (QQuickItem* root = rootObject())
        root->setProperty("composited", !m_shaped);
    QRegion region;
    if (m_shaped)
        for (const QRect& row : PanelGeometry::roundedRectRows(size(), cornerRadius))
            region += row;
    setMask(region);
}

void HistoryPanel::mapped()
{
    // Asked once: a window manager that keeps moving the panel is not fought with.
    if (const std::optional<QPoint> placement = std::exchange(m_placement, std::nullopt); placement && position() != *placement)
        setPosition(*placement);
    emit shownOnScreen();
}

void HistoryPanel::resizeForPinnedColumn(bool shown)
{
    std::optional<QRect> visible;
    if (QScreen* s = screen())
        visible = visibleFrame(*s);
    const PanelGeometry::PinnedResize result = PanelGeometry::resizeForPinnedColumn(geometry(), shown, visible);
    setMinimumSize(QSize(result.minimumWidth, std::max(minimumHeight(), m_wantedMinimum.height())));
    setGeometry(result.frame);
}

bool HistoryPanel::viewTakesPress(QQuickItem* item, QPointF scenePosition)
{
    if (!item || !item->isVisible())
        return false;
    const QPointF local = item->mapFromScene(scenePosition);
    const bool inside = item->contains(local);
    if (item->clip() && !inside)
        return false;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        if (viewTakesPress(child, scenePosition))
            return true;
    // A label asks for presses only to follow links, which the panel's plain texts have none
    // of; an open popup's overlay takes the press to close the popup.
    if (item->inherits("QQuickText"))
        return false;
    return inside && item->isEnabled() && (item->acceptedMouseButtons() & Qt::LeftButton);
}

void HistoryPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const Qt::Edges edges = PanelGeometry::resizeEdges(event->position(), size());
        if (edges && (m_systemDrag = startSystemResize(edges))) {
            event->accept();
            return;
        }
        // A press that no view takes (on the margins, the headers, the footer) is on the
        // background.
        if (!edges && !viewTakesPress(contentItem(), event->scenePosition()) && (m_systemDrag = startSystemMove())) {
            event->accept();
            return;
        }
    }
    QQuickView::mousePressEvent(event);
}

void HistoryPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // The release came here: no window manager took the drag over.
    m_systemDrag = false;
    QQuickView::mouseReleaseEvent(event);
}

void HistoryPanel::mouseMoveEvent(QMouseEvent* event)
{
    QQuickView::mouseMoveEvent(event);
    if (event->buttons() != Qt::NoButton)
        return;
    const Qt::Edges edges = PanelGeometry::resizeEdges(event->position(), size());
    if (!edges) {
        if (std::exchange(m_edgeCursor, false))
            unsetCursor();
        return;
    }
    Qt::CursorShape shape = Qt::SizeHorCursor;
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
        shape = Qt::SizeFDiagCursor;
    else if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        shape = Qt::SizeBDiagCursor;
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        shape = Qt::SizeVerCursor;
    setCursor(shape);
    m_edgeCursor = true;
}

namespace {

// An open menu tracks the keyboard itself (arrows, Return, Escape choose in the menu), as
// menus do everywhere.
bool popupHasKeyboard(QQuickItem* item)
{
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem"))
            return true;
    }
    return false;
}

} // namespace

bool HistoryPanel::offerKey(QKeyEvent* event)
{
    const TakenKey key { event->key(), event->modifiers(), event->nativeScanCode() };
    const auto sameKey = [&](const TakenKey& other) {
        return other.key == key.key && other.modifiers == key.modifiers && other.scanCode == key.scanCode;
    };

    if (event->type() == QEvent::KeyPress && m_taken && sameKey(*m_taken)) {
        m_taken.reset();
        return true;
    }
    m_taken.reset();
    if (!m_keyHandler || popupHasKeyboard(activeFocusItem()))
        return false;
    const platform::KeyEvent translated = m_keys.keyEventFromQt(*event);
    if (translated.keyCode < 0 || !m_keyHandler(translated))
        return false;
    if (event->type() == QEvent::ShortcutOverride)
        m_taken = key;
    return true;
}

bool HistoryPanel::event(QEvent* event)
{
    if (event->type() == QEvent::Expose && m_awaitingMap && isExposed()) {
        m_awaitingMap = false;
        mapped();
    } else if (event->type() == QEvent::Resize && m_shaped) {
        applyShape();
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        // Keys reach only the window that has the keyboard.
        m_staleFocusOut = false;
        m_systemDrag = false;
        if (offerKey(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
    }
    return QQuickView::event(event);
}

bool HistoryPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && watched != this) {
        auto* item = qobject_cast<QQuickItem*>(watched);
        if (item && item->window() == this && offerKey(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
    }
    return QQuickView::eventFilter(watched, event);
}
