/*
 * Holds the excluded applications as list rows, loaded from the preferences once at construction.
 * An edit changes the rows between Qt's begin and end calls, then writes the identifiers back, and
 * only then announces the new count and summary. Only identifiers are stored: a row's name is
 * looked up when the row is built and again by refreshNames().
 */
#include "settings/ExcludedAppsModel.h"

#include "platform/Platform.h"
#include "store/Preferences.h"
#include "store/RecordingRules.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The folder the application chooser starts in: the desktop's system applications folder.
// The system-wide folder first: that is where installed applications live; the user's own
// folder mostly holds launchers the desktop made.
QString applicationsFolder()
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    // The user's own folder is among the standard locations too, so it has to be skipped by
    // comparison. When no other folder exists, it is returned after all, without a check that it
    // is there.
    for (const QString& folder : folders)
        if (folder != home && QFileInfo(folder).isDir())
            return folder;
    return home;
}

} // namespace

ExcludedAppsModel::ExcludedAppsModel(platform::Platform& platform, QObject* parent)
    : QAbstractListModel(parent)
    , m_platform(platform)
{
    // Rows are taken over as stored, without dropping duplicates; remove() allows for that.
    for (const QString& identifier : Preferences(m_platform.defaults()).excludedApps())
        m_rows.append(rowFor(identifier));
}

ExcludedAppsModel::Row ExcludedAppsModel::rowFor(const QString& identifier) const
{
    return Row { identifier, RecordingRules::appName(m_platform, identifier), QString() };
}

int ExcludedAppsModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant ExcludedAppsModel::data(const QModelIndex& index, int role) const
{
    // This also rejects a row past the end, so the at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    // A role outside the enum, such as Qt::DisplayRole, matches no case and gets the empty variant
    // at the end.
    switch (Role(role)) {
    case Role::identifier:
        return row.identifier;
    case Role::name:
        return row.name;
    case Role::icon:
        return row.icon;
    }
    return {};
}

QHash<int, QByteArray> ExcludedAppsModel::roles()
{
    return {
        { int(Role::identifier), "identifier" },
        { int(Role::name), "name" },
        { int(Role::icon), "icon" },
    };
}

QHash<int, QByteArray> ExcludedAppsModel::roleNames() const
{
    return roles();
}

QVariantMap ExcludedAppsModel::get(int row) const
{
    QVariantMap values;
    if (row < 0 || row >= count())
        return values;
    const QModelIndex at = index(row);
    // The keys come from the same table as roleNames(), so a menu built from this map uses the
    // names a delegate would. A row out of range has already returned an empty map.
    for (auto [role, name] : roles().asKeyValueRange())
        values.insert(QString::fromLatin1(name), data(at, role));
    return values;
}

QStringList ExcludedAppsModel::identifiers() const
{
    QStringList list;
    for (const Row& row : m_rows)
        list.append(row.identifier);
    return list;
}

QStringList ExcludedAppsModel::names() const
{
    QStringList list;
    for (const Row& row : m_rows)
        list.append(row.name);
    return list;
}

QString ExcludedAppsModel::summary() const
{
    const QStringList shown = names();
    // Three names are still joined in full. From four on, the first two are named and the rest
    // counted: five applications give "A, B 외 3개".
    if (shown.size() < 4)
        return shown.join(QStringLiteral(", "));
    return shown.mid(0, 2).join(QStringLiteral(", ")) + QStringLiteral(" 외 ") + QString::number(shown.size() - 2)
        + QStringLiteral("개");
}

void ExcludedAppsModel::refreshNames()
{
    bool changed = false;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // Rows are compared by all their fields, so only those that really changed are announced
        // to the views. The summary signal follows once, after the loop, when every row is up to
        // date.
        const Row fresh = rowFor(m_rows.at(i).identifier);
        if (fresh == m_rows.at(i))
            continue;
        m_rows[i] = fresh;
        changed = true;
        emit dataChanged(index(int(i)), index(int(i)));
    }
    if (changed)
        emit summaryChanged();
}

void ExcludedAppsModel::store() const
{
    // Always written, even unchanged: from the first edit on the stored list is the whole truth,
    // the built-in entries included.
    Preferences(m_platform.defaults()).setExcludedApps(identifiers());
}

void ExcludedAppsModel::add()
{
    const std::optional<QStringList> chosen = m_platform.dialogs().chooseApplications(
        applicationsFolder(), QStringLiteral("기록하지 않을 앱을 고르십시오."), QStringLiteral("추가"));
    // No result ends here with nothing written, while a choice that adds nothing new still reaches
    // store().
    if (!chosen)
        return;
    const QStringList listed = identifiers();
    QStringList added;
    for (const QString& path : *chosen) {
        const std::optional<QString> identifier = m_platform.workspace().bundleIdentifier(path);
        // The first lookup skips applications already in the list, the second those chosen twice
        // in this round, since two paths can lead to the same identifier. Paths without an
        // identifier are passed over silently.
        if (identifier && !identifier->isEmpty() && !listed.contains(*identifier) && !added.contains(*identifier))
            added.append(*identifier);
    }
    if (!added.isEmpty()) {
        // The last row is inclusive: two additions to three rows announce rows 3 to 4. With
        // nothing added the range would end before it starts, hence the check above.
        beginInsertRows(QModelIndex(), count(), count() + int(added.size()) - 1);
        for (const QString& identifier : added)
            m_rows.append(rowFor(identifier));
        endInsertRows();
    }
    // Written before the signals, so a slot that reads the preferences finds the new list.
    store();
    if (!added.isEmpty()) {
        emit countChanged();
        emit summaryChanged();
    }
}

void ExcludedAppsModel::remove(const QString& identifier)
{
    bool removed = false;
    // Walks backwards so that a removal does not shift the rows still to be visited, and goes on
    // after a match because the identifier may be listed more than once.
    for (int row = count() - 1; row >= 0; --row) {
        if (m_rows.at(row).identifier != identifier)
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.removeAt(row);
        endRemoveRows();
        removed = true;
    }
    store();
    if (removed) {
        emit countChanged();
        emit summaryChanged();
    }
}

bool ExcludedAppsModel::frontApplicationKnown() const
{
    return m_platform.workspace().canTellFrontApplication();
}
