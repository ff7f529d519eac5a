// Rows another tool could have written: every column of the history table gets a value of any
// storage class (NULL, integer, real, text with invalid UTF-8, blob), then the history loads.
// Loading must skip what it cannot use and never crash.

#include "store/HistoryDatabase.h"

#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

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

struct Reader {
    const uint8_t* data;
    size_t size;
    uint8_t byte() { return size ? (--size, *data++) : 0; }
    QByteArray bytes(size_t n)
    {
        n = std::min(n, size);
        QByteArray out(reinterpret_cast<const char*>(data), qsizetype(n));
        data += n;
        size -= n;
        return out;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = databasePath();
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        std::abort();
    sqlite3_exec(db, "DELETE FROM items", nullptr, nullptr, nullptr);

    Reader in { data, size };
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
