#include "settings/SettingsWindow.h"

#include "platform/Platform.h"
#include "settings/AppIcon.h"
#include "system/AppInfo.h"
#include "system/HotKeyManager.h"
#include "system/PermissionMonitor.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScreen>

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

} // namespace

SettingsWindow& SettingsWindow::shared()
{
    static SettingsWindow* instance = new SettingsWindow(ClipboardStore::shared(), PermissionMonitor::shared(),
                                                         HotKeyManager::shared(), platform::Platform::current());
    return *instance;
}

SettingsWindow::SettingsWindow(ClipboardStore& store, PermissionMonitor& monitor, HotKeyManager& hotKeys,
                               platform::Platform& platform, QObject* parent)
    : QObject(parent)
    , m_model(store, monitor, hotKeys, platform)
{
}

SettingsWindow::~SettingsWindow() = default;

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
    m_view->setResizeMode(QQuickWidget::SizeViewToRootObject);
    m_view->engine()->addImageProvider(QStringLiteral("sorvel"), new AppIconProvider);
    m_view->rootContext()->setContextProperty(QStringLiteral("settings"), &m_model);
    m_view->setSource(QUrl(QStringLiteral("qrc:/sorvel/settings/SettingsView.qml")));
    for (const QQmlError& error : m_view->errors())
        qWarning("settings view: %s", qPrintable(error.toString()));
    m_window->setCentralWidget(m_view);

    // The page decides the window's size; the user cannot resize it.
    m_window->layout()->setSizeConstraint(QLayout::SetFixedSize);
    if (QQuickItem* root = m_view->rootObject()) {
        connect(root, &QQuickItem::heightChanged, this, &SettingsWindow::fitToContent);
        connect(root, &QQuickItem::widthChanged, this, &SettingsWindow::fitToContent);
    }
    fitToContent();

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), m_window->sizeHint());
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
}

void SettingsWindow::fitToContent()
{
    if (!m_view)
        return;
    if (QQuickItem* root = m_view->rootObject())
        m_view->setFixedSize(qCeil(root->width()), qCeil(root->height()));
    m_window->adjustSize();
}

void SettingsWindow::show()
{
    if (!m_window)
        createWindow();
    m_model.startPolling();
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool SettingsWindow::isVisible() const { return m_window && m_window->isVisible(); }

void SettingsWindow::windowWillClose() { m_model.stopPolling(); }
