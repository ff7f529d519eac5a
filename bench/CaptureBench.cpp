// One pasteboard poll that captures, against an idle poll that finds the change count unchanged:
// (a) a 100 kB text with 1 MB of RTF, (b) a 3840×2160 screenshot PNG (the poll's share on the
// main thread, and the whole time until the entry is there: decode, PNG re-encode, SHA-256 on
// the recorder's worker, then file write and insert), and what a 30 MB text costs. Everything is written into a
// temporary folder on the memory platform.

#include "platform/memory/MemoryPlatform.h"
#include "store/TextRecognizer.h"
#include "store/ClipboardStore.h"
#include "store/PngEncoder.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

namespace {

namespace Type = platform::PasteboardType;

struct Bench {
    QTemporaryDir dir;
    platform::MemoryPlatform platform { dir.path() };
    std::unique_ptr<ClipboardStore> store;
    Bench()
    {
        platform::RunningApplication front;
        front.processId = 7;
        front.bundleIdentifier = QStringLiteral("org.gnome.TextEditor");
        front.localizedName = QStringLiteral("텍스트 편집기");
        platform.workspace().front = front;
        store = std::make_unique<ClipboardStore>(platform);
    }
    // Captured images are still being read on the recognition worker, which uses the platform:
    // it must be done before the platform goes.
    ~Bench()
    {
        store.reset();
        TextRecognizer::waitForIdle();
    }
};

QString prose(qsizetype characters, int seed)
{
    static const QString korean = QStringLiteral("오늘 회의에서 논의한 내용을 정리해 보내드립니다. 확인 부탁드립니다. ");
    static const QString english = QStringLiteral("The quarterly report is attached; please review section 3 before Friday. ");
    QString out = QStringLiteral("#%1 ").arg(seed);
    out.reserve(characters + 100);
    int i = seed;
    while (out.size() < characters)
        out += (i++ % 3 == 0) ? english : korean;
    out.truncate(characters);
    return out;
}

QByteArray rtfOf(qsizetype bytes)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\\f0\\fs24 ";
    while (rtf.size() < bytes - 1)
        rtf += "\\uc0\\u54620 \\u44397 \\u50612  text \\par ";
    rtf.truncate(bytes - 1);
    return rtf + "}";
}

// Something like a desktop screenshot: flat panels, window chrome, lines of text, a gradient and
// a photo-like noisy area, so that PNG compression has realistic work.
QByteArray screenshotPng(int variant)
{
    QImage image(3840, 2160, QImage::Format_RGB32);
    image.fill(QColor(236, 238, 241));
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 3840, 2160);
    gradient.setColorAt(0, QColor(40, 70, 120));
    gradient.setColorAt(1, QColor(200, 120, 60));
    painter.fillRect(0, 0, 3840, 700, gradient);
    for (int w = 0; w < 6; ++w) {
        const QRect window(200 + w * 540, 300 + (w % 3) * 420, 1400, 1000);
        painter.fillRect(window, QColor(255, 255, 255));
        painter.fillRect(window.x(), window.y(), window.width(), 60, QColor(60 + w * 20, 60, 70));
        painter.setPen(QColor(30, 30, 30));
        painter.setFont(QFont(QStringLiteral("Sans"), 18));
        for (int line = 0; line < 24; ++line)
            painter.drawText(window.x() + 30, window.y() + 110 + line * 36,
                             QStringLiteral("%1 — 회의록 정리 및 Quarterly report line %2").arg(w).arg(line));
    }
    painter.end();
    quint32 state = 0x12345u + quint32(variant);
    for (int y = 1500; y < 2100; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 2600; x < 3700; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = int(state >> 27);
            row[x] = qRgb(120 + noise, 140 + (x + y) % 40, 90 + noise * 2);
        }
    }
    image.setPixel(variant, 0, qRgb(variant, 1, 2));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return png;
}

void BM_IdlePoll(benchmark::State& state)
{
    Bench bench;
    bench.platform.pasteboard().copyText(QStringLiteral("already handled"));
    bench.store->poll();
    for (auto _ : state)
        bench.store->poll();
}
BENCHMARK(BM_IdlePoll)->Unit(benchmark::kMicrosecond);

void BM_CaptureText100kWithRTF1MB(benchmark::State& state)
{
    Bench bench;
    const QByteArray rtf = rtfOf(1'000'000);
    int seed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.platform.pasteboard().copy({ { Type::string, prose(100'000, ++seed).toUtf8() }, { Type::rtf, rtf } });
        state.ResumeTiming();
        bench.store->poll();
    }
    if (bench.store->items().size() != seed)
        state.SkipWithError("a capture was not recorded");
}
BENCHMARK(BM_CaptureText100kWithRTF1MB)->Unit(benchmark::kMillisecond);

void BM_Capture4KScreenshot(benchmark::State& state)
{
    Bench bench;
    QList<QByteArray> shots;
    for (int i = 0; i < 6; ++i)
        shots.append(screenshotPng(i));
    int next = 0;
    QElapsedTimer whole;
    qint64 wholeNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.platform.pasteboard().copy({ { Type::png, shots[next++] } });
        whole.start();
        state.ResumeTiming();
        // The main thread's share: the image is decoded, encoded and hashed on the recorder's
        // worker, and taken on the main thread once it is ready.
        bench.store->poll();
        state.PauseTiming();
        while (bench.store->items().size() != next && !whole.hasExpired(60'000))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        wholeNs += whole.nsecsElapsed();
        state.ResumeTiming();
    }
    if (bench.store->items().size() != next)
        state.SkipWithError("a capture was not recorded");
    state.counters["sourcePngMB"] = double(shots.first().size()) / 1e6;
    state.counters["copyToEntryMs"] = double(wholeNs) / 1e6 / next;
}
BENCHMARK(BM_Capture4KScreenshot)->Unit(benchmark::kMillisecond)->Iterations(6);

// The two halves of the screenshot capture, to see where its time goes.
void BM_Decode4KScreenshot(benchmark::State& state)
{
    const QByteArray png = screenshotPng(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(QImage::fromData(png).constBits());
}
BENCHMARK(BM_Decode4KScreenshot)->Unit(benchmark::kMillisecond);

void BM_Encode4KScreenshot(benchmark::State& state)
{
    const QImage image = QImage::fromData(screenshotPng(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(PngEncoder::encode(image));
}
BENCHMARK(BM_Encode4KScreenshot)->Unit(benchmark::kMillisecond);

void BM_Capture30MBText(benchmark::State& state)
{
    Bench bench;
    int seed = 0;
    const QString base = prose(17'000'000, 0); // about 1.8 UTF-8 bytes per character: 30 MB
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray text = (QStringLiteral("%1 ").arg(++seed) + base).toUtf8();
        bench.platform.pasteboard().copy({ { Type::string, text } });
        state.ResumeTiming();
        bench.store->poll();
        state.counters["textMB"] = double(text.size()) / 1e6;
    }
}
BENCHMARK(BM_Capture30MBText)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
