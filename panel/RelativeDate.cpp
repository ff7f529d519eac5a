/*
 * Words an age in three steps: choose the largest unit that fits the distance, give the whole
 * number of units a sign, and let ICU's formatter for the language turn both into text. Locale
 * answers and formatters are kept in unguarded static tables, which is why the calls must stay on
 * one thread. A failure in ICU ends in an empty string.
 */
#include "panel/RelativeDate.h"

#include <QHash>
#include <QLocale>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace RelativeDate {

namespace {

// The user's language when ICU has words for it, else Korean, the language of the interface:
// "C" (LC_ALL=C.UTF-8) or a language ICU lacks would otherwise get ICU's root words
// ("+1 minutes").
QString supportedLocale(const QString& locale)
{
    static QHash<QString, QString> answers;
    const auto known = answers.constFind(locale);
    if (known != answers.constEnd())
        return *known;
    // The language alone is compared, so a known language with an unusual region keeps its full
    // locale name.
    const QByteArray language = icu::Locale(locale.toUtf8().constData()).getLanguage();
    bool found = false;
    if (!language.isEmpty() && language != "c" && language != "posix") {
        int32_t count = 0;
        const icu::Locale* available = icu::Locale::getAvailableLocales(count);
        for (int32_t i = 0; i < count && !found; ++i)
            found = language == available[i].getLanguage();
    }
    const QString answer = found ? locale : QStringLiteral("ko_KR");
    answers.insert(locale, answer);
    return answer;
}

icu::RelativeDateTimeFormatter* formatterFor(const QString& requested)
{
    const QString locale = supportedLocale(requested);
    static QHash<QString, std::shared_ptr<icu::RelativeDateTimeFormatter>> formatters;
    const auto found = formatters.constFind(locale);
    if (found != formatters.constEnd())
        return found->get();

    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_shared<icu::RelativeDateTimeFormatter>(
        icu::Locale(locale.toUtf8().constData()), nullptr, UDAT_STYLE_LONG,
        UDISPCTX_CAPITALIZATION_FOR_STANDALONE, status);
    // A failed formatter is stored as null too, so it is not built again for each call; the caller
    // has to check for null.
    if (U_FAILURE(status))
        formatter.reset();
    formatters.insert(locale, formatter);
    return formatter.get();
}

} // namespace

QString format(double date, double now)
{
    return format(date, now, QLocale().name());
}

QString format(double date, double now, const QString& locale)
{
    const double elapsed = now - date; // positive for the past
    const double magnitude = std::fabs(elapsed);
    // ICU takes negative offsets as past and positive ones as future.
    const double sign = elapsed > 0 ? -1.0 : 1.0;

    struct Step {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // The largest unit of which at least one whole fits; months and years by fixed lengths.
    static constexpr Step steps[] {
        { 365.0 * 86400, UDAT_REL_UNIT_YEAR },
        { 30.0 * 86400, UDAT_REL_UNIT_MONTH },
        { 7.0 * 86400, UDAT_REL_UNIT_WEEK },
        { 86400, UDAT_REL_UNIT_DAY },
        { 3600, UDAT_REL_UNIT_HOUR },
        { 60, UDAT_REL_UNIT_MINUTE },
    };
    double offset = std::floor(magnitude);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    // The steps run from large to small, so the first fit wins: 90 seconds become 1 minute, 10
    // days 1 week, 29 days 4 weeks. Below 60 seconds the values set above stand.
    for (const Step& step : steps) {
        if (magnitude >= step.seconds) {
            offset = std::floor(magnitude / step.seconds);
            unit = step.unit;
            break;
        }
    }
    // Less than a second in the past would give -1 times 0, a negative zero that still carries a
    // sign; plain zero is passed instead.
    offset = offset == 0 ? 0.0 : sign * offset;

    icu::RelativeDateTimeFormatter* formatter = formatterFor(locale);
    if (!formatter)
        return QString();
    icu::UnicodeString text;
    UErrorCode status = U_ZERO_ERROR;
    formatter->format(offset, unit, text, status);
    if (U_FAILURE(status))
        return QString();
    // Both sides hold UTF-16, so the units are copied as they are; the explicit length is needed
    // because ICU's buffer need not end in a zero.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace RelativeDate
