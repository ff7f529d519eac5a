/*
 * Maps each hot key preset to its title, its stored name and the key and modifiers to register,
 * and keeps at most one registered per manager. HotKeyPresets reads and writes the choice in the
 * preferences without touching the registration; registerPreset() is what makes a preset take
 * effect. Presses come in through a handler installed once and go out as the pressed() signal.
 */
#include "HotKeyManager.h"

#include "platform/Keys.h"
#include "platform/Platform.h"
#include "store/Preferences.h"

#include <QPointer>

namespace HotKeyPresets {

// fromRawValue() searches this list, so a preset left out of it could be stored but not read back.
QList<HotKeyPreset> all()
{
    return { HotKeyPreset::cmdShiftV, HotKeyPreset::optCmdV, HotKeyPreset::ctrlCmdV, HotKeyPreset::ctrlBacktick };
}

QString title(HotKeyPreset preset)
{
    switch (preset) {
    case HotKeyPreset::cmdShiftV:
        return QStringLiteral("Shift+Super+V");
    case HotKeyPreset::optCmdV:
        return QStringLiteral("Alt+Super+V");
    case HotKeyPreset::ctrlCmdV:
        return QStringLiteral("Ctrl+Super+V");
    case HotKeyPreset::ctrlBacktick:
        return QStringLiteral("Ctrl+` (디토 방식)");
    }
    return {};
}

// These strings are what the preferences hold: after a rename, a choice stored under the old name
// would read as the default.
QString rawValue(HotKeyPreset preset)
{
    switch (preset) {
    case HotKeyPreset::cmdShiftV:
        return QStringLiteral("cmdShiftV");
    case HotKeyPreset::optCmdV:
        return QStringLiteral("optCmdV");
    case HotKeyPreset::ctrlCmdV:
        return QStringLiteral("ctrlCmdV");
    case HotKeyPreset::ctrlBacktick:
        return QStringLiteral("ctrlBacktick");
    }
    return {};
}

std::optional<HotKeyPreset> fromRawValue(const QString& raw)
{
    for (HotKeyPreset preset : all())
        if (rawValue(preset) == raw)
            return preset;
    return std::nullopt;
}

quint32 modifiers(HotKeyPreset preset)
{
    using namespace platform::keys;
    switch (preset) {
    case HotKeyPreset::cmdShiftV:
        return cmdKey | shiftKey;
    case HotKeyPreset::optCmdV:
        return cmdKey | optionKey;
    case HotKeyPreset::ctrlCmdV:
        return cmdKey | controlKey;
    case HotKeyPreset::ctrlBacktick:
        return controlKey;
    }
    return 0;
}

// Three presets share the V key and differ only in modifiers().
int keyCode(HotKeyPreset preset)
{
    switch (preset) {
    case HotKeyPreset::cmdShiftV:
    case HotKeyPreset::optCmdV:
    case HotKeyPreset::ctrlCmdV:
        return platform::keys::ansiV;
    case HotKeyPreset::ctrlBacktick:
        return platform::keys::ansiGrave;
    }
    return platform::keys::ansiV;
}

HotKeyPreset current(platform::Defaults& defaults)
{
    if (std::optional<HotKeyPreset> preset = fromRawValue(Preferences(defaults).hotKey()))
        return *preset;
    // A stored string that names no preset reads like an absent key.
    return *fromRawValue(Preferences::defaultHotKey);
}

void setCurrent(platform::Defaults& defaults, HotKeyPreset preset) { Preferences(defaults).setHotKey(rawValue(preset)); }

} // namespace HotKeyPresets

HotKeyManager::HotKeyManager(platform::Platform& platform, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
{
}

HotKeyManager::~HotKeyManager()
{
    if (m_hotKeyRef)
        m_platform.hotKeys().unregisterHotKey(*m_hotKeyRef);
}

// The old hot key is released before the new one is tried, so after false none is registered; a
// caller that wants the former one back must register it again.
bool HotKeyManager::registerPreset(HotKeyPreset preset)
{
    platform::HotKeys& hotKeys = m_platform.hotKeys();
    if (m_hotKeyRef) {
        hotKeys.unregisterHotKey(*m_hotKeyRef);
        // Cleared at once, so that a failed registration does not leave the destructor a released
        // reference to unregister again.
        m_hotKeyRef.reset();
    }
    if (!m_handlerInstalled) {
        // The process has one hot key only, so the press needs no inspection. The signal is
        // deferred so that no receiver runs inside the event dispatch that reported the press.
        QPointer<HotKeyManager> self(this);
        hotKeys.installHandler([self] {
            if (!self)
                return;
            QMetaObject::invokeMethod(self.data(), &HotKeyManager::pressed, Qt::QueuedConnection);
        });
        m_handlerInstalled = true;
    }
    quint64 ref = 0;
    // Zero means success; only then is the reference kept.
    if (hotKeys.registerHotKey(HotKeyPresets::keyCode(preset), HotKeyPresets::modifiers(preset), ref) != 0)
        return false;
    m_hotKeyRef = ref;
    return true;
}
