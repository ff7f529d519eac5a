#include "app/AppRoot.h"

#include "app/AppDelegate.h"
#include "app/PanelBusService.h"
#include "app/Rebrand.h"
#include "app/SingleInstance.h"
#include "brand/Appearance.h"
#include "platform/Platform.h"
#include "settings/SettingsWindow.h"
#include "store/ClipboardStore.h"
#include "system/FinderImagePaster.h"
#include "system/HotKeyManager.h"
#include "system/PermissionMonitor.h"

#include <QApplication>

AppRoot::AppRoot(platform::Platform& platform)
{
    Rebrand::quitOldApp(platform);
    // Before any window is made, so that none is first drawn in the wrong scheme.
    Appearance::shared().setDark(platform.colorScheme().prefersDark());

    m_store = std::make_unique<ClipboardStore>(platform);
    m_finderImagePaster = std::make_unique<FinderImagePaster>(platform);
    m_monitor = std::make_unique<PermissionMonitor>(platform, *m_finderImagePaster);
    m_hotKeys = std::make_unique<HotKeyManager>(platform);
    m_settings = std::make_unique<SettingsWindow>(*m_store, *m_monitor, *m_hotKeys, platform);
    m_delegate = std::make_unique<AppDelegate>(*m_store, *m_hotKeys, *m_monitor, *m_settings, platform);

    m_bus = std::make_unique<PanelBusService>();
    QObject::connect(m_bus.get(), &PanelBusService::showPanelRequested, m_delegate.get(), &AppDelegate::togglePanel);
}

AppRoot::~AppRoot() = default;

void AppRoot::answer(SingleInstance& instance)
{
    QObject::connect(&instance, &SingleInstance::reopenRequested, m_delegate.get(),
                     &AppDelegate::applicationShouldHandleReopen);
    QObject::connect(&instance, &SingleInstance::showPanelRequested, m_delegate.get(), &AppDelegate::togglePanel);
}

void AppRoot::launch(const Launch& launch)
{
    m_delegate->applicationDidFinishLaunching();
    if (launch.publishOnBus)
        m_bus->publish();
    if (launch.showPanel)
        m_delegate->togglePanel();
}

int AppRoot::exec()
{
    const int status = QApplication::exec();
    m_store->close();
    // The views' QML engines end while the application object still exists, as Qt requires.
    // Ending them also frees what only their script heap points to: that heap is mapped memory
    // outside the allocator, which a leak checker at exit does not read, so all of it would be
    // reported as lost. The rest lives until the process ends (main.cpp).
    m_delegate->endViews();
    m_settings->endWindow();
    return status;
}
