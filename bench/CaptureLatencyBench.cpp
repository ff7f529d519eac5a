// Copy-to-history time, end to end on a private X server: this process copies a text (it is
// "another application" to the recorder) and watches the history file until the entry is
// there, every millisecond. The recorder is the capture probe (the store on the desktop
// platform), once with the immediate capture on a new clipboard owner and once on the 0.4 s
// poll alone. Goal: median under 50 ms with the immediate capture.
//
// Started outside an X session, the benchmark runs itself again inside one
// (tests/e2e/with-x-session.sh), so it never touches the desktop of the person running it.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unistd.h>
#include <vector>

namespace {

constexpr int copies = 32;

QString probePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tests/capture/sorvel_capture_probe"));
}

// Looks up one text in the history file through its own read-only connection.
class HistoryWatch {
public:
    explicit HistoryWatch(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return;
        sqlite3_prepare_v2(m_db, "SELECT 1 FROM items WHERE text = ?1", -1, &m_statement, nullptr);
    }
    ~HistoryWatch()
    {
        sqlite3_finalize(m_statement);
        sqlite3_close(m_db);
    }

    // A read that meets the recorder's write lock counts as not there yet.
    bool contains(const QByteArray& text)
    {
        if (!m_statement)
            return false;
        sqlite3_reset(m_statement);
        sqlite3_bind_text(m_statement, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return sqlite3_step(m_statement) == SQLITE_ROW;
    }

private:
    sqlite3* m_db { nullptr };
    sqlite3_stmt* m_statement { nullptr };
};

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Milliseconds from each copy to its row in the history; empty when the probe did not run.
std::vector<double> measure(bool timerOnly, QString& error)
{
    QTemporaryDir root;
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(probePath(), timerOnly ? QStringList { QStringLiteral("--timer-only") } : QStringList {});
    QByteArray output;
    QElapsedTimer started;
    started.start();
    while (!output.contains("ready\n") && probe.state() != QProcess::NotRunning && started.elapsed() < 30000) {
        probe.waitForReadyRead(100);
        output += probe.readAllStandardOutput();
    }
    if (!output.contains("ready\n")) {
        error = QStringLiteral("the capture probe did not start");
        return {};
    }

    HistoryWatch watch(root.filePath(QStringLiteral("data/Tavrilo/history.sqlite")));
    QRandomGenerator random(timerOnly ? 2 : 1);
    std::vector<double> samples;
    for (int i = 0; i < copies; ++i) {
        // A pause of random length, up to a whole poll interval, puts the copies at random
        // points of the interval (a fixed pause would keep them at one distance from the poll).
        spin(30 + int(random.bounded(400)));
        const QString text = QStringLiteral("지연 측정 %1 %2").arg(timerOnly ? "timer" : "immediate").arg(i);
        const QByteArray utf8 = text.toUtf8();

        QElapsedTimer clock;
        clock.start();
        QGuiApplication::clipboard()->setText(text);
        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        bool found = false;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (watch.contains(utf8)) {
                found = true;
                loop.quit();
            } else if (clock.elapsed() > 5000) {
                loop.quit();
            }
        });
        tick.start();
        loop.exec();
        if (!found) {
            error = QStringLiteral("copy %1 did not reach the history within 5 s").arg(i);
            break;
        }
        samples.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    probe.kill();
    probe.waitForFinished();
    return samples;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const double rank = p * double(values.size() - 1);
    const size_t low = size_t(rank);
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (rank - double(low));
}

std::map<std::string, std::vector<double>> results;

void copyToHistory(benchmark::State& state, bool timerOnly)
{
    if (!QFileInfo::exists(probePath())) {
        state.SkipWithError("the capture probe is not built (tests are off)");
        return;
    }
    std::vector<double> samples;
    QString error;
    for (auto _ : state)
        samples = measure(timerOnly, error);
    if (!error.isEmpty() || samples.empty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    state.counters["copies"] = double(samples.size());
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["p90_ms"] = percentile(samples, 0.9);
    state.counters["min_ms"] = *std::min_element(samples.begin(), samples.end());
    state.counters["max_ms"] = *std::max_element(samples.begin(), samples.end());
    results[timerOnly ? "0.4 s poll alone" : "immediate capture"] = samples;
}

BENCHMARK_CAPTURE(copyToHistory, immediate, false)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(copyToHistory, timerOnly, true)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("SORVEL_E2E_ROOT")) {
        // The script sits beside this file's folder in the source tree.
        const QByteArray script = QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(
                                      QStringLiteral("../tests/e2e/with-x-session.sh")).toLocal8Bit();
        if (qEnvironmentVariableIsEmpty("SORVEL_E2E_TIMEOUT"))
            qputenv("SORVEL_E2E_TIMEOUT", "600");
        std::vector<char*> arguments { const_cast<char*>(script.constData()) };
        for (int i = 0; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        execv(script.constData(), arguments.data());
        std::perror("CaptureLatencyBench: with-x-session.sh");
        return 1;
    }

    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (!results.empty()) {
        std::printf("\ncopy to history, end to end on Xvfb (%d copies each; goal: median under 50 ms)\n", copies);
        std::printf("%-20s %10s %10s %10s %10s\n", "capture", "median", "p90", "min", "max");
        for (const auto& [name, samples] : results)
            std::printf("%-20s %7.1f ms %7.1f ms %7.1f ms %7.1f ms\n", name.c_str(), percentile(samples, 0.5),
                        percentile(samples, 0.9), *std::min_element(samples.begin(), samples.end()),
                        *std::max_element(samples.begin(), samples.end()));
    }
    return 0;
}
