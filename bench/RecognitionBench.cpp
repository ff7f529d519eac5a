// Text recognition of a screenshot with the real engine, and the store's pasteboard poll while
// the recognition worker is busy: the poll must cost the same as when the worker is idle.

#include "platform/desktop/TesseractTextRecognition.h"
#include "platform/memory/MemoryPlatform.h"
#include "store/ClipboardStore.h"
#include "store/TextRecognizer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

// Tesseract counting the images it is reading, so the poll benchmark knows the worker is busy.
class CountingTesseract final : public platform::TextRecognitionEngine {
public:
    std::variant<QStringList, QString> recognize(const QImage& image) override
    {
        ++started;
        auto result = m_engine.recognize(image);
        ++finished;
        return result;
    }
    bool busy() const { return started.load() != finished.load(); }

    std::atomic<int> started { 0 };
    std::atomic<int> finished { 0 };

private:
    platform::TesseractTextRecognition m_engine;
};

// The memory platform with the real recognition engine.
class BenchPlatform final : public platform::Platform {
public:
    explicit BenchPlatform(const QString& root) : memory(root) { }
    platform::Clock& clock() override { return memory.clock(); }
    platform::Defaults& defaults() override { return memory.defaults(); }
    platform::Log& log() override { return memory.log(); }
    platform::Paths& paths() override { return memory.paths(); }
    platform::Pasteboard& pasteboard() override { return memory.pasteboard(); }
    platform::Workspace& workspace() override { return memory.workspace(); }
    platform::Accessibility& accessibility() override { return memory.accessibility(); }
    platform::KeyEvents& keyEvents() override { return memory.keyEvents(); }
    platform::HotKeys& hotKeys() override { return memory.hotKeys(); }
    platform::Notifications& notifications() override { return memory.notifications(); }
    platform::LoginItem& loginItem() override { return memory.loginItem(); }
    platform::Dialogs& dialogs() override { return memory.dialogs(); }
    platform::FileManager& fileManager() override { return memory.fileManager(); }
    platform::TextRecognitionEngine& textRecognition() override { return engine; }

    platform::MemoryPlatform memory;
    CountingTesseract engine;
};

// A 1920×1080 window of a document editor: a dark title bar, a side bar of short entries and
// about 45 lines of mixed Korean and English body text at 14 pixels.
QString writeScreenshot(const QString& folder)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor(246, 246, 246));
    QPainter painter(&image);
    painter.fillRect(0, 0, 300, 1080, QColor(230, 232, 236));
    painter.fillRect(0, 0, 1920, 40, QColor(50, 54, 60));
    QFont font(QStringLiteral("Noto Sans CJK KR"));
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(20, 27, QStringLiteral("문서 편집기 — 분기 보고서.txt"));
    const QStringList words { "회의록", "Invoice", "프로젝트", "일정", "budget", "검토", "요청", "deadline", "서울",
                              "2024년", "결제", "완료", "meeting", "보고서", "확인", "고객", "주문", "번호", "update" };
    QRandomGenerator random(7);
    painter.setPen(QColor(30, 30, 30));
    for (int i = 0, y = 80; i < 12; ++i, y += 31)
        painter.drawText(20, y, words[random.bounded(int(words.size()))]);
    for (int y = 80; y < 1040; y += 22) {
        QStringList line;
        for (int k = 6 + random.bounded(8); k > 0; --k)
            line.append(words[random.bounded(int(words.size()))]);
        painter.drawText(340, y, line.join(' '));
    }
    painter.end();
    const QString path = folder + QStringLiteral("/screenshot.png");
    image.save(path, "PNG");
    return path;
}

struct Fixture {
    Fixture() : platform(dir.path()), screenshot(writeScreenshot(dir.path())) { }
    QTemporaryDir dir;
    BenchPlatform platform;
    QString screenshot;
};

Fixture& fixture()
{
    static Fixture* instance = new Fixture;
    return *instance;
}

// Decoding the PNG and reading it, on the calling thread; the engine is loaded before timing.
void BM_RecognizeScreenshot(benchmark::State& state)
{
    Fixture& f = fixture();
    TextRecognizer::recognize(f.platform, f.screenshot);
    qsizetype lines = 0;
    for (auto _ : state) {
        const TextRecognizer::Reading reading = TextRecognizer::recognize(f.platform, f.screenshot);
        lines = reading.text ? reading.text->count(QLatin1Char('\n')) + 1 : 0;
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_RecognizeScreenshot)->Unit(benchmark::kMillisecond)->Iterations(3);

// One poll, with the worker idle (first argument 0) or reading screenshots the whole time (1),
// that either finds nothing new (second argument 0: the timer's usual case) or captures a new
// text with its database insert (1).
void BM_PollWhileRecognizing(benchmark::State& state)
{
    Fixture& f = fixture();
    const bool reading = state.range(0) == 1;
    const bool copying = state.range(1) == 1;
    ClipboardStore store(f.platform);
    QObject context;
    int submitted = 0;
    const auto keepBusy = [&] {
        // One image read, one waiting: the worker never runs dry and never builds a backlog.
        while (reading && submitted - f.platform.engine.finished.load() < 2) {
            TextRecognizer::read(f.platform, f.screenshot, &context, [](std::optional<QString>) { });
            ++submitted;
        }
    };
    if (!reading)
        TextRecognizer::waitForIdle(); // what an earlier run left queued
    keepBusy();
    while (reading && !f.platform.engine.busy())
        QThread::msleep(1);

    static qint64 copies = 0; // every copy is new text, in both variants
    qint64 counter = 0, busySamples = 0, slowest = 0;
    for (auto _ : state) {
        ++counter;
        if (copying)
            f.platform.memory.pasteboard().copyText(QStringLiteral("복사한 글 %1").arg(++copies));
        QElapsedTimer timer;
        timer.start();
        store.poll();
        slowest = std::max(slowest, timer.nsecsElapsed());
        state.PauseTiming();
        busySamples += f.platform.engine.busy() ? 1 : 0;
        keepBusy();
        state.ResumeTiming();
    }
    state.counters["slowest_us"] = double(slowest) / 1000.0;
    state.counters["worker_busy"] = double(busySamples) / double(std::max<qint64>(counter, 1));
}
// A fixed count: every extra run would wait for the worker to get going again.
BENCHMARK(BM_PollWhileRecognizing)
    ->ArgNames({ "reading", "copying" })
    ->Args({ 0, 0 })
    ->Args({ 1, 0 })
    ->Args({ 0, 1 })
    ->Args({ 1, 1 })
    ->Unit(benchmark::kMicrosecond)->Iterations(3000);

} // namespace

int main(int argc, char** argv)
{
    // Tesseract's OpenMP threads read their limit only when the library is loaded: run again
    // with it set, so that the figures are those of one core (without it, four threads spin
    // through four times the processor time for the same result).
    if (!qEnvironmentVariableIsSet("OMP_THREAD_LIMIT")) {
        setenv("OMP_THREAD_LIMIT", "1", 1);
        execv("/proc/self/exe", argv);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TextRecognizer::waitForIdle();
    return 0;
}
