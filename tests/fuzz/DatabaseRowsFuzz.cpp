// Rows another tool could have written: every column of the history table gets a value of any
// storage class (NULL, integer, real, text with invalid UTF-8, blob), then the history loads.
// Loading must skip what it cannot use and never crash. Entries this program writes must load
// with exactly the values they were written with. And the two readers of a stored file list,
// the quick split of the compact form and the full JSON reader, must agree wherever both apply.

#include "store/HistoryDatabase.h"

#include "FuzzInput.h"

#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

QString databasePath()
{
    static QTemporaryDir dir;
    static const QString path = dir.path() + "/history.sqlite";
    static bool created = [] {
        HistoryDatabase create(path); // lays out the table exactly as the program does
        return true;
    }();
    (void)created;
    return path;
}


OptionalString optionalText(FuzzInput& in)
{
    return in.flag() ? OptionalString(in.text(24)) : OptionalString();
}

void expectReadersAgree(QByteArrayView json)
{
    const std::optional<QStringList> quick = HistoryDatabase::filePathsQuick(json);
    if (quick && *quick != HistoryDatabase::filePathsFromJson(json))
        std::abort();
}

bool sameDate(double written, double read)
{
    return written == read || (std::isnan(written) && std::isnan(read));
}

bool sameValues(const ClipItem& a, const ClipItem& b)
{
    // Exact, not canonical: the database must give back the very characters it was given.
    return a.id == b.id && a.kind == b.kind && a.hasRTF == b.hasRTF && a.pinned == b.pinned && a.text == b.text
        && a.imageFile == b.imageFile && a.imageHash == b.imageHash && a.filePaths == b.filePaths
        && sameDate(a.date, b.date) && a.sourceApp == b.sourceApp && a.imageText == b.imageText;
}

// Entries as the program writes them, any values in every field.
void writtenRowsLoadAsWritten(FuzzInput& in, const QString& path)
{
    QList<std::pair<ClipItem, std::optional<QByteArray>>> kept;
    {
        HistoryDatabase database(path);
        while (in.size && kept.size() < 6) {
            ClipItem item;
            QByteArray id = in.bytes(16).leftJustified(16, '\0');
            id[0] = char(id[0] | 1); // never the null id, which no entry has
            item.id = QUuid::fromRfc4122(id);
            item.kind = ClipItem::Kind(in.byte() % 3);
            item.pinned = in.flag();
            item.text = in.text(24);
            std::optional<QByteArray> rtf;
            if (in.flag())
                rtf = in.bytes(in.byte() % 8);
            item.hasRTF = rtf.has_value();
            item.imageFile = optionalText(in);
            item.imageHash = optionalText(in);
            for (int n = in.byte() % 4; n > 0; --n)
                item.filePaths.append(in.text(24));
            item.date = in.number<double>();
            item.sourceApp = optionalText(in);
            item.imageText = optionalText(in);
            try {
                database.insert(item, rtf);
            } catch (const HistoryDatabase::Failure&) {
                continue; // a repeated id, or a date that is no number: refused, and not stored
            }
            kept.append({ item, rtf });
        }
    }
    HistoryDatabase database(path);
    const QList<ClipItem> loaded = database.load();
    if (loaded.size() != kept.size())
        std::abort();
    for (const auto& [item, rtf] : kept) {
        const QUuid id = item.id;
        const auto it = std::find_if(loaded.begin(), loaded.end(), [&](const ClipItem& other) { return other.id == id; });
        if (it == loaded.end() || !sameValues(item, *it))
            std::abort();
        // An empty RTF blob reads as none, as SQLite gives no bytes for it.
        const std::optional<QByteArray> expected = rtf && !rtf->isEmpty() ? rtf : std::nullopt;
        if (database.rtf(item.id) != expected)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = databasePath();
    FuzzInput in { data, size };
    const uint8_t mode = in.byte() % 3;
    if (mode == 2) {
        expectReadersAgree(QByteArrayView(in.data, qsizetype(in.size)));
        return 0;
    }

    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        std::abort();
    sqlite3_exec(db, "DELETE FROM items", nullptr, nullptr, nullptr);
    if (mode == 1) {
        sqlite3_close(db);
        writtenRowsLoadAsWritten(in, path);
        return 0;
    }

    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO items VALUES (?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    for (int row = 0; row < 4 && in.size; ++row) {
        for (int column = 1; column <= 11; ++column) {
            const uint8_t kind = in.byte();
            const size_t length = in.byte() % 48;
            switch (kind % 6) {
            case 0: sqlite3_bind_null(insert, column); break;
            case 1: sqlite3_bind_int64(insert, column, qint64(int8_t(in.byte())) * 7919); break;
            case 2: sqlite3_bind_double(insert, column, double(int8_t(in.byte())) * 1e8); break;
            case 3: {
                const QByteArray text = in.bytes(length);
                expectReadersAgree(text);
                sqlite3_bind_text(insert, column, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                break;
            }
            case 4: {
                // A well-formed id or kind now and then, so conversion goes past the first checks.
                static const char* const plausible[] = { "6F9619FF-8B86-D011-B42D-00C04FC964FF", "text", "image", "files",
                                                         "[\"/a\",\"/b\\/c\"]", "[1,2]", "{}" };
                const char* text = plausible[length % 7];
                sqlite3_bind_text(insert, column, text, -1, SQLITE_STATIC);
                break;
            }
            default: {
                const QByteArray blob = in.bytes(length);
                sqlite3_bind_blob(insert, column, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        sqlite3_step(insert); // NOT NULL columns may refuse a row; that is fine
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);

    try {
        HistoryDatabase history(path);
        for (const ClipItem& item : history.load()) {
            if (item.id.isNull())
                std::abort();
            (void)item.preview();
            (void)history.rtf(item.id);
        }
    } catch (const HistoryDatabase::Failure&) {
        // A refused open is a reported failure, not a crash.
    }
    return 0;
}
