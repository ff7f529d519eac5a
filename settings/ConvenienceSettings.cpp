/*
 * Caches two switches for QML and signals when a cached value changes. The paste switch is written
 * to the defaults, while the login switch is read back from the platform's login item after each
 * request.
 */
#include "settings/ConvenienceSettings.h"

#include "platform/Platform.h"
#include "system/FinderImagePaster.h"

// m_platform must stay declared before m_launchAtLogin, whose initializer reads it through
// isLoginItemEnabled().
ConvenienceSettings::ConvenienceSettings(platform::Platform& platform, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_finderPaste(FinderImagePaster::isEnabled(platform.defaults()))
    , m_launchAtLogin(isLoginItemEnabled())
{
}

bool ConvenienceSettings::isLoginItemEnabled() const
{
    // Any status other than enabled shows as off.
    return m_platform.loginItem().status() == platform::LoginItemStatus::enabled;
}

void ConvenienceSettings::setLaunchAtLoginState(bool enabled)
{
    if (m_launchAtLogin == enabled)
        return;
    // Stored before the signal, so handlers read the new value.
    m_launchAtLogin = enabled;
    emit launchAtLoginChanged();
}

void ConvenienceSettings::refresh()
{
    setLaunchAtLoginState(isLoginItemEnabled());
}

void ConvenienceSettings::setFinderPaste(bool enabled)
{
    // Written even when the cached value already matches, since only the signal depends on a
    // change.
    FinderImagePaster::setEnabled(m_platform.defaults(), enabled);
    if (m_finderPaste == enabled)
        return;
    m_finderPaste = enabled;
    emit finderPasteChanged();
}

void ConvenienceSettings::setLaunchAtLogin(bool enabled)
{
    platform::LoginItem& loginItem = m_platform.loginItem();
    const std::optional<QString> error = enabled ? loginItem.registerItem() : loginItem.unregisterItem();
    if (error) {
        m_platform.workspace().activateSelf();
        m_platform.dialogs().showError(*error);
    }
    refresh();
}
