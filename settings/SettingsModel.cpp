/*
 * Builds the settings sections and connects them: a sweep after a period change has the storage
 * section measure again. Between startPolling() and stopPolling() a repeating timer calls
 * refresh().
 */
#include "settings/SettingsModel.h"

#include "brand/AppInfo.h"
#include "platform/Platform.h"
#include "system/Paster.h"
#include "system/PermissionMonitor.h"

namespace {

constexpr std::chrono::milliseconds pollInterval { 1500 };

} // namespace

SettingsModel::SettingsModel(ClipboardStore& store, PermissionMonitor& monitor, HotKeyManager& hotKeys,
                             platform::Platform& platform, QObject* parent)
    : QObject(parent)
    , m_monitor(monitor)
    , m_platform(platform)
    , m_shortcut(hotKeys, platform)
    , m_retention(store, platform)
    , m_excludedApps(platform)
    , m_convenience(platform)
    , m_storage(store, platform)
    , m_trusted(monitor.isTrusted())
{
    connect(&m_retention, &RetentionSettings::swept, &m_storage, &StorageSettings::measure);
}

SettingsModel::~SettingsModel() = default;

QString SettingsModel::appName() const { return AppInfo::name(); }

void SettingsModel::setTrusted(bool trusted)
{
    if (m_trusted == trusted)
        return;
    m_trusted = trusted;
    emit trustedChanged();
}

void SettingsModel::refresh()
{
    m_monitor.check();
    // Read after check(), so the value reflects the check just made.
    setTrusted(m_monitor.isTrusted());
    m_convenience.refresh();
}

void SettingsModel::startPolling()
{
    refresh();
    m_storage.measure();
    m_excludedApps.refreshNames();
    // A second call while polling refreshes at once but keeps the running timer. The callback
    // captures this; m_poll is the last member declared, so it is destroyed before the sections
    // the callback uses.
    if (!m_poll)
        m_poll = m_platform.timers().repeating(pollInterval, [this] { refresh(); });
}

void SettingsModel::stopPolling()
{
    // Dropping the timer is what ends polling; isPolling() only looks at whether one is held.
    m_poll.reset();
    m_shortcut.clearHotKeyMessage();
}

bool SettingsModel::isPolling() const
{
    return bool(m_poll);
}

void SettingsModel::grantAccessibility()
{
    m_platform.accessibility().requestTrust();
    Paster::openAccessibilitySettings(m_platform);
}
