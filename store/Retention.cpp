/*
 * Decides which entries have outlived their retention period. The static functions take periods
 * and time as arguments; the members fill these in from the preferences and the clock. Expired
 * entries are returned, not removed.
 */
#include "store/Retention.h"

#include "platform/Clock.h"
#include "store/Preferences.h"

std::optional<Retention::Period> Retention::periodFromDays(qint64 days)
{
    for (Period period : allPeriods())
        if (qint64(period) == days)
            return period;
    return std::nullopt;
}

QList<Retention::Period> Retention::allPeriods()
{
    // Shortest first: shortestCovering() returns the first match and relies on this order.
    return { Period::week, Period::month, Period::quarter, Period::year, Period::forever };
}

bool Retention::covers(Period period, double date, double now)
{
    switch (period) {
    case Period::forever:
        return true;
    case Period::week:
    case Period::month:
    case Period::quarter:
    // The limit itself is outside: with a week, an entry exactly 604,800 seconds old has expired.
    case Period::year:
        // No calendar: a month is 30 days, a year 365, each of 86,400 seconds.
        return date > now - double(qint64(period)) * 86'400.0;
    }
    return true;
}

QList<ClipItem> Retention::expired(const QList<ClipItem>& items, Period text, Period image, double now)
{
    QList<ClipItem> out;
    for (const ClipItem& item : items) {
        // Pinned entries stay whatever their age.
        if (item.pinned)
            continue;
        const Period period = item.kind == ClipItem::Kind::image ? image : text;
        if (!covers(period, item.date, now))
            out.append(item);
    }
    return out;
}

// An entry ten days old fails the week and gets the month; one dated in the future gets the week.
Retention::Period Retention::shortestCovering(double date, double now)
{
    for (Period period : allPeriods())
        if (covers(period, date, now))
            return period;
    return Period::forever;
}

Retention::Retention(const Preferences& preferences, platform::Clock& clock)
    : m_preferences(preferences)
    , m_clock(clock)
{
}

// Reads both periods anew, so a changed setting counts at the next call.
QList<ClipItem> Retention::due(const QList<ClipItem>& items) const
{
    return expired(items, m_preferences.textPeriod(), m_preferences.imagePeriod());
}

QList<ClipItem> Retention::expired(const QList<ClipItem>& items, Period text, Period image) const
{
    return expired(items, text, image, m_clock.now());
}
