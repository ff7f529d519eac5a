/*
 * Maps each preference to a key and a type in the defaults store. Setters write straight through;
 * getters read the store at each call and hand an absent value on as none or replace it by the
 * default. Two setters express "nothing set" by removing the key, so that state reads the same as
 * never written.
 */
#include "store/Preferences.h"

#include "platform/Defaults.h"

// The key texts are what ties the program to values already stored: after a change of one, the old
// value is no longer found and the default holds.
const QString Preferences::lastChangeCountKey = QStringLiteral("lastChangeCount");
const QString Preferences::keepTextDaysKey = QStringLiteral("keepTextDays");
const QString Preferences::keepImageDaysKey = QStringLiteral("keepImageDays");
const QString Preferences::pausedUntilKey = QStringLiteral("pausedUntil");
const QString Preferences::excludedAppsKey = QStringLiteral("excludedApps");
const QString Preferences::hotKeyKey = QStringLiteral("hotKey");
const QString Preferences::finderImagePasteKey = QStringLiteral("finderImagePaste");
const QString Preferences::didFirstLaunchKey = QStringLiteral("didFirstLaunch");
const QString Preferences::noTrayNoticeShownKey = QStringLiteral("noTrayNoticeShown");
const QString Preferences::didRebrandToSorvelKey = QStringLiteral("didRebrandToSorvel");

const QString Preferences::defaultHotKey = QStringLiteral("cmdShiftV");

QStringList Preferences::builtInExcludedApps()
{
    return platform::builtInExcludedApps();
}

// Keeps a reference, so the defaults store must outlive this object.
Preferences::Preferences(platform::Defaults& defaults)
    : m_defaults(defaults)
{
}

std::optional<qint64> Preferences::lastChangeCount() const
{
    return m_defaults.integer(lastChangeCountKey);
}

void Preferences::setLastChangeCount(qint64 count)
{
    m_defaults.setInteger(lastChangeCountKey, count);
}

// A number that matches no period, say 45, gives none just like an absent key. Callers therefore
// cannot tell the two apart, and textPeriod() and imagePeriod() fall back to their defaults for
// both.
std::optional<Preferences::Period> Preferences::storedPeriod(const QString& key) const
{
    if (const std::optional<qint64> days = m_defaults.integer(key))
        return Retention::periodFromDays(*days);
    return std::nullopt;
}

std::optional<Preferences::Period> Preferences::storedTextPeriod() const
{
    return storedPeriod(keepTextDaysKey);
}

std::optional<Preferences::Period> Preferences::storedImagePeriod() const
{
    return storedPeriod(keepImageDaysKey);
}

void Preferences::setTextPeriod(Period period)
{
    // The period's own number is stored, the same one that Retention::periodFromDays() compares
    // with on reading.
    m_defaults.setInteger(keepTextDaysKey, qint64(period));
}

void Preferences::setImagePeriod(Period period)
{
    m_defaults.setInteger(keepImageDaysKey, qint64(period));
}

std::optional<double> Preferences::pausedUntil() const
{
    return m_defaults.date(pausedUntilKey);
}

void Preferences::setPausedUntil(std::optional<double> until)
{
    // None must remove the key, since there is no date that stands for "not paused" here.
    if (until)
        m_defaults.setDate(pausedUntilKey, *until);
    else
        m_defaults.remove(pausedUntilKey);
}

QStringList Preferences::excludedApps() const
{
    // A stored empty list is a value and wins over the built-in one. The built-in list is built on
    // every call, also when it is not used.
    return m_defaults.stringList(excludedAppsKey).value_or(builtInExcludedApps());
}

void Preferences::setExcludedApps(const QStringList& identifiers)
{
    m_defaults.setStringList(excludedAppsKey, identifiers);
}

QString Preferences::hotKey() const
{
    return m_defaults.string(hotKeyKey).value_or(defaultHotKey);
}

void Preferences::setHotKey(const QString& rawValue)
{
    m_defaults.setString(hotKeyKey, rawValue);
}

bool Preferences::finderImagePaste() const
{
    return m_defaults.boolean(finderImagePasteKey).value_or(defaultFinderImagePaste);
}

void Preferences::setFinderImagePaste(bool enabled)
{
    m_defaults.setBoolean(finderImagePasteKey, enabled);
}

bool Preferences::didFirstLaunch() const
{
    return m_defaults.boolean(didFirstLaunchKey).value_or(false);
}

void Preferences::setDidFirstLaunch()
{
    // Goes one way: this class offers no call to clear the flag again.
    m_defaults.setBoolean(didFirstLaunchKey, true);
}

bool Preferences::didRebrandToSorvel() const
{
    return m_defaults.boolean(didRebrandToSorvelKey).value_or(false);
}

void Preferences::setDidRebrandToSorvel()
{
    m_defaults.setBoolean(didRebrandToSorvelKey, true);
}

bool Preferences::noTrayNoticeShown() const
{
    return m_defaults.boolean(noTrayNoticeShownKey).value_or(false);
}

void Preferences::setNoTrayNoticeShown(bool shown)
{
    // Removing the key reads back as false, so the notice can be shown again.
    if (shown)
        m_defaults.setBoolean(noTrayNoticeShownKey, true);
    else
        m_defaults.remove(noTrayNoticeShownKey);
}
