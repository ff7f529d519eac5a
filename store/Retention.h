#pragma once

#include "store/ClipItem.h"

#include <QList>

#include <optional>

// Qt's `forever` loop macro would swallow the Period case of that name; nothing here loops with it.
#undef forever

namespace platform {
class Clock;
}
class Preferences;

// How long the history keeps an entry: two periods, one for text and file entries and one for
// images, counted from the entry's last use, and the sweep that finds what they have expired.
// Pinned entries never expire. Removes nothing itself: the store removes what the sweep finds.
//
// Reads the periods from the preferences at every sweep, so a choice made in the settings holds
// at once. Main thread only, like the store.
class Retention {
public:
    // Raw values are days, as the preferences store them.
    enum class Period { week = 7, month = 30, quarter = 90, year = 365, forever = 0 };

    // The period of that many days, or none for any other number (14, -1, 31 …).
    static std::optional<Period> periodFromDays(qint64 days);
    // The five periods, shortest first, forever last: the order the settings list them in.
    static QList<Period> allPeriods();
    // Whether the period covers the date, measured from now: forever covers every date, any
    // other period a date strictly later than now minus its days; the boundary itself expires.
    static bool covers(Period period, double date, double now);
    // The unpinned entries that the pair of periods does not cover, in list order.
    static QList<ClipItem> expired(const QList<ClipItem>& items, Period text, Period image, double now);
    // The shortest period that still covers the date (forever when none of the others does).
    static Period shortestCovering(double date, double now);

    Retention(const Preferences& preferences, platform::Clock& clock);

    // What the stored periods expire now.
    QList<ClipItem> due(const QList<ClipItem>& items) const;
    // What the given pair of periods would expire now (the settings ask before shortening one).
    QList<ClipItem> expired(const QList<ClipItem>& items, Period text, Period image) const;

private:
    const Preferences& m_preferences;
    platform::Clock& m_clock;
};
