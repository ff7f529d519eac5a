// The memory that the retention sweep gives back: a history of 1,000 images with long recognised
// texts and 20,000 long texts, loaded with its search keys built, then expired all at once by
// the hourly sweep. Reports the resident memory after the load, once the keys are built, and
// right after the sweep (the program does nothing else in between, as when the panel stays
// closed), and after one more trim of the heap for comparison.

#include "platform/memory/MemoryPlatform.h"
#include "store/ClipboardStore.h"
#include "store/HistoryDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <fstream>
#include <string>
#include <malloc.h>

namespace {

double residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return double(std::stoll(line.substr(6))) / 1024.0;
    return 0;
}

void writeHistory(const QString& data, double now)
{
    QDir().mkpath(data + QStringLiteral("/images"));
    HistoryDatabase database(data + QStringLiteral("/history.sqlite"));
    database.transaction([&] {
        for (int i = 0; i < 1000; ++i) {
            ClipItem item;
            item.id = QUuid::createUuid();
            item.kind = ClipItem::Kind::image;
            item.text = QStringLiteral("이미지 100×100");
            item.imageFile = item.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
            item.imageHash = QString::number(i).repeated(8);
            item.imageText = QString(20'000, QChar(char16_t(0xAC00 + i % 100)));
            item.date = now - 20 * 86'400.0;
            QFile file(data + QStringLiteral("/images/") + *item.imageFile);
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(1000, 'x'));
            database.insert(item, std::nullopt);
        }
        for (int i = 0; i < 20'000; ++i) {
            ClipItem item;
            item.id = QUuid::createUuid();
            item.kind = ClipItem::Kind::text;
            item.text = QString(3000, QChar(char16_t(0xAC00 + i % 100))) + QString::number(i);
            item.date = now - 300 * 86'400.0;
            database.insert(item, std::nullopt);
        }
    });
}

void BM_SweepGivesMemoryBack(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        platform::MemoryPlatform platform(dir.path());
        writeHistory(dir.path() + QStringLiteral("/data/Tavrilo"), platform.clock().now());
        malloc_trim(0);
        auto store = std::make_unique<ClipboardStore>(platform);
        state.counters["loaded_MB"] = residentMegabytes();
        store->start();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        state.counters["keys_built_MB"] = residentMegabytes();
        platform.clock().advance(100 * 86'400.0); // everything has expired now
        store->sweep();
        state.counters["after_sweep_MB"] = residentMegabytes();
        state.counters["left"] = double(store->items().size());
        malloc_trim(0);
        state.counters["after_trim_MB"] = residentMegabytes();
    }
}
BENCHMARK(BM_SweepGivesMemoryBack)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // As the program runs: one heap for every thread.
    mallopt(M_ARENA_MAX, 1);
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
