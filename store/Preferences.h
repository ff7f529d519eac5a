#pragma once

#include "store/Retention.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {
class Defaults;
}

// The program's per-user preferences: every key, its type, and what holds while it is absent or
// holds a value of another type, in one place. A thin typed view over the defaults store, cheap
// to make wherever one is needed: nothing is cached, so a change written anywhere (the settings
// window, the import) holds at the next read.
//
// Knows nothing of what a preference does; the subsystem that owns it decides that.
class Preferences {
public:
    using Period = Retention::Period;

    // The keys as the defaults store knows them.
    static const QString lastChangeCountKey;
    static const QString keepTextDaysKey;
    static const QString keepImageDaysKey;
    static const QString pausedUntilKey;
    static const QString excludedAppsKey;
    static const QString hotKeyKey;
    static const QString finderImagePasteKey;
    static const QString didFirstLaunchKey;
    static const QString didRebrandToSorvelKey;
    static const QString noTrayNoticeShownKey;

    // What holds while a key is absent.
    static constexpr Period defaultTextPeriod = Period::year;
    static constexpr Period defaultImagePeriod = Period::month;
    static const QString defaultHotKey; // the raw value of the Shift+Super+V preset
    static constexpr bool defaultFinderImagePaste = true;
    // The password managers whose copies are never recorded while the user has stored no list.
    static QStringList builtInExcludedApps();

    explicit Preferences(platform::Defaults& defaults);

    // "lastChangeCount": the clipboard change count last handled; none (never written, or not an
    // integer) makes the clipboard count as changed at start.
    std::optional<qint64> lastChangeCount() const;
    void setLastChangeCount(qint64 count);

    // "keepTextDays" and "keepImageDays": the retention of text and file entries and of images.
    // Anything but 7, 30, 90, 365 or 0 reads as the default.
    Period textPeriod() const { return storedTextPeriod().value_or(defaultTextPeriod); }
    Period imagePeriod() const { return storedImagePeriod().value_or(defaultImagePeriod); }
    // The period the user chose, or none while the default holds.
    std::optional<Period> storedTextPeriod() const;
    std::optional<Period> storedImagePeriod() const;
    void setTextPeriod(Period period);
    void setImagePeriod(Period period);

    // "pausedUntil": the stored end of a pause, also one that has passed (a passed date is left in
    // place); none when absent or not a date. Setting none removes the key.
    std::optional<double> pausedUntil() const;
    void setPausedUntil(std::optional<double> until);

    // "excludedApps": the bundle identifiers whose copies are never recorded. The built-in list
    // while the key is absent or not a list of strings; once written, only what it holds (an
    // empty list excludes nothing).
    QStringList excludedApps() const;
    void setExcludedApps(const QStringList& identifiers);

    // "hotKey": the raw value of the chosen hot-key preset; defaultHotKey when absent or not a
    // string. A string that names no preset is the presets' own affair (they fall back too).
    QString hotKey() const;
    void setHotKey(const QString& rawValue);

    // "finderImagePaste": saving a copied image into the file manager's folder; on when absent.
    bool finderImagePaste() const;
    void setFinderImagePaste(bool enabled);

    // "didFirstLaunch" and "didRebrandToSorvel": one-time steps of the first start and of the
    // migration from the previous program; false when absent.
    bool didFirstLaunch() const;
    void setDidFirstLaunch();
    bool didRebrandToSorvel() const;
    void setDidRebrandToSorvel();
    // "noTrayNoticeShown": the user was told that the desktop has no tray, and no tray has been
    // seen since; false when absent.
    bool noTrayNoticeShown() const;
    void setNoTrayNoticeShown(bool shown);

private:
    std::optional<Period> storedPeriod(const QString& key) const;

    platform::Defaults& m_defaults;
};
