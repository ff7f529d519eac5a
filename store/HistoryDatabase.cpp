#include "store/HistoryDatabase.h"

#include "platform/Pasteboard.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

constexpr const char* createTable = "CREATE TABLE IF NOT EXISTS items (\n"
                                    "    id TEXT PRIMARY KEY, kind TEXT NOT NULL, text TEXT NOT NULL, rtf BLOB,\n"
                                    "    imageFile TEXT, imageHash TEXT, filePaths TEXT, date REAL NOT NULL,\n"
                                    "    pinned INTEGER NOT NULL, sourceApp TEXT, imageText TEXT)";
constexpr const char* selectAll = "SELECT id, kind, text, rtf IS NOT NULL, imageFile, imageHash, filePaths, date, "
                                  "pinned, sourceApp, imageText\nFROM items ORDER BY date DESC";

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

QString columnText(sqlite3_stmt* statement, int column)
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!bytes)
        return QString();
    return platform::textFromUtf8(QByteArray::fromRawData(bytes, sqlite3_column_bytes(statement, column)));
}

std::optional<QString> optionalColumnText(sqlite3_stmt* statement, int column)
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return std::nullopt;
    return columnText(statement, column);
}

// Application names repeat across thousands of rows: one shared copy of each keeps the loaded
// history smaller and saves a conversion per row.
class Interned {
public:
    std::optional<QString> column(sqlite3_stmt* statement, int column)
    {
        if (sqlite3_column_type(statement, column) == SQLITE_NULL)
            return std::nullopt;
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        const QByteArray key = QByteArray::fromRawData(bytes, sqlite3_column_bytes(statement, column));
        auto it = m_strings.constFind(key);
        if (it != m_strings.constEnd())
            return *it;
        const QString value = QString::fromUtf8(key);
        if (m_strings.size() < 1024)
            m_strings.insert(QByteArray(key.constData(), key.size()), value);
        return value;
    }

private:
    QHash<QByteArray, QString> m_strings;
};

// An id bound as the text of its column.
HistoryDatabase::Value idValue(const QUuid& id)
{
    return QString::fromLatin1(HistoryDatabase::idText(id));
}

HistoryDatabase::Value optionalValue(const std::optional<QString>& text)
{
    if (text)
        return *text;
    return std::monostate {};
}

HistoryDatabase::Value pathsValue(const QStringList& paths)
{
    if (paths.isEmpty())
        return std::monostate {};
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Compact));
}

QStringList pathsFromJson(const char* bytes, int size)
{
    if (!bytes)
        return {};
    const QByteArrayView json(bytes, size);
    if (std::optional<QStringList> paths = HistoryDatabase::filePathsQuick(json))
        return *std::move(paths);
    return HistoryDatabase::filePathsFromJson(json);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The hyphenated form only (8-4-4-4-12 hexadecimal digits, either case), parsed in place: it
// runs once per row at start, and Qt's parser would also take braces.
std::optional<QUuid> uuidFromColumn(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text || sqlite3_column_bytes(statement, column) != 36)
        return std::nullopt;
    uchar bytes[16];
    int out = 0;
    for (int i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[out++] = uchar(high << 4 | low);
        i += 2;
    }
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes), 16));
}

std::optional<ClipItem::Kind> kindFromColumn(sqlite3_stmt* statement, int column)
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!bytes)
        return std::nullopt;
    const QByteArrayView kind(bytes, sqlite3_column_bytes(statement, column));
    if (kind == "text")
        return ClipItem::Kind::text;
    if (kind == "image")
        return ClipItem::Kind::image;
    if (kind == "files")
        return ClipItem::Kind::files;
    return std::nullopt;
}

} // namespace

HistoryDatabase::HistoryDatabase(const QString& path, Access access, std::chrono::milliseconds busyTimeout)
    : m_readOnly(access == Access::readOnly)
{
    // Two process-wide settings, possible only before SQLite's first use (a later call that
    // SQLite refuses changes nothing). The load sorts every row by date: by default the sorter
    // keeps about 2 MB in memory and merges the rest through temporary files, while 64 MB sorts
    // a history of 100,000 entries in memory. And a connection is only ever used by the thread
    // that owns it, so the per-call locking of the serialized mode (a mutex round trip for each
    // of the eleven column reads of every row) buys nothing.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_PMASZ, 16384);
        sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
        return true;
    }();
    Q_UNUSED(configured);

    sqlite3* handle = nullptr;
    const int result = m_readOnly
        ? sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr)
        : sqlite3_open(path.toUtf8().constData(), &handle);
    if (result != SQLITE_OK) {
        const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("could not open");
        sqlite3_close(handle);
        throw Failure { result, message };
    }
    m_db = handle;
    sqlite3_busy_timeout(m_db, int(std::clamp<qint64>(busyTimeout.count(), 0, std::numeric_limits<int>::max())));
    // Reading only: the file is taken as it is, nothing is created or stamped.
    if (m_readOnly)
        return;
    try {
        run("PRAGMA secure_delete = ON");
        run(createTable);
        run("PRAGMA user_version = 1");
    } catch (...) {
        close();
        throw;
    }
}

HistoryDatabase::Origin HistoryDatabase::origin(const QString& path)
{
    sqlite3* handle = nullptr;
    const int opened = sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
    const auto closeHandle = qScopeGuard([&] { sqlite3_close(handle); });
    if (opened != SQLITE_OK)
        return Origin::unknown;
    // The texts of the first column of every row; none when the statement fails.
    const auto column = [&](const char* sql) -> std::optional<QList<QByteArray>> {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(handle, sql, -1, &raw, nullptr) != SQLITE_OK)
            return std::nullopt;
        Statement statement(raw);
        QList<QByteArray> values;
        int result = SQLITE_OK;
        while ((result = sqlite3_step(statement.get())) == SQLITE_ROW)
            values.append(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0)),
                                     sqlite3_column_bytes(statement.get(), 0)));
        if (result != SQLITE_DONE)
            return std::nullopt;
        return values;
    };
    const auto applicationId = column("PRAGMA application_id");
    const auto version = column("PRAGMA user_version");
    const auto tables = column("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                               "ESCAPE '\\'");
    const auto columns = column("SELECT name FROM pragma_table_info('items')");
    if (!applicationId || !version || !tables || !columns || applicationId->size() != 1 || version->size() != 1)
        return Origin::unknown;

    bool numeric = false;
    const qint64 userVersion = version->first().toLongLong(&numeric);
    if (!numeric || applicationId->first() != "0" || userVersion < 0)
        return Origin::foreign;
    if (tables->isEmpty())
        return userVersion <= 1 ? Origin::ours : Origin::foreign;

    static const QList<QByteArray> ownColumns { "id",        "kind", "text",   "rtf",       "imageFile", "imageHash",
                                                "filePaths", "date", "pinned", "sourceApp", "imageText" };
    const bool ownTableFirst = columns->size() >= ownColumns.size()
        && std::equal(ownColumns.begin(), ownColumns.end(), columns->begin());
    if (userVersion <= 1)
        return *tables == QList<QByteArray> { "items" } && ownTableFirst && columns->size() == ownColumns.size()
            ? Origin::ours
            : Origin::foreign;
    return ownTableFirst ? Origin::newer : Origin::foreign;
}

HistoryDatabase::~HistoryDatabase()
{
    close();
}

void HistoryDatabase::close()
{
    sqlite3_close(m_db);
    m_db = nullptr;
}

void HistoryDatabase::fail(int code) const
{
    throw Failure { code, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("could not open") };
}

QByteArray HistoryDatabase::idText(const QUuid& id)
{
    return id.toByteArray(QUuid::WithoutBraces).toUpper();
}

void HistoryDatabase::run(const char* sql, const QList<Value>& bindings, const std::function<void(sqlite3_stmt*)>& row)
{
    sqlite3_stmt* raw = nullptr;
    int result = sqlite3_prepare_v2(m_db, sql, -1, &raw, nullptr);
    Statement statement(raw);
    if (result != SQLITE_OK)
        fail(result);
    if (!statement)
        fail(result == SQLITE_OK ? SQLITE_MISUSE : result);

    for (int i = 0; i < bindings.size(); ++i) {
        const int index = i + 1;
        const Value& value = bindings[i];
        if (const auto* text = std::get_if<QString>(&value)) {
            const QByteArray utf8 = text->toUtf8();
            result = sqlite3_bind_text(statement.get(), index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else if (const auto* bytes = std::get_if<QByteArray>(&value)) {
            // An empty QByteArray may have no data pointer, and a null pointer binds NULL; the
            // zero-length blob keeps "there is RTF, it is empty" apart from "there is none".
            static const char empty = 0;
            const char* data = bytes->isEmpty() ? &empty : bytes->constData();
            result = sqlite3_bind_blob(statement.get(), index, data, int(bytes->size()), SQLITE_TRANSIENT);
        } else if (const auto* number = std::get_if<double>(&value)) {
            result = sqlite3_bind_double(statement.get(), index, *number);
        } else {
            result = sqlite3_bind_null(statement.get(), index);
        }
        if (result != SQLITE_OK)
            fail(result);
    }

    while ((result = sqlite3_step(statement.get())) == SQLITE_ROW)
        if (row)
            row(statement.get());
    if (result != SQLITE_DONE)
        fail(result);
}

void HistoryDatabase::insert(const ClipItem& item, const std::optional<QByteArray>& rtf)
{
    run("INSERT INTO items VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {
            idValue(item.id),
            ClipItem::rawValue(item.kind),
            item.text,
            rtf ? Value(*rtf) : Value(std::monostate {}),
            optionalValue(item.imageFile),
            optionalValue(item.imageHash),
            pathsValue(item.filePaths),
            item.date,
            item.pinned ? 1.0 : 0.0,
            optionalValue(item.sourceApp),
            optionalValue(item.imageText),
        });
}

void HistoryDatabase::update(const ClipItem& item)
{
    run("UPDATE items SET date = ?, pinned = ?, sourceApp = ?, imageText = ? WHERE id = ?",
        {
            item.date,
            item.pinned ? 1.0 : 0.0,
            optionalValue(item.sourceApp),
            optionalValue(item.imageText),
            idValue(item.id),
        });
}

void HistoryDatabase::setRTF(const QByteArray& rtf, const QUuid& id)
{
    run("UPDATE items SET rtf = ? WHERE id = ?", { rtf, idValue(id) });
}

void HistoryDatabase::setImageHash(const QString& hash, const QUuid& id)
{
    run("UPDATE items SET imageHash = ? WHERE id = ?", { hash, idValue(id) });
}

QList<ClipItem> HistoryDatabase::load()
{
    QList<ClipItem> items;
    Interned sources;
    run(selectAll, {}, [&](sqlite3_stmt* statement) {
        const std::optional<QUuid> id = uuidFromColumn(statement, 0);
        if (!id)
            return;
        const std::optional<ClipItem::Kind> kind = kindFromColumn(statement, 1);
        if (!kind)
            return;
        ClipItem& item = items.emplace_back();
        item.id = *id;
        item.kind = *kind;
        const auto* paths = reinterpret_cast<const char*>(sqlite3_column_text(statement, 6));
        item.filePaths = pathsFromJson(paths, sqlite3_column_bytes(statement, 6));
        item.text = columnText(statement, 2);
        item.text.squeeze(); // the decoder reserves a unit per UTF-8 byte: three times what Hangul needs
        item.hasRTF = sqlite3_column_int(statement, 3) != 0;
        item.imageFile = optionalColumnText(statement, 4);
        item.imageHash = optionalColumnText(statement, 5);
        item.date = sqlite3_column_double(statement, 7);
        item.pinned = sqlite3_column_int(statement, 8) != 0;
        item.sourceApp = sources.column(statement, 9);
        item.imageText = optionalColumnText(statement, 10);
    });
    // The list grew by half its size at a time; the whole history lives in it for the run, so it
    // gives back the unused third (a shrinking realloc, which moves nothing).
    items.squeeze();
    // The rows now live in memory; SQLite's page cache would keep a second copy of every page
    // the scan read (2 MB of its default) for the whole run. Later statements touch a few pages
    // each, and the file's pages stay in the system's cache anyway.
    sqlite3_db_release_memory(m_db);
    return items;
}

QList<QUuid> HistoryDatabase::ids()
{
    QList<QUuid> ids;
    run("SELECT id, kind FROM items", {}, [&](sqlite3_stmt* statement) {
        const std::optional<QUuid> id = uuidFromColumn(statement, 0);
        if (id && kindFromColumn(statement, 1))
            ids.append(*id);
    });
    return ids;
}

void HistoryDatabase::releaseMemory()
{
    sqlite3_db_release_memory(m_db);
}

void HistoryDatabase::deleteIds(const QList<QUuid>& ids)
{
    transaction([&] {
        for (const QUuid& id : ids)
            run("DELETE FROM items WHERE id = ?", { idValue(id) });
    });
}

QStringList HistoryDatabase::filePathsFromJson(QByteArrayView json)
{
    // The JSON reader refuses invalid UTF-8 outright; decoded first, such a path keeps its other
    // characters, with U+FFFD in place of what cannot be read, as every other text of a row does.
    QByteArray text = json.toByteArray();
    if (!json.isValidUtf8())
        text = QString::fromUtf8(json).toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QStringList paths;
    const QJsonArray array = document.array();
    paths.reserve(array.size());
    for (const QJsonValue& value : array) {
        if (!value.isString())
            return {};
        paths.append(value.toString());
    }
    return paths;
}

// What this program writes is a compact array of strings; most paths need no escape, and those
// are split here directly. Anything else (an escape, white space between elements, another
// tool's formatting) is left to the full JSON reader.
std::optional<QStringList> HistoryDatabase::filePathsQuick(QByteArrayView json)
{
    if (json.size() < 4 || !json.startsWith("[\"") || !json.endsWith("\"]"))
        return std::nullopt;
    for (char c : json)
        if (c == '\\' || quint8(c) < 0x20)
            return std::nullopt;
    QStringList paths;
    qsizetype start = 2;
    const qsizetype end = json.size() - 2;
    while (true) {
        const qsizetype quote = json.indexOf('"', start);
        if (quote == end) {
            paths.append(QString::fromUtf8(json.sliced(start, end - start)));
            return paths;
        }
        if (quote < 0 || quote + 3 > end || json[quote + 1] != ',' || json[quote + 2] != '"')
            return std::nullopt;
        paths.append(QString::fromUtf8(json.sliced(start, quote - start)));
        start = quote + 3;
    }
}

std::optional<QByteArray> HistoryDatabase::rtf(const QUuid& id)
{
    std::optional<QByteArray> out;
    run("SELECT rtf FROM items WHERE id = ?", { idValue(id) }, [&](sqlite3_stmt* statement) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, 0));
        if (bytes)
            out = QByteArray(bytes, sqlite3_column_bytes(statement, 0));
    });
    return out;
}

void HistoryDatabase::transaction(const std::function<void()>& body)
{
    // Rolls back unless the commit went through, whatever body throws; an error of the
    // rollback itself is dropped so that the original error is the one reported.
    class Guard {
    public:
        explicit Guard(HistoryDatabase& database) : m_database(database) { m_database.run("BEGIN IMMEDIATE"); }
        ~Guard()
        {
            if (m_committed)
                return;
            try {
                m_database.run("ROLLBACK");
            } catch (...) {
            }
        }
        void commit()
        {
            m_database.run("COMMIT");
            m_committed = true;
        }

    private:
        HistoryDatabase& m_database;
        bool m_committed { false };
    };

    Guard guard(*this);
    body();
    guard.commit();
}
