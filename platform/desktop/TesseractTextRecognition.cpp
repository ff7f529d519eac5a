#include "TesseractTextRecognition.h"

#include "TextRegions.h"

#include <QCoreApplication>
#include <QRegularExpression>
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
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numeric>
#include <optional>
#include <vector>

namespace platform {

namespace {

// A piece whose words average below this is noise: real lines of the benchmark's corpus scored
// 50 and more, the garbage read into shapes, photos and ragged edges 6 to 30 (a floor of 50
// read the corpus the same).
constexpr float minimumLineConfidence = 30.0f;
// Lines of one or two characters need more: shapes read as "fi", "z=" or a syllable scored 38
// to 67, the shortest real labels 75 and more.
constexpr float minimumShortLineConfidence = 70.0f;
// The height of a text line, ascenders to descenders, that pieces are scaled to: of 24, 32, 40
// and 48 pixels, 32 read the most words, with the least noise, and is quick.
constexpr int targetLineHeight = 32;
// Images of more pixels are halved before reading.
constexpr qint64 largestArea = 16 * 1024 * 1024;
// Threads that read the pieces of one image, and never more than half of the cores: on a loaded
// 15-core machine six read a full-HD screenshot in about 0.6 s, four in 0.85 to 1.1 s. Each holds
// its own models (about 45 MB) until it has been idle for half a minute.
constexpr int mostReaders = 6;
// A Korean reading whose every word has Hangul and at least this confidence is taken as it is,
// without the English reading's words.
constexpr float sureConfidence = 85.0f;
// An English reading whose every word is plain Latin at this confidence is kept as it is.
constexpr float sureLatinConfidence = 90.0f;
// How much the Korean reading of a stretch of the line may trail the English one and still be
// kept when it has Hangul in it.
constexpr float hangulAdvantage = 10.0f;

// Tesseract reads numbers in its data files with the C library's locale functions.
void useCNumericLocale()
{
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    if (!current || std::strcmp(current, "C") != 0)
        std::setlocale(LC_NUMERIC, "C");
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
        error = QStringLiteral("Tesseract could not be loaded: %1 lacks a function").arg(QLatin1String(SORVEL_TESSERACT_LIBRARY));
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
    useCNumericLocale();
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

// Eight-bit grey on white: transparent parts of a screenshot become white, so dark text on a
// transparent background stays readable. Colour gave Tesseract nothing more than grey.
//
// Converted here pixel by pixel rather than with QPainter or convertToFormat(): those hand large
// images to Qt's shared image-conversion threads, which would then be started from this worker
// and inherit its lowered priority for the whole program.
QImage preparedImage(const QImage& image)
{
    QImage grey(image.size(), QImage::Format_Grayscale8);
    if (grey.isNull())
        return grey;
    const bool direct = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = direct ? in[x] : image.pixel(x, y);
            const int alpha = qAlpha(pixel);
            out[x] = uchar((qGray(pixel) * alpha + 255 * (255 - alpha) + 127) / 255);
        }
    }
    return grey;
}

struct Word {
    QString text;
    float confidence;
    int left, right;
    bool spaceAfter;
};

bool hasHangul(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; });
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

float meanConfidence(const std::vector<Word>& words, size_t from, size_t to)
{
    float sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += words[i].confidence;
    return to > from ? sum / float(to - from) : 0.0f;
}

// Words of both readings that overlap form one stretch of the line; the stretch is taken from
// the reading with the higher confidence, Hangul counting for a little more (the English model
// reads Hangul as confident Latin letters less often than the other way round).
std::vector<Word> merged(const std::vector<Word>& korean, const std::vector<Word>& english)
{
    std::vector<Word> line;
    size_t k = 0, e = 0;
    bool lastFromKorean = true;
    while (k < korean.size() || e < english.size()) {
        // One stretch: grow it while a word of either reading starts inside it.
        const size_t k0 = k, e0 = e;
        int right = -1;
        if (k < korean.size() && (e >= english.size() || korean[k].left <= english[e].left))
            right = korean[k++].right;
        else
            right = english[e++].right;
        for (bool grown = true; grown;) {
            grown = false;
            if (k < korean.size() && korean[k].left <= right) {
                right = std::max(right, korean[k++].right);
                grown = true;
            }
            if (e < english.size() && english[e].left <= right) {
                right = std::max(right, english[e++].right);
                grown = true;
            }
        }
        float koreanScore = k > k0 ? meanConfidence(korean, k0, k) : -1.0f;
        const float englishScore = e > e0 ? meanConfidence(english, e0, e) : -1.0f;
        bool hangul = false;
        for (size_t i = k0; i < k; ++i)
            hangul = hangul || hasHangul(korean[i].text);
        if (hangul && koreanScore >= 0)
            koreanScore += hangulAdvantage;
        const bool fromKorean = koreanScore >= englishScore;
        const std::vector<Word>& from = fromKorean ? korean : english;
        const size_t first = fromKorean ? k0 : e0, last = fromKorean ? k : e;
        if (first == last)
            continue;
        // Where the two readings meet, the words were apart in both.
        if (!line.empty() && fromKorean != lastFromKorean)
            line.back().spaceAfter = true;
        line.insert(line.end(), from.begin() + qsizetype(first), from.begin() + qsizetype(last));
        lastFromKorean = fromKorean;
    }
    return line;
}

// A word that is a lone mark: what Tesseract makes of separators, cursors, icon edges and
// frames (| ㅣ ： “ …). Signs that mean something on their own stay.
bool isSpeck(const QString& word)
{
    if (word.size() != 1)
        return false;
    const QChar c = word.front();
    const bool jamo = c.unicode() >= 0x3131 && c.unicode() <= 0x318E;
    return jamo || (!c.isLetterOrNumber() && !QStringLiteral("&+=%#@$€₩~*").contains(c));
}

bool isExtension(const QString& word)
{
    static const QRegularExpression extension(QStringLiteral("^\\.[A-Za-z][A-Za-z0-9]{0,4}$"));
    return extension.match(word).hasMatch();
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
    std::vector<Word> words = *english;
    const bool latin = !english->empty() && std::all_of(english->begin(), english->end(), [](const Word& w) {
        return w.confidence >= sureLatinConfidence
            && std::all_of(w.text.begin(), w.text.end(), [](QChar c) { return c.unicode() < 0x80; });
    });
    if (!latin) {
        const std::optional<std::vector<Word>> korean = readWords(t, engine.korean, piece);
        if (!korean)
            return std::nullopt;
        const bool sure = !korean->empty() && std::all_of(korean->begin(), korean->end(), [](const Word& w) {
            return w.confidence >= sureConfidence && hasHangul(w.text);
        });
        words = sure ? *korean : merged(*korean, *english);
    }
    QString line;
    float sum = 0;
    int count = 0;
    bool space = false;
    for (const Word& word : words) {
        if (isSpeck(word.text))
            continue;
        // A file's extension belongs to its name: monospaced Hangul leaves a gap before the dot
        // that Tesseract takes for a space (보고서 .txt).
        const bool afterHangul = !line.isEmpty() && line.back().unicode() >= 0xAC00 && line.back().unicode() <= 0xD7A3;
        if (space && !line.isEmpty() && !(afterHangul && isExtension(word.text)))
            line.append(QLatin1Char(' '));
        line.append(word.text);
        space = word.spaceAfter;
        sum += word.confidence;
        ++count;
    }
    // A line without a letter or digit is an icon or a rule read as signs (a circled plus as
    // "@"); a line of one or two characters, a small shape, unless Tesseract is quite sure.
    const bool hasWord = std::any_of(line.begin(), line.end(), [](QChar c) { return c.isLetterOrNumber(); });
    const float confidence = count ? sum / float(count) : 0.0f;
    if (!hasWord || confidence < minimumLineConfidence || (line.size() <= 2 && confidence < minimumShortLineConfidence))
        return QString();
    return line;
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
    const uchar paper = block.constScanLine(0)[0];
    for (const QRect& line : lines) {
        const QRect box = line.adjusted(-4, -4, 4, 4).intersected(block.rect());
        if (box.height() < 8 || box.width() < 8)
            continue;
        QImage piece(box.width() + 20, box.height() + 20, QImage::Format_Grayscale8);
        piece.fill(paper);
        for (int y = 0; y < box.height(); ++y)
            std::copy_n(block.constScanLine(box.top() + y) + box.left(), box.width(), piece.scanLine(y + 10) + 10);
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

TesseractTextRecognition::TesseractTextRecognition()
{
    // Set once on the main thread while nothing else runs; the worker only checks it.
    useCNumericLocale();
    // Where the OpenMP library is not loaded yet, Tesseract loads it and it reads this limit.
    setenv("OMP_THREAD_LIMIT", "1", 0);
}

std::variant<QStringList, QString> TesseractTextRecognition::recognize(const QImage& image)
{
    QString error;
    if (!tesseract(error))
        return error;
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return QStringList {};

    QImage grey = preparedImage(image);
    if (grey.isNull())
        return QStringLiteral("the image is too large to read");
    // Larger than a 5K screen: a photograph, whose text is large; read at half the size, so that
    // finding the text costs a fraction of the memory.
    if (qint64(grey.width()) * grey.height() > largestArea)
        grey = TextRegions::scaled(grey, grey.width() / 2, grey.height() / 2);
    const std::vector<TextRegions::Region> regions = TextRegions::find(grey);
    if (regions.empty())
        return QStringList {};

    // Largest pieces first, so that no thread is left with a long one at the end.
    std::vector<size_t> order(regions.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return qint64(regions[a].box.width()) * regions[a].box.height() > qint64(regions[b].box.width()) * regions[b].box.height();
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
                    const QImage piece = TextRegions::prepared(grey, region, targetLineHeight);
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
