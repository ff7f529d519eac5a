#pragma once

#include "store/ClipboardStore.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace platform {
class Platform;
}

// How long text and images are kept: the two pickers' state, and the change of a period,
// which asks before anything would be deleted at once, stores the period and has the store
// sweep. The deleting itself is the store's.
//
// Main thread only; the confirmation is modal.
class RetentionSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings model.")
    Q_PROPERTY(int textPeriodIndex READ textPeriodIndex NOTIFY textPeriodChanged)
    Q_PROPERTY(int imagePeriodIndex READ imagePeriodIndex NOTIFY imagePeriodChanged)
    Q_PROPERTY(QStringList periodLabels READ periodLabels CONSTANT)

public:
    using Period = ClipboardStore::Period;

    RetentionSettings(ClipboardStore& store, platform::Platform& platform, QObject* parent = nullptr);

    Period textPeriod() const { return m_textPeriod; }
    Period imagePeriod() const { return m_imagePeriod; }

    void setTextPeriod(Period period);
    void setImagePeriod(Period period);

    // The five period choices in the order the pickers list them, with their labels.
    static QList<Period> periodChoices();
    static QString periodLabel(Period period);

    Q_INVOKABLE void chooseTextPeriod(int index);
    Q_INVOKABLE void chooseImagePeriod(int index);

signals:
    void textPeriodChanged();
    void imagePeriodChanged();
    // A period was stored and the store swept by it: entries may have gone.
    void swept();

private:
    int textPeriodIndex() const { return periodChoices().indexOf(m_textPeriod); }
    int imagePeriodIndex() const { return periodChoices().indexOf(m_imagePeriod); }
    QStringList periodLabels() const;

    // Whether the user agrees to delete what the proposed pair of periods would delete now;
    // true without asking when that is nothing.
    bool confirmExpiry(Period text, Period image);

    ClipboardStore& m_store;
    platform::Platform& m_platform;
    Period m_textPeriod { Period::year };
    Period m_imagePeriod { Period::month };
};
