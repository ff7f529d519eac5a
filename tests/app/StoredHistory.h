#pragma once

// The program's history as another program reads it, for the tests of the whole program.
#include <QStandardPaths>
#include <QStringList>

#include <sqlite3.h>

namespace storedhistory {

inline QString dataDir() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tavrilo"); }
inline QString databasePath() { return dataDir() + QStringLiteral("/history.sqlite"); }

// One column of the stored entries, newest first (a missing value reads as an empty string).
inline QStringList storedColumn(const char* query)
{
    QStringList values;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                values.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return values;
}

// The texts of the stored entries, newest first.
inline QStringList storedTexts()
{
    return storedColumn("SELECT text FROM items ORDER BY date DESC");
}
// The applications the stored entries were copied in, as the history names them, newest first.
inline QStringList storedSources()
{
    return storedColumn("SELECT sourceApp FROM items ORDER BY date DESC");
}

} // namespace storedhistory
