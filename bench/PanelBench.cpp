// How fast the history panel answers: from show() to its first rendered frame, and one
// keystroke's search with the update of both result columns, over large histories. Runs on
// the offscreen platform with the memory platform's services; the history is written straight
// into a database in a temporary folder.

#include "panel/HistoryPanel.h"
#include "panel/PanelController.h"
#include "platform/memory/MemoryPlatform.h"
#include "store/ClipboardStore.h"
#include "store/HistoryDatabase.h"
#include "search/HistorySearch.h"
#include "system/Paster.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

const QStringList words { "회의록", "서울", "보고서", "meeting", "invoice", "주소", "전화번호", "프로젝트",
                          "계약서", "report", "https://example.com/page", "장보기", "일정", "password reset",
                          "영수증", "draft" };

struct History {
    explicit History(int count) : platform(dir.path())
    {
        const QString data = dir.path() + QStringLiteral("/data/Tavrilo");
        QDir().mkpath(data + QStringLiteral("/images"));
        {
            HistoryDatabase database(data + QStringLiteral("/history.sqlite"));
            database.transaction([&] {
                for (int i = 0; i < count; ++i) {
                    ClipItem item;
                    item.id = QUuid::createUuid();
                    item.text = QStringLiteral("%1 %2 — %3번 메모, %4")
                                    .arg(words[i % words.size()], words[(i / 7) % words.size()])
                                    .arg(i)
                                    .arg(words[(i / 3) % words.size()]);
                    item.date = platform.clock().now() - i * 30.0;
                    item.pinned = i % 500 == 0;
                    item.sourceApp = QStringLiteral("Firefox");
                    database.insert(item, std::nullopt);
                }
            });
        }
        store = std::make_unique<ClipboardStore>(platform);
        paster = std::make_unique<Paster>(*store);
        controller = std::make_unique<PanelController>(*store, *paster);
        // The search keys are built in the background after launch; a keystroke finds them ready.
        for (qsizetype i = 0; i < store->items().size(); ++i)
            store->searchIndex().key(i);
    }

    QTemporaryDir dir;
    platform::MemoryPlatform platform;
    std::unique_ptr<ClipboardStore> store;
    std::unique_ptr<Paster> paster;
    std::unique_ptr<PanelController> controller;
};

// Kept across benchmarks and released before the application object goes.
std::map<int, std::unique_ptr<History>> histories;

History& history(int count)
{
    auto& slot = histories[count];
    if (!slot)
        slot = std::make_unique<History>(count);
    return *slot;
}

// Shows the panel of one history with every other one hidden: a panel that loses the keyboard
// to another hides, as it should.
void showOnly(History& shown)
{
    for (auto& [count, other] : histories) {
        if (other.get() != &shown)
            other->controller->hidePanel();
    }
    QCoreApplication::processEvents();
    shown.controller->show();
}

// Spins the event loop until the panel has put a frame on the screen.
bool waitForFrame(HistoryPanel& panel, bool& swapped)
{
    QElapsedTimer guard;
    guard.start();
    while (!swapped && guard.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return swapped;
}

void showToFirstFrame(benchmark::State& state)
{
    History& h = history(int(state.range(0)));
    HistoryPanel& panel = *h.controller->panel();
    bool swapped = false;
    const auto connection = QObject::connect(&panel, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    for (auto _ : state) {
        swapped = false;
        QElapsedTimer timer;
        timer.start();
        h.controller->show();
        if (!waitForFrame(panel, swapped)) {
            state.SkipWithError("no frame was rendered");
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        h.controller->hidePanel();
        QCoreApplication::processEvents();
    }
    QObject::disconnect(connection);
}

// The first opening after launch: the panel was built with its controller but has never been
// on the screen, so its scene graph and rows are made now.
void firstShowToFirstFrame(benchmark::State& state)
{
    History& h = history(int(state.range(0)));
    h.controller->hidePanel();
    for (auto _ : state) {
        auto controller = std::make_unique<PanelController>(*h.store, *h.paster);
        HistoryPanel& panel = *controller->panel();
        bool swapped = false;
        QObject::connect(&panel, &QQuickWindow::frameSwapped, [&] { swapped = true; });
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        controller->show();
        if (!waitForFrame(panel, swapped)) {
            state.SkipWithError("no frame was rendered");
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        controller.reset();
        QCoreApplication::processEvents();
    }
}

// A keystroke: the query grows by one letter (or a backspace takes it back), the history is
// searched and both columns get their new rows.
void keystroke(benchmark::State& state)
{
    History& h = history(int(state.range(0)));
    showOnly(h);
    const QStringList queries { "회의", "회의록", "ㅎㅇ", "ghldml", "report", "repo" };
    int i = 0;
    for (auto _ : state) {
        h.controller->setQuery(queries[i++ % queries.size()]);
        benchmark::DoNotOptimize(h.controller->resultCount());
    }
    h.controller->setQuery(QString());
}

// The search alone over the same keys, without the panel's columns: what the keystroke costs
// beyond it is the panel's own part.
void searchOnly(benchmark::State& state)
{
    History& h = history(int(state.range(0)));
    QList<SearchKey> keys;
    for (qsizetype k = 0; k < h.store->items().size(); ++k)
        keys.append(h.store->searchIndex().key(k));
    const QStringList queries { "회의", "회의록", "ㅎㅇ", "ghldml", "report", "repo" };
    int i = 0;
    for (auto _ : state) {
        const HistorySearchResult result = searchHistoryWith(
            keys.size(), queries[i++ % queries.size()], [&](qsizetype k) -> const SearchKey& { return keys.at(k); });
        benchmark::DoNotOptimize(result.indexes.size());
    }
}

// The same keystroke until the panel has drawn the new rows.
void keystrokeToFrame(benchmark::State& state)
{
    History& h = history(int(state.range(0)));
    HistoryPanel& panel = *h.controller->panel();
    bool swapped = false;
    const auto connection = QObject::connect(&panel, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    // Shown afresh: a panel of another benchmark may have taken the keyboard, and a panel that
    // loses it hides.
    showOnly(h);
    waitForFrame(panel, swapped);
    const QStringList queries { "회의", "회의록", "report", "repo" };
    int i = 0;
    for (auto _ : state) {
        swapped = false;
        QElapsedTimer timer;
        timer.start();
        h.controller->setQuery(queries[i++ % queries.size()]);
        if (!waitForFrame(panel, swapped)) {
            state.SkipWithError("no frame was rendered");
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    QObject::disconnect(connection);
    h.controller->setQuery(QString());
}

} // namespace

BENCHMARK(firstShowToFirstFrame)->Arg(10'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(showToFirstFrame)->Arg(10'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(keystroke)->Arg(10'000)->Arg(100'000)->Arg(300'000)->Unit(benchmark::kMillisecond);
BENCHMARK(searchOnly)->Arg(10'000)->Arg(100'000)->Arg(300'000)->Unit(benchmark::kMillisecond);
BENCHMARK(keystrokeToFrame)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(300'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    histories.clear();
    return 0;
}
