// Loading the whole history at start: HistoryDatabase::load() of 100,000 rows against a bare
// loop that steps the same SELECT without building entries, in one run, and the heap memory
// that the loaded list holds per entry.
//
// The history is synthetic and deterministic (Korean and English prose, code, URLs, file lists
// and image entries with recognised text), written once into a temporary folder.

#include "BenchRandom.h"
#include "store/HistoryDatabase.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <malloc.h>
#include <sqlite3.h>

namespace {

constexpr int rowCount = 100'000;

using Random = BenchRandom;

const QStringList koreanWords {
    QStringLiteral("회의"), QStringLiteral("자료"), QStringLiteral("안녕하세요"), QStringLiteral("내일"),
    QStringLiteral("오후"), QStringLiteral("세 시에"), QStringLiteral("보고서를"), QStringLiteral("보내드립니다"),
    QStringLiteral("확인"), QStringLiteral("부탁드립니다"), QStringLiteral("서울특별시"), QStringLiteral("강남구"),
    QStringLiteral("테헤란로"), QStringLiteral("주문번호"), QStringLiteral("배송"), QStringLiteral("감사합니다"),
};
const QStringList englishWords {
    "the", "meeting", "notes", "are", "attached", "please", "review", "before", "Friday", "invoice", "total",
    "return", "const", "auto", "std::optional<QString>", "https://example.com/docs/guide?id=42", "error:", "build",
};

QString sentence(Random& random, int words)
{
    QString out;
    const bool korean = random.below(3) != 0;
    for (int i = 0; i < words; ++i) {
        if (i)
            out += random.below(12) == 0 ? QStringLiteral("\n") : QStringLiteral(" ");
        const QStringList& pool = (korean && random.below(5) != 0) ? koreanWords : englishWords;
        out += pool[random.below(int(pool.size()))];
    }
    return out;
}

ClipItem makeRow(Random& random, int index)
{
    ClipItem item;
    item.id = QUuid::createUuid();
    item.date = 1'767'000'000.0 - index * 37.0;
    item.pinned = random.below(50) == 0;
    if (random.below(4) != 0)
        item.sourceApp = random.below(2) ? QStringLiteral("텍스트 편집기") : QStringLiteral("Firefox");
    const int kind = random.below(100);
    if (kind < 70) {
        item.kind = ClipItem::Kind::text;
        const int length = random.below(10) == 0 ? 200 : 3 + random.below(25);
        item.text = sentence(random, length);
        item.hasRTF = random.below(5) == 0;
    } else if (kind < 85) {
        item.kind = ClipItem::Kind::image;
        item.text = QStringLiteral("이미지 %1×%2").arg(640 + random.below(3200)).arg(480 + random.below(1700));
        item.imageFile = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + ".png";
        item.imageHash = QString::fromLatin1(QByteArray::number(random.next(), 16).repeated(4).left(64));
        if (random.below(3) != 0)
            item.imageText = sentence(random, 2 + random.below(30));
    } else {
        item.kind = ClipItem::Kind::files;
        const int count = 1 + random.below(3);
        QStringList names;
        for (int i = 0; i < count; ++i) {
            const QString name = random.below(2) ? QStringLiteral("보고서 %1.pdf").arg(random.below(1000))
                                                 : QStringLiteral("IMG_%1.jpg").arg(random.below(10000));
            item.filePaths.append(QStringLiteral("/home/user/문서/") + name);
            names.append(name);
        }
        item.text = names.join('\n');
    }
    return item;
}

struct History {
    QTemporaryDir dir;
    QString path;
    History()
    {
        path = dir.filePath("history.sqlite");
        HistoryDatabase database(path);
        Random random { 0x5eed };
        database.transaction([&] {
            for (int i = 0; i < rowCount; ++i) {
                const ClipItem item = makeRow(random, i);
                database.insert(item, item.hasRTF ? std::optional<QByteArray>(QByteArray("{\\rtf1\\ansi ") + item.text.toUtf8() + "}")
                                                  : std::nullopt);
            }
        });
    }
};

History& history()
{
    static History instance;
    return instance;
}

// Heap bytes in use, the large blocks that malloc maps separately included.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_Load(benchmark::State& state)
{
    HistoryDatabase database(history().path);
    size_t held = 0;
    qsizetype count = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        auto items = std::make_unique<QList<ClipItem>>(database.load());
        held = heapInUse() - before;
        count = items->size();
        benchmark::DoNotOptimize(items->data());
        // Freeing the list is no part of loading (the store keeps it for the whole run).
        state.PauseTiming();
        items.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(count);
    state.counters["bytesPerEntry"] = double(held) / double(std::max<qsizetype>(count, 1));
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The floor: SQLite producing every row of the same query, the text column's bytes touched.
void BM_BareStep(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open(history().path.toUtf8().constData(), &db);
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT id, kind, text, rtf IS NOT NULL, imageFile, imageHash, filePaths, date, pinned, "
                           "sourceApp, imageText\nFROM items ORDER BY date DESC",
                           -1, &statement, nullptr);
        qint64 bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            bytes += sqlite3_column_bytes(statement, 2);
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_BareStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
