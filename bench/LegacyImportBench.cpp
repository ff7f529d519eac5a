// The one-time import of a large "history.json": the peak resident memory that opening the store
// over it adds, against the size of the file. SORVEL_BENCH_LEGACY_MB sets the size of the file
// (64 MB unless set; the size cap is 512 MB).
//
// The file is synthetic and deterministic (Korean and English prose, a tenth of it with an RTF
// form in Base64, file lists), written once into a temporary folder; the store runs on the
// memory platform.

#include "BenchRandom.h"
#include "platform/memory/MemoryPlatform.h"
#include "store/ClipboardStore.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <fstream>
#include <string>

namespace {

const QStringList words { QStringLiteral("회의"),
                          QStringLiteral("자료를"),
                          QStringLiteral("보내드립니다"),
                          QStringLiteral("확인"),
                          QStringLiteral("부탁드립니다"),
                          QStringLiteral("서울특별시"),
                          "the",
                          "meeting",
                          "notes",
                          "are",
                          "attached",
                          "please",
                          "review",
                          "invoice",
                          "https://example.com/docs/guide?id=42",
                          "const auto value = 42;" };

QString sentence(BenchRandom& random, int count)
{
    QString out;
    for (int i = 0; i < count; ++i) {
        if (i)
            out += QLatin1Char(' ');
        out += words[random.below(int(words.size()))];
    }
    return out;
}

// A field of this process's status in kB: "VmHWM:" the peak resident set size since the last
// reset, "VmRSS:" the resident set size now.
qint64 statusKilobytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(field.size()));
    return 0;
}
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Writes the file record by record; returns the number of records.
qint64 writeHistory(const QString& path, qint64 bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    BenchRandom random { 7 };
    file.write("[\n");
    qint64 count = 0;
    const double start = QDateTime::currentSecsSinceEpoch() - 86'400.0;
    while (file.size() < bytes) {
        QJsonObject record {
            { "id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() },
            { "kind", "text" },
            { "text", sentence(random, 20 + random.below(400)) },
            { "filePaths", QJsonArray {} },
            { "date", QDateTime::fromSecsSinceEpoch(qint64(start - count), Qt::UTC).toString(Qt::ISODate) },
            { "pinned", false },
            { "sourceApp", "Firefox" },
        };
        if (random.below(10) == 0)
            record.insert("rtf", QString::fromLatin1(sentence(random, 600).toUtf8().toBase64()));
        if (count)
            file.write(",\n");
        file.write(QJsonDocument(record).toJson(QJsonDocument::Compact));
        ++count;
    }
    file.write("\n]\n");
    return count;
}

void BM_ImportLargeLegacyHistory(benchmark::State& state)
{
    const qint64 megabytes = qEnvironmentVariableIsSet("SORVEL_BENCH_LEGACY_MB")
        ? qEnvironmentVariableIntValue("SORVEL_BENCH_LEGACY_MB")
        : 64;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        platform::MemoryPlatform platform(dir.path());
        const QString data = dir.path() + QStringLiteral("/data/Tavrilo");
        QDir().mkpath(data);
        const qint64 records = writeHistory(data + QStringLiteral("/history.json"), megabytes * 1024 * 1024);
        state.counters["file_MB"] = double(QFileInfo(data + QStringLiteral("/history.json")).size()) / 1048576.0;
        const qint64 before = statusKilobytes("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        auto store = std::make_unique<ClipboardStore>(platform);
        state.PauseTiming();
        state.counters["records"] = double(records);
        state.counters["imported"] = double(store->items().size());
        state.counters["peak_added_MB"] = double(statusKilobytes("VmHWM:") - before) / 1024.0;
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportLargeLegacyHistory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
