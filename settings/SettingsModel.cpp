#include "settings/SettingsModel.h"

#include "brand/AppInfo.h"
#include "platform/Platform.h"
#include "store/RecordingRules.h"
#include "system/FinderImagePaster.h"
#include "system/Paster.h"
#include "system/PermissionMonitor.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QUrl>

namespace {

constexpr std::chrono::milliseconds pollInterval { 1500 };

} // namespace

SettingsModel::SettingsModel(ClipboardStore& store, PermissionMonitor& monitor, HotKeyManager& hotKeys,
                             platform::Platform& platform, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_monitor(monitor)
    , m_hotKeys(hotKeys)
    , m_platform(platform)
{
    platform::Defaults& defaults = m_platform.defaults();
    m_trusted = m_monitor.isTrusted();
    m_launchAtLogin = isLoginItemEnabled();
    m_finderPaste = FinderImagePaster::isEnabled(defaults);
    m_hotKey = HotKeyPresets::current(defaults);
    const Preferences preferences(defaults);
    m_textPeriod = preferences.textPeriod();
    m_imagePeriod = preferences.imagePeriod();
    m_excludedApps = preferences.excludedApps();
    // A desktop that binds the hot key itself answers later, with the keys it chose. The
    // platform may outlive the model (and the model the platform, in tests): the handler only
    // holds a guarded pointer.
    m_platform.hotKeys().setAdviceChangedHandler([weak = QPointer<SettingsModel>(this)] {
        if (weak)
            emit weak->shortcutAdviceChanged();
    });
}

SettingsModel::~SettingsModel() = default;

QList<SettingsModel::Period> SettingsModel::periodChoices()
{
    return Retention::allPeriods();
}

QString SettingsModel::periodLabel(Period period)
{
    switch (period) {
    case Period::week:
        return QStringLiteral("7일");
    case Period::month:
        return QStringLiteral("30일");
    case Period::quarter:
        return QStringLiteral("90일");
    case Period::year:
        return QStringLiteral("1년");
    case Period::forever:
        return QStringLiteral("계속 보관");
    }
    return {};
}

QStringList SettingsModel::periodLabels() const
{
    QStringList labels;
    for (Period period : periodChoices())
        labels.append(periodLabel(period));
    return labels;
}

QStringList SettingsModel::hotKeyTitles() const
{
    QStringList titles;
    for (HotKeyPreset preset : HotKeyPresets::all())
        titles.append(HotKeyPresets::title(preset));
    return titles;
}

int SettingsModel::hotKeyIndex() const { return HotKeyPresets::all().indexOf(m_hotKey); }

QString SettingsModel::appName() const { return AppInfo::name(); }

bool SettingsModel::isLoginItemEnabled() const
{
    return m_platform.loginItem().status() == platform::LoginItemStatus::enabled;
}

void SettingsModel::setTrusted(bool trusted)
{
    if (m_trusted == trusted)
        return;
    m_trusted = trusted;
    emit trustedChanged();
}

void SettingsModel::setLaunchAtLoginState(bool enabled)
{
    if (m_launchAtLogin == enabled)
        return;
    m_launchAtLogin = enabled;
    emit launchAtLoginChanged();
}

void SettingsModel::refresh()
{
    m_monitor.check();
    setTrusted(m_monitor.isTrusted());
    setLaunchAtLoginState(isLoginItemEnabled());
}

void SettingsModel::measure()
{
    // Files only: a folder has no size of its own. Links are not followed, so a link out of the
    // data folder cannot make the history look bigger than it is.
    qint64 total = 0;
    QDirIterator it(m_store.baseDir(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isSymLink())
            total += qMax<qint64>(0, info.size());
    }
    const QString usage = QString::number(m_store.items().size()) + QStringLiteral("개, ")
        + QLocale().formattedDataSize(total, 1, QLocale::DataSizeSIFormat);
    if (usage == m_usage)
        return;
    m_usage = usage;
    emit usageChanged();
}

void SettingsModel::startPolling()
{
    refresh();
    measure();
    if (!m_poll)
        m_poll = m_platform.timers().repeating(pollInterval, [this] { refresh(); });
}

void SettingsModel::stopPolling()
{
    m_poll.reset();
    setHotKeyMessage(std::nullopt);
}

bool SettingsModel::isPolling() const
{
    return bool(m_poll);
}

void SettingsModel::setHotKeyMessage(std::optional<QString> message)
{
    if (m_hotKeyMessage == message)
        return;
    m_hotKeyMessage = std::move(message);
    emit hotKeyMessageChanged();
}

void SettingsModel::setHotKey(HotKeyPreset preset)
{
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
    setHotKeyMessage(HotKeyPresets::title(preset) + QStringLiteral(" 단축키는 다른 앱이 쓰고 있어 쓸 수 없습니다"));
}

void SettingsModel::chooseHotKey(int index)
{
    const QList<HotKeyPreset> presets = HotKeyPresets::all();
    if (index >= 0 && index < presets.size())
        setHotKey(presets[index]);
}

bool SettingsModel::confirmExpiry(Period text, Period image)
{
    const qsizetype count = m_store.expired(text, image).size();
    if (count == 0)
        return true;
    platform::Alert alert;
    alert.message = QStringLiteral("오래된 기록 ") + QString::number(count) + QStringLiteral("개를 지우시겠습니까?");
    alert.informative = QStringLiteral("보관 기간을 줄이면 기간이 지난 기록을 바로 지웁니다.\n"
                                       "고정한 항목은 남습니다. 되돌릴 수 없습니다.");
    alert.buttons = { QStringLiteral("줄이고 지우기"), QStringLiteral("취소") };
    alert.destructiveButton = 0;
    return m_platform.dialogs().run(alert) == platform::alertFirstButton;
}

void SettingsModel::setTextPeriod(Period period)
{
    if (!confirmExpiry(period, m_imagePeriod))
        return;
    Preferences(m_platform.defaults()).setTextPeriod(period);
    if (m_textPeriod != period) {
        m_textPeriod = period;
        emit textPeriodChanged();
    }
    m_store.sweep();
    measure();
}

void SettingsModel::setImagePeriod(Period period)
{
    if (!confirmExpiry(m_textPeriod, period))
        return;
    Preferences(m_platform.defaults()).setImagePeriod(period);
    if (m_imagePeriod != period) {
        m_imagePeriod = period;
        emit imagePeriodChanged();
    }
    m_store.sweep();
    measure();
}

void SettingsModel::chooseTextPeriod(int index)
{
    const QList<Period> periods = periodChoices();
    if (index >= 0 && index < periods.size())
        setTextPeriod(periods[index]);
}

void SettingsModel::chooseImagePeriod(int index)
{
    const QList<Period> periods = periodChoices();
    if (index >= 0 && index < periods.size())
        setImagePeriod(periods[index]);
}

QStringList SettingsModel::excludedAppNames() const
{
    QStringList names;
    for (const QString& identifier : m_excludedApps)
        names.append(RecordingRules::appName(m_platform, identifier));
    return names;
}

QString SettingsModel::excludedNames() const
{
    const QStringList names = excludedAppNames();
    if (names.size() < 4)
        return names.join(QStringLiteral(", "));
    return names.mid(0, 2).join(QStringLiteral(", ")) + QStringLiteral(" 외 ") + QString::number(names.size() - 2)
        + QStringLiteral("개");
}

void SettingsModel::setExcludedApps(const QStringList& list)
{
    // Always written, even unchanged: from the first edit on the stored list is the whole truth,
    // the built-in entries included.
    Preferences(m_platform.defaults()).setExcludedApps(list);
    if (m_excludedApps == list)
        return;
    m_excludedApps = list;
    emit excludedAppsChanged();
}

QString SettingsModel::applicationsFolder()
{
    // The system-wide folder first: that is where installed applications live; the user's own
    // folder mostly holds launchers the desktop made.
    const QString home = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString& folder : folders)
        if (folder != home && QFileInfo(folder).isDir())
            return folder;
    return home;
}

void SettingsModel::addExcludedApp()
{
    const std::optional<QStringList> chosen = m_platform.dialogs().chooseApplications(
        applicationsFolder(), QStringLiteral("기록하지 않을 앱을 고르십시오."), QStringLiteral("추가"));
    if (!chosen)
        return;
    QStringList list = m_excludedApps;
    for (const QString& path : *chosen) {
        const std::optional<QString> identifier = m_platform.workspace().bundleIdentifier(path);
        if (identifier && !identifier->isEmpty() && !list.contains(*identifier))
            list.append(*identifier);
    }
    setExcludedApps(list);
}

void SettingsModel::removeExcludedApp(const QString& bundleIdentifier)
{
    QStringList list = m_excludedApps;
    list.removeAll(bundleIdentifier);
    setExcludedApps(list);
}

void SettingsModel::setFinderPaste(bool enabled)
{
    FinderImagePaster::setEnabled(m_platform.defaults(), enabled);
    if (m_finderPaste == enabled)
        return;
    m_finderPaste = enabled;
    emit finderPasteChanged();
}

void SettingsModel::clearHistory()
{
    platform::Alert alert;
    alert.message = QStringLiteral("클립보드 기록을 지우시겠습니까?");
    alert.informative = QStringLiteral("고정한 항목은 남기고 나머지를 모두 지웁니다.\n되돌릴 수 없습니다.");
    alert.buttons = { QStringLiteral("지우기"), QStringLiteral("취소") };
    alert.destructiveButton = 0;
    if (m_platform.dialogs().run(alert) != platform::alertFirstButton)
        return;
    m_store.clearUnpinned();
    measure();
}

void SettingsModel::setLaunchAtLogin(bool enabled)
{
    platform::LoginItem& loginItem = m_platform.loginItem();
    const std::optional<QString> error = enabled ? loginItem.registerItem() : loginItem.unregisterItem();
    if (error) {
        m_platform.workspace().activateSelf();
        m_platform.dialogs().showError(*error);
    }
    setLaunchAtLoginState(isLoginItemEnabled());
}

void SettingsModel::grantAccessibility()
{
    m_platform.accessibility().requestTrust();
    Paster::openAccessibilitySettings(m_platform);
}

void SettingsModel::openHistoryFolder() { m_platform.workspace().openURL(QUrl::fromLocalFile(m_store.baseDir())); }

QString SettingsModel::shortcutAdvice() const { return m_platform.hotKeys().desktopShortcutAdvice(); }

bool SettingsModel::canAddDesktopShortcut() const
{
    return m_platform.hotKeys().canAddDesktopShortcut();
}

void SettingsModel::addDesktopShortcut()
{
    const std::optional<QString> failure = m_platform.hotKeys().addDesktopShortcut(HotKeyPresets::keyCode(m_hotKey),
                                                                                   HotKeyPresets::modifiers(m_hotKey));
    QString message;
    if (failure) {
        m_platform.log().error(QStringLiteral("settings: the desktop shortcut could not be added: %1").arg(*failure));
        message = QStringLiteral("데스크톱 단축키를 추가하지 못했습니다. 위의 안내대로 직접 지정하세요.");
    } else {
        message = QStringLiteral("데스크톱 단축키에 추가했습니다: ") + HotKeyPresets::title(m_hotKey);
    }
    if (message != m_desktopShortcutMessage) {
        m_desktopShortcutMessage = message;
        emit desktopShortcutMessageChanged();
    }
}

bool SettingsModel::frontApplicationKnown() const { return m_platform.workspace().canTellFrontApplication(); }
