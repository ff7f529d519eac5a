/*
 * Carries a picker's choice through to the store. The index is turned into a period, the user is
 * asked if entries would go at once, and then the preference is written, the shown period updated
 * and the store swept. Indexes and labels both follow the order of periodChoices(), so they stay
 * matched.
 */
#include "settings/RetentionSettings.h"

#include "platform/Platform.h"
#include "store/Preferences.h"

RetentionSettings::RetentionSettings(ClipboardStore& store, platform::Platform& platform, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_platform(platform)
{
    const Preferences preferences(m_platform.defaults());
    m_textPeriod = preferences.textPeriod();
    m_imagePeriod = preferences.imagePeriod();
}

QList<RetentionSettings::Period> RetentionSettings::periodChoices()
{
    return Retention::allPeriods();
}

QString RetentionSettings::periodLabel(Period period)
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

QStringList RetentionSettings::periodLabels() const
{
    QStringList labels;
    for (Period period : periodChoices())
        labels.append(periodLabel(period));
    return labels;
}

bool RetentionSettings::confirmExpiry(Period text, Period image)
{
    // Counted for the pair as it would stand after the change, which is why each setter passes the
    // other kind's current period along.
    const qsizetype count = m_store.expired(text, image).size();
    if (count == 0)
        return true;
    platform::Alert alert;
    alert.message = QStringLiteral("오래된 기록 ") + QString::number(count) + QStringLiteral("개를 지우시겠습니까?");
    alert.informative = QStringLiteral("보관 기간을 줄이면 기간이 지난 기록을 바로 지웁니다.\n"
                                       "고정한 항목은 남습니다. 되돌릴 수 없습니다.");
    alert.buttons = { QStringLiteral("줄이고 지우기"), QStringLiteral("취소") };
    alert.destructiveButton = 0;
    // Button 0, the destructive one, is the only answer that counts as consent.
    return m_platform.dialogs().run(alert) == platform::alertFirstButton;
}

void RetentionSettings::setTextPeriod(Period period)
{
    // A refusal leaves the preference, the shown period and the store as they were.
    if (!confirmExpiry(period, m_imagePeriod))
        return;
    Preferences(m_platform.defaults()).setTextPeriod(period);
    // Only the signal depends on a real change: choosing the current period again still stores it
    // and sweeps.
    if (m_textPeriod != period) {
        m_textPeriod = period;
        emit textPeriodChanged();
    }
    // sweep() is handed no periods, so the new one has to be in the preferences before this call.
    m_store.sweep();
    emit swept();
}

void RetentionSettings::setImagePeriod(Period period)
{
    if (!confirmExpiry(m_textPeriod, period))
        return;
    Preferences(m_platform.defaults()).setImagePeriod(period);
    if (m_imagePeriod != period) {
        m_imagePeriod = period;
        emit imagePeriodChanged();
    }
    m_store.sweep();
    emit swept();
}

void RetentionSettings::chooseTextPeriod(int index)
{
    const QList<Period> periods = periodChoices();
    // An index outside the list, such as a picker's -1 for no selection, is ignored.
    if (index >= 0 && index < periods.size())
        setTextPeriod(periods[index]);
}

void RetentionSettings::chooseImagePeriod(int index)
{
    const QList<Period> periods = periodChoices();
    if (index >= 0 && index < periods.size())
        setImagePeriod(periods[index]);
}
