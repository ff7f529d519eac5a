#include "settings/SettingsWindow.h"

#include "brand/AppIcon.h"
#include "brand/AppInfo.h"
#include "brand/Appearance.h"
#include "platform/Platform.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScreen>
#include <QWindow>

#include <utility>

namespace {

// Serves image://sorvel/appicon, the program's icon, drawn at the size the view asks for.
class AppIconProvider final : public QQuickImageProvider {
public:
    AppIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override
    {
        const int side = qBound(16, qMax(requestedSize.width(), requestedSize.height()), 1024);
        QImage image = appIcon(requestedSize.isValid() ? side : 128);
        if (size)
            *size = image.size();
        return image;
    }
};

// Closing only hides the window (a QMainWindow without WA_DeleteOnClose is kept); the owner
// hears about it so polling stops.
class SettingsMainWindow final : public QMainWindow {
public:
    explicit SettingsMainWindow(SettingsWindow& owner)
        : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowMinimizeButtonHint)
        , m_owner(owner)
    {
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        QMainWindow::closeEvent(event);
        if (event->isAccepted())
            m_owner.windowWillClose();
    }

private:
    SettingsWindow& m_owner;
};

const QUrl viewSource(QStringLiteral("qrc:/qt/qml/Sorvel/Settings/SettingsView.qml"));

} // namespace

// Generated with the QML module: registers SettingsModel as its type.
void qml_register_types_Sorvel_Settings();

SettingsWindow::SettingsWindow(ClipboardStore& store, PermissionMonitor& monitor, HotKeyManager& hotKeys,
                               platform::Platform& platform, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_model(store, monitor, hotKeys, platform)
{
}

SettingsWindow::~SettingsWindow()
{
    // A menu bar handed over for a window that was never shown belongs to no widget yet.
    delete m_pendingMenuBar;
}

void SettingsWindow::setMainMenu(QMenuBar* menuBar)
{
    if (m_window)
        m_window->setMenuBar(menuBar);
    else
        m_pendingMenuBar = menuBar;
}

void SettingsWindow::createWindow()
{
    m_window = std::make_unique<SettingsMainWindow>(*this);
    m_window->setWindowTitle(AppInfo::name() + QStringLiteral(" 설정"));
    m_window->setWindowIcon(QIcon(QPixmap::fromImage(appIcon(64))));
    if (m_pendingMenuBar)
        m_window->setMenuBar(std::exchange(m_pendingMenuBar, nullptr));

    m_view = new QQuickWidget(m_window.get());
    // The window decides the page's height: its content's where the screen has room, less on
    // a short screen, where the page scrolls (fitToContent).
    m_view->setResizeMode(QQuickWidget::SizeRootObjectToView);
    QQmlEngine* engine = m_view->engine();
    // Nothing else names the registration, which a static library would then leave out.
    volatile auto registerTypes = &qml_register_types_Sorvel_Settings;
    Q_UNUSED(registerTypes);
    Appearance::keepQmlTypes();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine->addImageProvider(QStringLiteral("sorvel"), new AppIconProvider);
    // The page is made with its model, which it requires; a QQuickWidget of Qt 6.4 takes no
    // initial properties of its own, so it is handed the page made here.
    auto* component = new QQmlComponent(engine, viewSource, m_view);
    QObject* page = component->createWithInitialProperties(
        { { QStringLiteral("settings"), QVariant::fromValue(&m_model) } });
    for (const QQmlError& error : component->errors())
        qWarning("settings view: %s", qPrintable(error.toString()));
    m_view->setContent(viewSource, component, page);
    m_window->setCentralWidget(m_view);

    // The page decides the window's size; the user cannot resize it.
    m_window->layout()->setSizeConstraint(QLayout::SetFixedSize);
    if (QQuickItem* root = m_view->rootObject()) {
        connect(root, &QQuickItem::implicitHeightChanged, this, &SettingsWindow::fitToContent);
        connect(root, &QQuickItem::implicitWidthChanged, this, &SettingsWindow::fitToContent);
    }
    fitToContent();

    centreOnPointerScreen();
    // The frame is known only once the window manager has put it around the window, which
    // moves the window: fit and keep it on the screen again then.
    m_window->installEventFilter(this);
}

void SettingsWindow::centreOnPointerScreen()
{
    // The screen the user is working on: the one under the pointer.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    m_window->setScreen(screen);
    // Centred with room for the title bar the window manager will add above it.
    QRect frame(QPoint(), m_window->sizeHint() + QSize(0, minimumFrame));
    frame.moveCenter(screen->availableGeometry().center());
    m_window->move(frame.topLeft());
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (m_window && watched == m_window.get() && (event->type() == QEvent::Move || event->type() == QEvent::Show))
        QMetaObject::invokeMethod(this, &SettingsWindow::fitToContent, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

QScreen* SettingsWindow::screen() const
{
    if (m_window && m_window->screen())
        return m_window->screen();
    return QGuiApplication::primaryScreen();
}

void SettingsWindow::fitToContent()
{
    if (!m_view)
        return;
    QQuickItem* root = m_view->rootObject();
    if (!root)
        return;
    int height = qCeil(root->implicitHeight());
    if (QScreen* screen = this->screen()) {
        // The frame the window manager draws is known once the window was shown; before that,
        // a title bar's worth is kept free.
        const int frame = m_window->isVisible() ? m_window->frameGeometry().height() - m_window->geometry().height() : 0;
        const int menuBar = m_window->menuBar() && m_window->menuWidget()->isVisible() ? m_window->menuWidget()->sizeHint().height() : 0;
        const int room = screen->availableGeometry().height() - qMax(frame, minimumFrame) - menuBar;
        height = qMin(height, qMax(room, minimumPageHeight));
    }
    m_view->setFixedSize(qCeil(root->implicitWidth()), height);
    m_window->adjustSize();
    keepOnScreen();
}

void SettingsWindow::keepOnScreen()
{
    QScreen* screen = this->screen();
    if (!screen || !m_window->isVisible())
        return;
    const QRect available = screen->availableGeometry();
    const QRect frame = m_window->frameGeometry();
    QPoint topLeft = frame.topLeft();
    if (frame.bottom() > available.bottom())
        topLeft.setY(available.bottom() - frame.height() + 1);
    topLeft.setY(qMax(topLeft.y(), available.top()));
    if (frame.right() > available.right())
        topLeft.setX(available.right() - frame.width() + 1);
    topLeft.setX(qMax(topLeft.x(), available.left()));
    if (topLeft != frame.topLeft())
        m_window->move(topLeft);
}

void SettingsWindow::show()
{
    if (!m_window)
        createWindow();
    else if (!m_window->isVisible() && QGuiApplication::screenAt(QCursor::pos()) != screen())
        centreOnPointerScreen();
    m_model.startPolling();
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    // Now the window manager's frame is known; a taller frame may leave the page less room.
    fitToContent();
    m_window->raise();
    m_window->activateWindow();
    // Opened at the user's choice: asked for as the user's own, which window managers that
    // keep programs from taking the keyboard let through.
    if (QWindow* handle = m_window->windowHandle())
        m_platform.workspace().activateWindow(*handle);
}

bool SettingsWindow::isVisible() const { return m_window && m_window->isVisible(); }

void SettingsWindow::endWindow()
{
    m_view = nullptr;
    m_window.reset();
}

void SettingsWindow::windowWillClose() { m_model.stopPolling(); }
