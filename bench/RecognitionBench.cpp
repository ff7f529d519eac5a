// Text recognition with the real engine on a corpus of drawn images whose text is known and on
// screenshots of real programs (made by bench/real-screens.sh), beside Tesseract with its
// defaults on the same images; the resident memory before the first image and a minute after the
// last; and the store's pasteboard poll while the recognition worker is busy, which must cost the
// same as when the worker is idle.
//
// Options of its own: --groups=clean,receipt (the groups whose name starts so), --no-baseline,
// --details (a line per image), --save-images=DIR (the corpus as PNG files, to look at),
// --real=DIR (the screenshots of real programs: <group>--<name>.png beside the lines it shows in
// <group>--<name>.txt), --no-memory (no minute's wait for the memory figure).

#include "RecognitionCorpus.h"

#include "platform/desktop/tesseract/TesseractTextRecognition.h"
#include "platform/memory/MemoryPlatform.h"
#include "store/ClipboardStore.h"
#include "store/TextRecognizer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <tesseract/capi.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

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

struct Fixture {
    Fixture()
        : platform(dir.path(), engine)
        , screenshot(dir.filePath(QStringLiteral("screenshot.png")))
    {
        corpus::screenshot().image.save(screenshot, "PNG");
    }
    QTemporaryDir dir;
    CountingTesseract engine;
    // The memory platform with the real recognition engine.
    platform::MemoryPlatform platform;
    QString screenshot;
};

Fixture& fixture()
{
    static Fixture* instance = new Fixture;
    return *instance;
}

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
        while (reading && submitted - f.engine.finished.load() < 2) {
            TextRecognizer::read(f.platform, f.screenshot, &context, [](std::optional<QString>) { });
            ++submitted;
        }
    };
    if (!reading)
        TextRecognizer::waitForIdle(); // what an earlier run left queued
    keepBusy();
    while (reading && !f.engine.busy())
        QThread::msleep(1);

    static qint64 copies = 0; // every copy is new text, in both variants
    qint64 counter = 0, busySamples = 0, slowest = 0;
    for (auto _ : state) {
        ++counter;
        if (copying)
            f.platform.pasteboard().copyText(QStringLiteral("복사한 글 %1").arg(++copies));
        QElapsedTimer timer;
        timer.start();
        store.poll();
        slowest = std::max(slowest, timer.nsecsElapsed());
        state.PauseTiming();
        busySamples += f.engine.busy() ? 1 : 0;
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


// ---- The recognition table ----

struct Options {
    QStringList groups; // prefixes; empty: every group
    bool baseline { true };
    bool details { false };
    bool tableOnly { false };
    QString saveImages;
    QString real;
    bool memory { true };
};

// The screenshots of real programs, and the variants a user makes of them: turned a little (a
// screenshot of a screenshot), photographed from the screen, and all of them on one full-HD
// desktop.
std::vector<corpus::Sample> realScreens(const QString& folder)
{
    std::vector<corpus::Sample> samples;
    const QDir dir(folder);
    for (const QString& file : dir.entryList({ QStringLiteral("*.png") }, QDir::Files, QDir::Name)) {
        const QString base = file.chopped(4);
        QFile truth(dir.filePath(base + QStringLiteral(".txt")));
        const QImage image = QImageReader(dir.filePath(file)).read();
        if (image.isNull() || !truth.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(truth.readAll()).split('\n', Qt::SkipEmptyParts);
        const QString group = base.section(QStringLiteral("--"), 0, 0);
        samples.push_back({ group, base, QString(), 0, image, lines });
    }
    const size_t screens = samples.size();
    samples.reserve(3 * screens + 1); // the variants are made from samples held by reference
    BenchRandom random { 31 };
    for (size_t i = 0; i < screens; ++i) {
        const corpus::Sample& screen = samples[i];
        if (screen.group != QLatin1String("terminal") && !screen.group.startsWith(QLatin1String("editor"))
            && screen.group != QLatin1String("office"))
            continue;
        QImage turned(screen.image.size() + QSize(80, 80), QImage::Format_RGB32);
        turned.fill(screen.image.pixel(0, screen.image.height() - 1));
        QPainter painter(&turned);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(turned.width() / 2.0, turned.height() / 2.0);
        painter.rotate(3.0);
        painter.drawImage(-screen.image.width() / 2, -screen.image.height() / 2, screen.image);
        painter.end();
        samples.push_back({ QStringLiteral("turned 3°"), screen.name + QStringLiteral(" turned"), QString(), 0,
                            corpus::roundTrip(turned), screen.truth });
        const QImage larger = screen.image.scaled(screen.image.size() * 3 / 2, Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation);
        samples.push_back({ QStringLiteral("photographed"), screen.name + QStringLiteral(" photographed"), QString(), 0,
                            corpus::photographed(larger, 2.0, random), screen.truth });
    }
    // A full-HD desktop with the windows side by side, as far as they fit.
    QImage desktop(1920, 1080, QImage::Format_RGB32);
    desktop.fill(QColor(58, 74, 92));
    QStringList truth;
    {
        QPainter painter(&desktop);
        int x = 0, y = 0, rowHeight = 0;
        for (size_t i = 0; i < screens; ++i) {
            const QImage& image = samples[i].image;
            if (x + image.width() > desktop.width() && y + rowHeight + image.height() <= desktop.height()) {
                x = 0;
                y += rowHeight;
                rowHeight = 0;
            }
            if (x + image.width() > desktop.width() || y + image.height() > desktop.height())
                continue;
            painter.drawImage(x, y, image);
            truth += samples[i].truth;
            x += image.width();
            rowHeight = std::max(rowHeight, image.height());
        }
    }
    if (!truth.isEmpty())
        samples.push_back({ QStringLiteral("full screen 1920×1080"), QStringLiteral("desktop"), QString(), 0,
                            corpus::roundTrip(desktop), truth });
    return samples;
}

// The resident memory of the process, in MB.
double residentMB()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The words of a text as they are compared: NFC, split at white space, punctuation around a word
// taken off (inside it stays: 12,500 and 2024-0117 are one word each), case folded as the search
// folds it.
QStringList wordsOf(const QString& text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList words;
    for (const QString& raw : text.normalized(QString::NormalizationForm_C).split(space, Qt::SkipEmptyParts)) {
        qsizetype begin = 0, end = raw.size();
        while (begin < end && !raw[begin].isLetterOrNumber())
            ++begin;
        while (end > begin && !raw[end - 1].isLetterOrNumber())
            --end;
        if (end > begin)
            words.append(raw.mid(begin, end - begin).toCaseFolded());
    }
    return words;
}

bool isKorean(const QString& word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) {
        return (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3) || (c.unicode() >= 0x1100 && c.unicode() <= 0x11FF)
            || (c.unicode() >= 0x3130 && c.unicode() <= 0x318F);
    });
}

struct Score {
    int images { 0 };
    int words { 0 }, found { 0 };
    int koreanWords { 0 }, koreanFound { 0 };
    int otherWords { 0 }, otherFound { 0 };
    int recognised { 0 }, junk { 0 };
    double wallMs { 0 }, cpuMs { 0 };

    void add(const Score& other)
    {
        images += other.images;
        words += other.words;
        found += other.found;
        koreanWords += other.koreanWords;
        koreanFound += other.koreanFound;
        otherWords += other.otherWords;
        otherFound += other.otherFound;
        recognised += other.recognised;
        junk += other.junk;
        wallMs += other.wallMs;
        cpuMs += other.cpuMs;
    }
    static double share(int part, int whole) { return whole ? double(part) / whole : 0.0; }
    double recall() const { return share(found, words); }
    double junkShare() const { return share(junk, recognised); }
};

// Recall counts each true word once per occurrence; junk is a recognised word that is in no true
// line of the image.
Score scored(const corpus::Sample& sample, const QString& recognised, QStringList* missed = nullptr)
{
    Score score;
    score.images = 1;
    QHash<QString, int> bag;
    const QStringList got = wordsOf(recognised);
    for (const QString& word : got)
        ++bag[word];
    QSet<QString> truthSet;
    for (const QString& line : sample.truth) {
        for (const QString& word : wordsOf(line)) {
            truthSet.insert(word);
            const bool korean = isKorean(word);
            ++score.words;
            ++(korean ? score.koreanWords : score.otherWords);
            auto it = bag.find(word);
            if (it != bag.end() && *it > 0) {
                --*it;
                ++score.found;
                ++(korean ? score.koreanFound : score.otherFound);
            } else if (missed) {
                missed->append(word);
            }
        }
    }
    score.recognised = int(got.size());
    for (const QString& word : got)
        if (!truthSet.contains(word))
            ++score.junk;
    return score;
}

// Tesseract as its command reads an image with no options but the languages: automatic page
// segmentation, every line it finds, the image as it is.
class DefaultTesseract {
public:
    DefaultTesseract()
    {
        m_api = TessBaseAPICreate();
        if (TessBaseAPIInit3(m_api, nullptr, "kor+eng") != 0)
            qFatal("Tesseract could not load kor+eng");
        TessBaseAPISetVariable(m_api, "debug_file", "/dev/null");
        TessBaseAPISetPageSegMode(m_api, tesseract::PSM_AUTO);
    }
    ~DefaultTesseract() { TessBaseAPIDelete(m_api); }

    QString read(const QImage& image)
    {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        TessBaseAPISetImage(m_api, rgb.constBits(), rgb.width(), rgb.height(), 3, int(rgb.bytesPerLine()));
        char* text = TessBaseAPIGetUTF8Text(m_api);
        const QString result = QString::fromUtf8(text ? text : "");
        TessDeleteText(text);
        TessBaseAPIClear(m_api);
        return result;
    }

private:
    TessBaseAPI* m_api { nullptr };
};

double cpuMsNow()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

template <typename Read>
Score timed(const corpus::Sample& sample, Read read, QStringList* missed, QString* text)
{
    QElapsedTimer wall;
    const double cpu = cpuMsNow();
    wall.start();
    const QString recognised = read(sample.image);
    Score score = scored(sample, recognised, missed);
    score.wallMs = double(wall.nsecsElapsed()) / 1e6;
    score.cpuMs = cpuMsNow() - cpu;
    if (text)
        *text = recognised;
    return score;
}

QString padded(const QString& text, int width)
{
    return text.leftJustified(width);
}

void printRow(const QString& name, const Score& ours, const Score* base)
{
    const auto pair = [&](double a, double b, bool has) {
        return has ? QStringLiteral("%1 / %2").arg(a, 0, 'f', 3).arg(b, 0, 'f', 3) : QStringLiteral("%1").arg(a, 0, 'f', 3);
    };
    const auto pairMs = [&](double a, double b, bool has) {
        return has ? QStringLiteral("%1 / %2").arg(a, 0, 'f', 0).arg(b, 0, 'f', 0) : QStringLiteral("%1").arg(a, 0, 'f', 0);
    };
    const bool has = base != nullptr;
    const Score& b = has ? *base : ours;
    const double n = std::max(1, ours.images);
    const QString read = has ? QStringLiteral("%1 / %2").arg(ours.recognised).arg(b.recognised) : QString::number(ours.recognised);
    const QString line = padded(name, 26) + padded(QString::number(ours.images), 5) + padded(QString::number(ours.words), 6)
        + padded(read, 14) + padded(pair(ours.recall(), b.recall(), has), 16)
        + padded(pair(Score::share(ours.koreanFound, ours.koreanWords), Score::share(b.koreanFound, b.koreanWords), has), 16)
        + padded(pair(Score::share(ours.otherFound, ours.otherWords), Score::share(b.otherFound, b.otherWords), has), 16)
        + padded(pair(ours.junkShare(), b.junkShare(), has), 16) + padded(pairMs(ours.wallMs / n, b.wallMs / n, has), 14)
        + pairMs(ours.cpuMs / n, b.cpuMs / n, has);
    std::printf("%s\n", line.toUtf8().constData());
}

void printHeader(const QString& title, bool baseline)
{
    std::printf("\n%s%s\n", title.toUtf8().constData(), baseline ? " (sorvel / tesseract defaults)" : " (sorvel)");
    const QString line = padded(QStringLiteral("group"), 26) + padded(QStringLiteral("img"), 5) + padded(QStringLiteral("words"), 6)
        + padded(QStringLiteral("read"), 14) + padded(QStringLiteral("recall"), 16) + padded(QStringLiteral("Korean"), 16) + padded(QStringLiteral("Latin, digits"), 16)
        + padded(QStringLiteral("junk"), 16) + padded(QStringLiteral("ms wall"), 14) + QStringLiteral("ms cpu");
    std::printf("%s\n", line.toUtf8().constData());
}

struct Rows {
    QStringList order;
    std::map<QString, Score> ours, base;
    void add(const QString& row, const Score& o, const Score& b)
    {
        if (!order.contains(row))
            order.append(row);
        ours[row].add(o);
        base[row].add(b);
    }
    // Rows as the samples first named them, or by name.
    enum class RowOrder { asMet, sorted };
    void print(const QString& title, bool baseline, RowOrder rowOrder)
    {
        printHeader(title, baseline);
        QStringList rows = order;
        if (rowOrder == RowOrder::sorted)
            rows.sort();
        // The whole corpus last.
        if (rows.removeAll(QStringLiteral("all")))
            rows.append(QStringLiteral("all"));
        for (const QString& row : rows)
            printRow(row, ours[row], baseline ? &base[row] : nullptr);
    }
};

// Reads the samples with both engines and prints their tables; the detail table of clean lines
// when there are any.
void readAndPrint(const QString& title, const std::vector<corpus::Sample>& samples, const Options& options)
{
    Rows main, detail;
    std::thread reader([&] {
        setpriority(PRIO_PROCESS, id_t(gettid()), 10);
        platform::TesseractTextRecognition sorvel;
        std::unique_ptr<DefaultTesseract> tesseract;
        if (options.baseline)
            tesseract = std::make_unique<DefaultTesseract>();
        const auto readOurs = [&](const QImage& image) {
            auto result = sorvel.recognize(image);
            if (const QString* error = std::get_if<QString>(&result))
                qFatal("recognition failed: %s", qPrintable(*error));
            return std::get<QStringList>(result).join('\n');
        };
        const auto readBase = [&](const QImage& image) { return tesseract ? tesseract->read(image) : QString(); };
        // Enough lines for every reading thread to load its models before anything is timed.
        QStringList lines;
        for (int i = 0; i < 16; ++i)
            lines.append(corpus::englishLines().at(i % 10));
        const QImage warmUp = corpus::lineImage(lines, corpus::fonts().front(), 16, Qt::black, Qt::white);
        readOurs(warmUp);
        readBase(warmUp);
        for (const corpus::Sample& sample : samples) {
            QStringList missed;
            QString text, baseText;
            const Score ours = timed(sample, readOurs, &missed, &text);
            const Score base = options.baseline ? timed(sample, readBase, nullptr, &baseText) : Score {};
            main.add(sample.group, ours, base);
            main.add(QStringLiteral("all"), ours, base);
            if (sample.group.startsWith(QLatin1String("clean"))) {
                detail.add(QStringLiteral("%1 px").arg(sample.pixelSize, 2), ours, base);
                if (sample.pixelSize >= 14)
                    detail.add(QStringLiteral("14–80 px %1").arg(sample.font), ours, base);
            }
            if (options.details) {
                std::printf("%-40s recall %.2f/%.2f junk %.2f/%.2f %5.0f/%5.0f ms  missed: %s\n", qPrintable(sample.name),
                            ours.recall(), base.recall(), ours.junkShare(), base.junkShare(), ours.wallMs, base.wallMs,
                            qPrintable(missed.join(' ')));
                if (ours.junk > 0)
                    std::printf("    read: %s\n", qPrintable(QString(text).replace('\n', QStringLiteral(" | "))));
                std::fflush(stdout);
            }
        }
    });
    reader.join();
    // What the baseline's engine held goes back too, so that the memory figure is the program's.
    malloc_trim(0);
    main.print(title, options.baseline, Rows::RowOrder::asMet);
    if (!detail.order.isEmpty())
        detail.print(QStringLiteral("Clean lines by size and font"), options.baseline, Rows::RowOrder::sorted);
    std::printf("\n");
    std::fflush(stdout);
}

void recognitionTable(const Options& options)
{
    const auto wanted = [&](const corpus::Sample& sample) {
        return options.groups.isEmpty()
            || std::any_of(options.groups.begin(), options.groups.end(),
                           [&](const QString& g) { return sample.group.startsWith(g); });
    };
    std::vector<corpus::Sample> drawn, real;
    for (corpus::Sample& sample : corpus::build())
        if (wanted(sample))
            drawn.push_back(std::move(sample));
    if (!options.real.isEmpty())
        for (corpus::Sample& sample : realScreens(options.real))
            if (wanted(sample))
                real.push_back(std::move(sample));
    for (const QString& family : corpus::fonts())
        if (!QFontDatabase::families().contains(family))
            std::printf("warning: the font %s is missing; Qt draws another in its place\n", qPrintable(family));
    if (!options.saveImages.isEmpty()) {
        QDir().mkpath(options.saveImages);
        for (const auto* set : { &drawn, &real })
            for (const corpus::Sample& sample : *set)
                sample.image.save(options.saveImages + '/' + QString(sample.name).replace(' ', '_')
                                  + QStringLiteral(".png"));
    }

    // Both read on one thread of low priority, as the program's worker does, after loading.
    const double before = residentMB();
    std::printf("recognition: %d drawn images, %d screenshots of real programs, %d threads available\n",
                int(drawn.size()), int(real.size()), QThread::idealThreadCount());
    if (!options.real.isEmpty() && real.empty())
        std::printf("warning: no screenshots of real programs in %s\n", qPrintable(options.real));
    std::fflush(stdout);
    if (!drawn.empty())
        readAndPrint(QStringLiteral("Recognition by group, drawn corpus"), drawn, options);
    if (!real.empty())
        readAndPrint(QStringLiteral("Recognition by group, screenshots of real programs"), real, options);
    if (options.memory) {
        const double after = residentMB();
        // The reading threads end with their engines after half a minute without work.
        QThread::sleep(60);
        std::printf(
            "memory: resident %.0f MB before the first image, %.0f MB after the last, %.0f MB a minute later\n\n",
            before, after, residentMB());
        std::fflush(stdout);
    }
}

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
    // As the program's main() does: Tesseract reads its data files in the C locale's numbers.
    std::setlocale(LC_NUMERIC, "C");
    Options options;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--groups=")))
            options.groups = arg.mid(9).split(',', Qt::SkipEmptyParts);
        else if (arg == QLatin1String("--no-baseline"))
            options.baseline = false;
        else if (arg == QLatin1String("--details"))
            options.details = true;
        else if (arg == QLatin1String("--table-only"))
            options.tableOnly = true;
        else if (arg.startsWith(QLatin1String("--save-images=")))
            options.saveImages = arg.mid(14);
        else if (arg.startsWith(QLatin1String("--real=")))
            options.real = arg.mid(7);
        else if (arg == QLatin1String("--no-memory"))
            options.memory = false;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    recognitionTable(options);
    if (options.tableOnly)
        return 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TextRecognizer::waitForIdle();
    return 0;
}
