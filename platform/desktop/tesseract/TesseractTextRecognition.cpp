#include "TesseractTextRecognition.h"

#include "recognition/LineText.h"
#include "recognition/TextRegions.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <tesseract/capi.h>

#include <dlfcn.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstring>
#include <mutex>
#include <numeric>
#include <optional>
#include <vector>

namespace platform {

namespace {

using LineText::Word;

// Threads that read the pieces of one image, and never more than half of the cores: on a loaded
// 15-core machine six read a full-HD screenshot in about 0.6 s, four in 0.85 to 1.1 s. Each holds
// its own models (about 45 MB) until it has been idle for half a minute.
constexpr int mostReaders = 6;
// Tesseract reads numbers in its data files with the C library's locale functions, which want
// the C locale's numbers. The locale is the whole process's and setting it is not safe while
// other threads run, so main() sets it before the program starts its threads; this only says so
// (once) where it was not done.
void checkCNumericLocale()
{
    static std::once_flag warned;
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    if (current && std::strcmp(current, "C") == 0)
        return;
    std::call_once(warned, [current] {
        qWarning("text recognition: LC_NUMERIC is %s, not C: Tesseract may misread the numbers of its data files",
                 current ? current : "unknown");
    });
}

// Qt's low thread priority changes nothing for an ordinary Linux thread, so the recognition
// worker lowers its own nice value: reading images yields to everything interactive. Linux keeps
// nice values per thread, and the threads Tesseract starts inherit it.
void lowerWorkerPriority()
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread())
        return;
    setpriority(PRIO_PROCESS, id_t(gettid()), 10);
}

// Each piece of an image is read on a thread of its own; Tesseract's OpenMP regions would start
// four more threads for each, which spend four times the CPU for the same wall time (measured on
// a screenshot: 12 s of CPU against 3 s). The runtime is loaded before main runs (Qt's BLAKE2
// library brings it in) and has read its thread limit from the environment by then, and the
// regions name their thread count themselves; allowing this thread no active parallel level
// makes each region run on it alone.
void singleThreadedOpenMP()
{
    using SetMaxActiveLevels = void (*)(int);
    if (auto setLevels = reinterpret_cast<SetMaxActiveLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels")))
        setLevels(0);
}

// Tesseract and the libraries it brings along (curl, libarchive, GnuTLS, OpenSSL, LDAP and some
// thirty more) are loaded when the first image is read rather than when the program starts: a
// session without images to read never maps them, which keeps about 6 MB out of the resident
// memory of a program that runs all day. Its C interface is looked up by name, so nothing of it
// is linked.
struct Tesseract {
    decltype(&TessBaseAPICreate) create;
    decltype(&TessBaseAPIDelete) destroy;
    decltype(&TessBaseAPIInit3) init;
    decltype(&TessBaseAPISetVariable) setVariable;
    decltype(&TessBaseAPISetPageSegMode) setPageSegMode;
    decltype(&TessBaseAPISetImage) setImage;
    decltype(&TessBaseAPIRecognize) recognize;
    decltype(&TessBaseAPIGetIterator) iterator;
    decltype(&TessBaseAPIClear) clear;
    decltype(&TessResultIteratorGetUTF8Text) text;
    decltype(&TessResultIteratorConfidence) confidence;
    decltype(&TessResultIteratorNext) next;
    decltype(&TessResultIteratorDelete) deleteIterator;
    decltype(&TessDeleteText) deleteText;
    decltype(&TessResultIteratorGetPageIterator) pageIterator;
    decltype(&TessPageIteratorBoundingBox) boundingBox;
    decltype(&TessBaseAPIGetUTF8Text) pageText;
    decltype(&TessBaseAPIAnalyseLayout) analyseLayout;
    decltype(&TessPageIteratorNext) nextInPage;
    decltype(&TessPageIteratorDelete) deletePageIterator;
};

template <typename Function>
bool resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// The library's functions, loaded on the first call from any thread and kept for the run; none
// with the loader's reason when it cannot be loaded (tried again on the next call).
const Tesseract* tesseract(QString& error)
{
    static std::mutex mutex;
    static Tesseract functions;
    static bool loaded = false;
    const std::lock_guard lock(mutex);
    if (loaded)
        return &functions;
    void* library = dlopen(SORVEL_TESSERACT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        error = QStringLiteral("Tesseract could not be loaded: %1").arg(QString::fromLocal8Bit(reason ? reason : "?"));
        return nullptr;
    }
    Tesseract& f = functions;
    const bool complete = resolve(library, "TessBaseAPICreate", f.create)
        && resolve(library, "TessBaseAPIDelete", f.destroy) && resolve(library, "TessBaseAPIInit3", f.init)
        && resolve(library, "TessBaseAPISetVariable", f.setVariable)
        && resolve(library, "TessBaseAPISetPageSegMode", f.setPageSegMode)
        && resolve(library, "TessBaseAPISetImage", f.setImage) && resolve(library, "TessBaseAPIRecognize", f.recognize)
        && resolve(library, "TessBaseAPIGetIterator", f.iterator) && resolve(library, "TessBaseAPIClear", f.clear)
        && resolve(library, "TessResultIteratorGetUTF8Text", f.text)
        && resolve(library, "TessResultIteratorConfidence", f.confidence)
        && resolve(library, "TessResultIteratorNext", f.next)
        && resolve(library, "TessResultIteratorDelete", f.deleteIterator)
        && resolve(library, "TessDeleteText", f.deleteText)
        && resolve(library, "TessResultIteratorGetPageIterator", f.pageIterator)
        && resolve(library, "TessPageIteratorBoundingBox", f.boundingBox)
        && resolve(library, "TessBaseAPIGetUTF8Text", f.pageText)
        && resolve(library, "TessBaseAPIAnalyseLayout", f.analyseLayout)
        && resolve(library, "TessPageIteratorNext", f.nextInPage)
        && resolve(library, "TessPageIteratorDelete", f.deletePageIterator);
    if (!complete) {
        // Kept loaded: other threads may already hold functions of it.
        error = QStringLiteral("Tesseract could not be loaded: %1 lacks a function")
                    .arg(QLatin1String(SORVEL_TESSERACT_LIBRARY));
        return nullptr;
    }
    loaded = true;
    return &functions;
}

// One model per language rather than Tesseract's kor+eng: given both, Tesseract reads each word
// with the language of the word before first and keeps that reading when it looks plausible, so
// Hangul after an English word came out as Latin letters (검토 as "HE") and English after Hangul
// as digits. Each piece is read with the Korean model, and with the English one too unless the
// Korean reading is sure; each word then comes from the model that read it better.
struct Engine {
    const Tesseract* library { nullptr };
    TessBaseAPI* korean { nullptr };
    TessBaseAPI* english { nullptr };

    ~Engine()
    {
        if (korean)
            library->destroy(korean);
        if (english)
            library->destroy(english);
        // The models' memory goes back to the system with the thread, not to this thread's
        // malloc arena, where it would stay for the rest of the run.
        if (korean || english)
            malloc_trim(0);
    }
};

TessBaseAPI* loadedModel(const Tesseract& library, const char* language)
{
    TessBaseAPI* api = library.create();
    // No data path: TESSDATA_PREFIX when it is set, else the distribution's tessdata folder.
    if (library.init(api, nullptr, language) != 0) {
        library.destroy(api);
        return nullptr;
    }
    // Tesseract's diagnostics ("Estimating resolution as …") would otherwise go to standard error.
    library.setVariable(api, "debug_file", "/dev/null");
    // Pieces arrive dark on light already; trying each doubtful line inverted only costs time.
    library.setVariable(api, "tessedit_do_invert", "0");
    return api;
}

// The engine of the calling thread, loaded on first use; none when the languages could not be
// loaded (tried again on the next call, so installing the data later helps without a restart).
Engine* threadEngine(QString& error)
{
    thread_local Engine engine;
    if (engine.korean)
        return &engine;
    const Tesseract* library = tesseract(error);
    if (!library)
        return nullptr;
    checkCNumericLocale();
    lowerWorkerPriority();
    singleThreadedOpenMP();
    TessBaseAPI* korean = loadedModel(*library, "kor");
    TessBaseAPI* english = korean ? loadedModel(*library, "eng") : nullptr;
    if (!english) {
        if (korean)
            library->destroy(korean);
        error = QStringLiteral("Tesseract could not load the languages kor+eng");
        return nullptr;
    }
    engine.library = library;
    engine.korean = korean;
    engine.english = english;
    return &engine;
}

// The words of one piece, read by one model as one line; none when Tesseract failed.
std::optional<std::vector<Word>> readWords(const Tesseract& t, TessBaseAPI* api, const QImage& piece)
{
    t.setPageSegMode(api, tesseract::PSM_SINGLE_LINE);
    t.setImage(api, piece.constBits(), piece.width(), piece.height(), 1, int(piece.bytesPerLine()));
    if (t.recognize(api, nullptr) != 0) {
        t.clear(api);
        return std::nullopt;
    }
    std::vector<Word> words;
    if (TessResultIterator* it = t.iterator(api)) {
        do {
            char* text = t.text(it, tesseract::RIL_WORD);
            if (!text)
                continue;
            const QString word = QString::fromUtf8(text).simplified();
            t.deleteText(text);
            int left = 0, top = 0, right = 0, bottom = 0;
            t.boundingBox(t.pageIterator(it), tesseract::RIL_WORD, &left, &top, &right, &bottom);
            if (!word.isEmpty())
                words.push_back({ word, t.confidence(it, tesseract::RIL_WORD), left, right, true });
        } while (t.next(it, tesseract::RIL_WORD));
        t.deleteIterator(it);
    }
    // Tesseract's words of Hangul are often single syllables; its text of the piece has the
    // spaces where they belong, and the words in the same order.
    if (char* text = t.pageText(api)) {
        const QString all = QString::fromUtf8(text);
        t.deleteText(text);
        qsizetype at = 0;
        for (Word& word : words) {
            const qsizetype found = all.indexOf(word.text, at);
            if (found < 0)
                continue;
            at = found + word.text.size();
            word.spaceAfter = at >= all.size() || all[at].isSpace();
        }
    }
    t.clear(api);
    return words;
}

// The text of one prepared piece, or the empty string when it reads as noise; none when
// Tesseract failed.
std::optional<QString> readPiece(const Engine& engine, const QImage& piece)
{
    const Tesseract& t = *engine.library;
    // The English model is the cheaper one (a hundred classes against the Korean model's eleven
    // thousand): a line it reads surely and in plain Latin letters, digits and signs is not read
    // again with the Korean model, which reads Hangul into low confidences there.
    const std::optional<std::vector<Word>> english = readWords(t, engine.english, piece);
    if (!english)
        return std::nullopt;
    if (LineText::isSureLatin(*english))
        return LineText::text(*english);
    const std::optional<std::vector<Word>> korean = readWords(t, engine.korean, piece);
    if (!korean)
        return std::nullopt;
    return LineText::text(LineText::chosen(*korean, *english));
}

// The lines of a block that could not be cut into lines before: Tesseract's layout analysis
// finds them, and each is read as a piece of its own. The text of the lines that read, one per
// line; none when Tesseract failed.
std::optional<QString> readBlock(const Engine& engine, const QImage& block)
{
    const Tesseract& t = *engine.library;
    t.setPageSegMode(engine.korean, tesseract::PSM_SINGLE_BLOCK);
    t.setImage(engine.korean, block.constBits(), block.width(), block.height(), 1, int(block.bytesPerLine()));
    std::vector<QRect> lines;
    if (TessPageIterator* it = t.analyseLayout(engine.korean)) {
        do {
            int left = 0, top = 0, right = 0, bottom = 0;
            if (t.boundingBox(it, tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                lines.push_back(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
        } while (t.nextInPage(it, tesseract::RIL_TEXTLINE));
        t.deletePageIterator(it);
    }
    t.clear(engine.korean);
    QStringList read;
    for (const QRect& line : lines) {
        const QImage piece = TextRegions::lineOfBlock(block, line);
        if (piece.isNull())
            continue;
        const std::optional<QString> text = readPiece(engine, piece);
        if (!text)
            return std::nullopt;
        if (!text->isEmpty())
            read.append(*text);
    }
    return read.join(QLatin1Char('\n'));
}

// The threads that read: half of the cores at most, one at least.
int readers()
{
    return std::max(1, std::min(mostReaders, QThread::idealThreadCount() / 2));
}

// The threads that read the pieces of an image, each with its own engine, at low priority, ended
// with their engines after half a minute without work, so that the memory of the models (about
// 45 MB a thread) is given back soon after the last image. The caller only waits for them.
// Never destroyed: a static pool would wait at exit.
QThreadPool& readingThreads()
{
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setObjectName(QStringLiteral("com.tavrilo.app.text.pieces"));
        p->setMaxThreadCount(readers());
        p->setExpiryTimeout(30'000);
        p->setThreadPriority(QThread::LowPriority);
        return p;
    }();
    return *pool;
}

} // namespace

std::variant<QStringList, QString> TesseractTextRecognition::recognize(const QImage& image)
{
    QString error;
    if (!tesseract(error))
        return error;
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return QStringList {};

    const QImage grey = TextRegions::searched(image);
    if (grey.isNull())
        return QStringLiteral("the image is too large to read");
    const std::vector<TextRegions::Region> regions = TextRegions::find(grey);
    if (regions.empty())
        return QStringList {};

    // Largest pieces first, so that no thread is left with a long one at the end.
    std::vector<size_t> order(regions.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return qint64(regions[a].box.width()) * regions[a].box.height()
            > qint64(regions[b].box.width()) * regions[b].box.height();
    });
    std::vector<std::optional<QString>> results(regions.size());
    std::atomic<size_t> next { 0 };
    std::atomic<int> engines { 0 };
    std::mutex errorMutex;
    const int reading = std::min(readers(), int(regions.size()));
    QSemaphore finished;
    for (int r = 0; r < reading; ++r) {
        readingThreads().start([&] {
            QString failure;
            // A thread whose engine does not load leaves its share to the others.
            if (const Engine* engine = threadEngine(failure)) {
                ++engines;
                for (size_t i; (i = next.fetch_add(1)) < order.size();) {
                    const TextRegions::Region& region = regions[order[i]];
                    const QImage piece = TextRegions::prepared(grey, region, TextRegions::readLineHeight);
                    results[order[i]] = region.block ? readBlock(*engine, piece) : readPiece(*engine, piece);
                }
            } else {
                const std::lock_guard lock(errorMutex);
                error = failure;
            }
            finished.release();
        });
    }
    finished.acquire(reading);
    if (engines.load() == 0)
        return error;

    QStringList lines;
    for (const std::optional<QString>& result : results) {
        if (!result)
            return QStringLiteral("Tesseract could not recognise the image");
        if (!result->isEmpty())
            lines.append(result->split(QLatin1Char('\n')));
    }
    return lines;
}

} // namespace platform
