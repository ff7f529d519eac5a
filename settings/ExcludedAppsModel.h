#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace platform {
class Platform;
}

// The applications whose copies are never recorded, one row each in the stored order, with
// the name and icon the desktop shows for them (an application that is not installed shows
// its identifier). Every change is written to the preferences at once; the recording rules
// read them from there, so this model is only the settings' view of that list.
//
// Main thread only; the chooser it opens is modal.
class ExcludedAppsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings model.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // "A, B, C" for up to three applications, "A, B 외 2개" from four on.
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(bool frontApplicationKnown READ frontApplicationKnown CONSTANT)

public:
    enum class Role { identifier = Qt::UserRole + 1, name, icon };
    Q_ENUM(Role)

    explicit ExcludedAppsModel(platform::Platform& platform, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    static QHash<int, QByteArray> roles();

    int count() const { return int(m_rows.size()); }
    QStringList identifiers() const;
    QStringList names() const;
    QString summary() const;

    // Looks the names and icons up again: applications come and go while the program runs.
    void refreshNames();

    // One row's roles by name, for a view that builds items from the rows itself (a menu).
    Q_INVOKABLE QVariantMap get(int row) const;
    // Lets the user choose applications and appends the ones not listed yet.
    Q_INVOKABLE void add();
    Q_INVOKABLE void remove(const QString& identifier);

signals:
    void countChanged();
    void summaryChanged();

private:
    struct Row {
        QString identifier;
        QString name;
        QString icon;

        bool operator==(const Row&) const = default;
    };

    Row rowFor(const QString& identifier) const;
    bool frontApplicationKnown() const;
    void store() const;

    platform::Platform& m_platform;
    QList<Row> m_rows;
};
