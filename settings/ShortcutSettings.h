#pragma once

#include "system/HotKeyManager.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace platform {
class Platform;
}

// The hot-key part of the settings: which preset opens the panel, why a choice was refused,
// and the desktop's own shortcut where the hot key does not reach every window. Registering
// and storing the preset is the hot-key manager's and the preferences' work; this object only
// routes the user's choice there and shows the outcome.
//
// Main thread only.
class ShortcutSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings model.")
    Q_PROPERTY(int hotKeyIndex READ hotKeyIndex NOTIFY hotKeyChanged)
    Q_PROPERTY(QString hotKeyMessage READ hotKeyMessageText NOTIFY hotKeyMessageChanged)
    Q_PROPERTY(QStringList hotKeyTitles READ hotKeyTitles CONSTANT)
    // How to bind the panel's command in the desktop's own shortcut settings, where the hot key
    // does not reach every window; empty elsewhere.
    Q_PROPERTY(QString shortcutAdvice READ shortcutAdvice NOTIFY shortcutAdviceChanged)
    // Whether the program can add that shortcut to the desktop's settings itself (GNOME), and
    // what came of the last try.
    Q_PROPERTY(bool canAddDesktopShortcut READ canAddDesktopShortcut CONSTANT)
    Q_PROPERTY(QString desktopShortcutMessage READ desktopShortcutMessage NOTIFY desktopShortcutMessageChanged)

public:
    ShortcutSettings(HotKeyManager& hotKeys, platform::Platform& platform, QObject* parent = nullptr);

    HotKeyPreset hotKey() const { return m_hotKey; }
    const std::optional<QString>& hotKeyMessage() const { return m_hotKeyMessage; }
    const QString& desktopShortcutMessage() const { return m_desktopShortcutMessage; }

    void setHotKey(HotKeyPreset preset);
    void clearHotKeyMessage() { setHotKeyMessage(std::nullopt); }

    Q_INVOKABLE void chooseHotKey(int index);
    // Puts the panel's command on the chosen preset's keys in the desktop's shortcut settings.
    Q_INVOKABLE void addDesktopShortcut();

signals:
    void hotKeyChanged();
    void hotKeyMessageChanged();
    void shortcutAdviceChanged();
    void desktopShortcutMessageChanged();

private:
    int hotKeyIndex() const;
    QString hotKeyMessageText() const { return m_hotKeyMessage.value_or(QString()); }
    QStringList hotKeyTitles() const;
    QString shortcutAdvice() const;
    bool canAddDesktopShortcut() const;
    void setHotKeyMessage(std::optional<QString> message);

    HotKeyManager& m_hotKeys;
    platform::Platform& m_platform;
    HotKeyPreset m_hotKey { HotKeyPreset::cmdShiftV };
    std::optional<QString> m_hotKeyMessage;
    QString m_desktopShortcutMessage;
};
