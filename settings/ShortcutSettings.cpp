/*
 * Applies a hot-key choice in a fixed order: register, store, then show. Only a preset whose
 * registration succeeded reaches the preferences, so the stored one can be put back after a
 * refusal. The desktop's own shortcut takes a separate path through the platform, with the keys of
 * the current preset.
 */
#include "settings/ShortcutSettings.h"

#include "platform/Platform.h"

#include <QPointer>

ShortcutSettings::ShortcutSettings(HotKeyManager& hotKeys, platform::Platform& platform, QObject* parent)
    : QObject(parent)
    , m_hotKeys(hotKeys)
    , m_platform(platform)
    , m_hotKey(HotKeyPresets::current(platform.defaults()))
{
    // A desktop that binds the hot key itself answers later, with the keys it chose. The
    // platform may outlive this object (and this object the platform, in tests): the handler
    // only holds a guarded pointer.
    m_platform.hotKeys().setAdviceChangedHandler([weak = QPointer<ShortcutSettings>(this)] {
        if (weak)
            emit weak->shortcutAdviceChanged();
    });
}

QStringList ShortcutSettings::hotKeyTitles() const
{
    QStringList titles;
    for (HotKeyPreset preset : HotKeyPresets::all())
        titles.append(HotKeyPresets::title(preset));
    return titles;
}

int ShortcutSettings::hotKeyIndex() const
{
    // The same list gives the titles and resolves chooseHotKey()'s index, so all three agree on
    // positions. A preset missing from it would give -1.
    return HotKeyPresets::all().indexOf(m_hotKey);
}

void ShortcutSettings::setHotKeyMessage(std::optional<QString> message)
{
    // No message and an empty message count as different here, although the view reads both as
    // empty text.
    if (m_hotKeyMessage == message)
        return;
    m_hotKeyMessage = std::move(message);
    emit hotKeyMessageChanged();
}

void ShortcutSettings::setHotKey(HotKeyPreset preset)
{
    // Registration is tried even for the preset already in use; only hotKeyChanged() is held back
    // then.
    if (m_hotKeys.registerPreset(preset)) {
        HotKeyPresets::setCurrent(m_platform.defaults(), preset);
        if (m_hotKey != preset) {
            m_hotKey = preset;
            emit hotKeyChanged();
        }
        setHotKeyMessage(std::nullopt);
        return;
    }
    // The refused registration left no hot key at all: put the stored one back.
    m_hotKeys.registerPreset(HotKeyPresets::current(m_platform.defaults()));
    // m_hotKey was never changed on this path, so it still names the stored choice and only the
    // message is announced.
    setHotKeyMessage(HotKeyPresets::title(preset) + QStringLiteral(" 단축키는 다른 앱이 쓰고 있어 쓸 수 없습니다"));
}

void ShortcutSettings::chooseHotKey(int index)
{
    const QList<HotKeyPreset> presets = HotKeyPresets::all();
    if (index >= 0 && index < presets.size())
        setHotKey(presets[index]);
}

QString ShortcutSettings::shortcutAdvice() const
{
    return m_platform.hotKeys().desktopShortcutAdvice();
}

bool ShortcutSettings::canAddDesktopShortcut() const
{
    return m_platform.hotKeys().canAddDesktopShortcut();
}

void ShortcutSettings::addDesktopShortcut()
{
    // A returned value means failure and carries the reason, which goes to the log; the user sees
    // a general text instead.
    const std::optional<QString> failure = m_platform.hotKeys().addDesktopShortcut(HotKeyPresets::keyCode(m_hotKey),
                                                                                   HotKeyPresets::modifiers(m_hotKey));
    QString message;
    if (failure) {
        m_platform.log().error(QStringLiteral("settings: the desktop shortcut could not be added: %1").arg(*failure));
        message = QStringLiteral("데스크톱 단축키를 추가하지 못했습니다. 위의 안내대로 직접 지정하세요.");
    } else {
        message = QStringLiteral("데스크톱 단축키에 추가했습니다: ") + HotKeyPresets::title(m_hotKey);
    }
    // A repeated try with the same outcome leaves the text as it is and emits nothing.
    if (message != m_desktopShortcutMessage) {
        m_desktopShortcutMessage = message;
        emit desktopShortcutMessageChanged();
    }
}
