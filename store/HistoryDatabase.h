#pragma once

#include "store/ClipItem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

// The thin persistence layer under the store: one SQLite connection to one file, one table
// `items` with one row per ClipItem, and a handful of fixed statements. Keeps no cache and no
// state besides the connection; the RTF of an entry lives only here and is read one row at a time.
//
// Every operation either completes or throws Failure, carrying SQLite's own result code and
// message; nothing is retried or logged here. Every statement is finalized on every path, and
// every value reaches SQLite as a bound parameter, never as part of the statement text.
//
// Thread safety: single-threaded by contract; the store creates, uses and destroys it on the
// main thread only.
class HistoryDatabase {
public:
    struct Failure {
        int code { 0 };
        QString description;
        // The form used in log lines: the description alone.
        QString text() const { return description; }
    };

    // A value bound to one "?" parameter. There is no integer alternative on purpose: the
    // pinned flag goes in as a double and the column's integer affinity stores 1 or 0.
    using Value = std::variant<std::monostate, QString, QByteArray, double>;

    // Opens or creates the database file and sets it up. Throws Failure (the connection is
    // closed again) when the file cannot be opened or is not a usable database: a damaged file
    // or one that is no database fails with SQLITE_CORRUPT (11) or SQLITE_NOTADB (26).
    //
    // Read-only, an existing file is opened for reading as it is (no table is created, nothing
    // is written): the history of a folder the program cannot write to can still be shown.
    //
    // A statement that finds the file locked by another connection waits up to busyTimeout for
    // the lock, then fails with SQLITE_BUSY (5); zero fails at once.
    enum class Access { readWrite, readOnly };
    static constexpr std::chrono::milliseconds defaultBusyTimeout { 2000 };
    explicit HistoryDatabase(const QString& path, Access access = Access::readWrite,
                             std::chrono::milliseconds busyTimeout = defaultBusyTimeout);
    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase&) = delete;
    HistoryDatabase& operator=(const HistoryDatabase&) = delete;

    // Throws on any failure, a duplicate id (SQLITE_CONSTRAINT) included; nothing is inserted then.
    void insert(const ClipItem& item, const std::optional<QByteArray>& rtf);
    // Writes the four columns that change after insertion: date, pinned, sourceApp, imageText.
    void update(const ClipItem& item);
    void setRTF(const QByteArray& rtf, const QUuid& id);
    // An image entry recorded with the hash of its file takes the hash of its pixels.
    void setImageHash(const QString& hash, const QUuid& id);
    // All rows, newest first. Rows with a malformed id or kind are skipped silently; invalid
    // UTF-8 decodes with U+FFFD.
    QList<ClipItem> load();
    // The ids of the rows load() gives, in no order: without their texts, which a large history
    // would otherwise hold twice.
    QList<QUuid> ids();
    // Deletes the rows in one transaction; the first failure rolls back all of them.
    void deleteIds(const QList<QUuid>& ids);
    // The stored RTF, or none for no row, a NULL value or a zero-length blob.
    std::optional<QByteArray> rtf(const QUuid& id);
    // BEGIN IMMEDIATE, body, COMMIT. When body or the commit throws, rolls back (ignoring any
    // error of the rollback) and rethrows; when BEGIN fails, its error is thrown and body never runs.
    void transaction(const std::function<void()>& body);

    // Whose history an existing file holds, judged on a read-only connection, so that nothing of
    // a file that is not this program's is changed by looking at it (opening it for writing would
    // stamp its version at once). `ours`: the table this program makes (or no table yet) at
    // version 0 or 1, nothing else. `newer`: that table under a later version, perhaps with
    // columns added at its end, as a later version of this program would leave it. `foreign`: any
    // other table, version or application id. `unknown`: the file could not be read (damaged,
    // locked, no database, a journal to play back), for the usual open to sort out.
    enum class Origin { ours, newer, foreign, unknown };
    static Origin origin(const QString& path);

    // The canonical text form of ids in the database: upper-case, hyphenated, no braces.
    static QByteArray idText(const QUuid& id);

    bool isReadOnly() const { return m_readOnly; }
    // Gives back the pages the connection keeps cached.
    void releaseMemory();

    // The two readers of a stored file list, which agree wherever both apply: the quick split of
    // the compact array this program writes (none for any other form) and the full JSON reader
    // (no paths for anything but an array of strings). Invalid UTF-8 reads as U+FFFD in both.
    static std::optional<QStringList> filePathsQuick(QByteArrayView json);
    static QStringList filePathsFromJson(QByteArrayView json);

private:
    void run(const char* sql, const QList<Value>& bindings = {},
             const std::function<void(sqlite3_stmt*)>& row = nullptr);
    [[noreturn]] void fail(int code) const;
    void close();

    sqlite3* m_db { nullptr };
    bool m_readOnly { false };
};
