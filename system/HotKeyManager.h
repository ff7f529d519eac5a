#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace platform {
class Defaults;
class Platform;
}

// The four shortcut choices for opening the history panel, persisted by their raw values.
enum class HotKeyPreset { cmdShiftV, optCmdV, ctrlCmdV, ctrlBacktick };

namespace HotKeyPresets {

// In declaration order, which is the order the settings list them in.
QList<HotKeyPreset> all();
// The shortcut written with the key symbols, shown verbatim in menus and settings.
QString title(HotKeyPreset preset);
QString rawValue(HotKeyPreset preset);
std::optional<HotKeyPreset> fromRawValue(const QString& raw);
// The hot-key modifier mask (platform/Keys.h cmdKey, shiftKey, …) and the virtual key code.
quint32 modifiers(HotKeyPreset preset);
int keyCode(HotKeyPreset preset);

// The preset stored under "hotKey"; cmdShiftV when absent or not one of the raw values.
HotKeyPreset current(platform::Defaults& defaults);
void setCurrent(platform::Defaults& defaults, HotKeyPreset preset);

} // namespace HotKeyPresets

// The one system-wide hot key of the process. A refused registration leaves no hot key at all
// until a later registerPreset succeeds; callers re-register the stored preset after a refusal.
//
// Main thread only. pressed() is emitted on a later turn of the main loop, never inside the
// event dispatch that reported the press.
class HotKeyManager : public QObject {
    Q_OBJECT

public:
    explicit HotKeyManager(platform::Platform& platform, QObject* parent = nullptr);
    ~HotKeyManager() override;

    // Makes the preset the only registered hot key. True when the system accepted it.
    bool registerPreset(HotKeyPreset preset);

signals:
    // The user pressed the registered hot key.
    void pressed();

private:
    platform::Platform& m_platform;
    std::optional<quint64> m_hotKeyRef;
    bool m_handlerInstalled { false };
};
