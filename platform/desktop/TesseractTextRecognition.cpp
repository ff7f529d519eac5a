#include "TesseractTextRecognition.h"

#include <QCoreApplication>
#include <QThread>

#include <tesseract/capi.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// Below this a line is almost always noise: on screenshots the real lines scored 50 and more,
// the garbage read into rotated labels, photos and ragged edges 6 to 30.
constexpr float minimumLineConfidence = 30.0f;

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
        && resolve(library, "TessBaseAPIDelete", f.destroy)
        && resolve(library, "TessBaseAPIInit3", f.init)
        && resolve(library, "TessBaseAPISetVariable", f.setVariable)
        && resolve(library, "TessBaseAPISetPageSegMode", f.setPageSegMode)
        && resolve(library, "TessBaseAPISetImage", f.setImage)
        && resolve(library, "TessBaseAPIRecognize", f.recognize)
        && resolve(library, "TessBaseAPIGetIterator", f.iterator)
        && resolve(library, "TessBaseAPIClear", f.clear)
        && resolve(library, "TessResultIteratorGetUTF8Text", f.text)
        && resolve(library, "TessResultIteratorConfidence", f.confidence)
        && resolve(library, "TessResultIteratorNext", f.next)
        && resolve(library, "TessResultIteratorDelete", f.deleteIterator)
        && resolve(library, "TessDeleteText", f.deleteText);
    if (!complete) {
        // Kept loaded: other threads may already hold functions of it.
        error = QStringLiteral("Tesseract could not be loaded: %1 lacks a function").arg(QLatin1String(SORVEL_TESSERACT_LIBRARY));
        return nullptr;
    }
    loaded = true;
    return &functions;
}

struct Engine {
    const Tesseract* library { nullptr };
    TessBaseAPI* api { nullptr };

    ~Engine()
    {
        if (api)
            library->destroy(api);
    }
};

// The engine of the calling thread, loaded on first use; none when the languages could not be
// loaded (tried again on the next call, so installing the data later helps without a restart).
Engine* threadEngine(QString& error)
{
    thread_local Engine engine;
    if (engine.api)
        return &engine;
    const Tesseract* library = tesseract(error);
    if (!library)
        return nullptr;
    useCNumericLocale();
    lowerWorkerPriority();
    TessBaseAPI* api = library->create();
    // No data path: TESSDATA_PREFIX when it is set, else the distribution's tessdata folder.
    if (library->init(api, nullptr, "kor+eng") != 0) {
        library->destroy(api);
        error = QStringLiteral("Tesseract could not load the languages kor+eng");
        return nullptr;
    }
    // Tesseract's diagnostics ("Estimating resolution as …") would otherwise go to standard error.
    library->setVariable(api, "debug_file", "/dev/null");
    library->setPageSegMode(api, tesseract::PSM_AUTO);
    engine.library = library;
    engine.api = api;
    return &engine;
}

// Eight-bit grey on white: transparent parts of a screenshot become white, so dark text on a
// transparent background stays readable. Colour gave Tesseract nothing more than grey.
//
// The image is read at its own size: on screenshots with text of 12 to 20 pixels, reading them at
// 1.5 or 2 times their size found no more text (better at some sizes, worse at others) and took
// 30 to 50 % longer.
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

} // namespace

TesseractTextRecognition::TesseractTextRecognition()
{
    // Set once on the main thread while nothing else runs; the worker only checks it.
    useCNumericLocale();
}

std::variant<QStringList, QString> TesseractTextRecognition::recognize(const QImage& image)
{
    QString error;
    const Engine* engine = threadEngine(error);
    if (!engine)
        return error;
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return QStringList {};

    const QImage grey = preparedImage(image);
    if (grey.isNull())
        return QStringLiteral("the image is too large to read");
    const Tesseract& t = *engine->library;
    TessBaseAPI* api = engine->api;
    t.setImage(api, grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    if (t.recognize(api, nullptr) != 0) {
        t.clear(api);
        return QStringLiteral("Tesseract could not recognise the image");
    }

    QStringList lines;
    if (TessResultIterator* it = t.iterator(api)) {
        do {
            // No text for an empty line.
            char* text = t.text(it, tesseract::RIL_TEXTLINE);
            if (!text)
                continue;
            // Tesseract pads the gaps between columns with runs of spaces.
            const QString line = QString::fromUtf8(text).simplified();
            t.deleteText(text);
            if (line.isEmpty() || t.confidence(it, tesseract::RIL_TEXTLINE) < minimumLineConfidence)
                continue;
            lines.append(line);
        } while (t.next(it, tesseract::RIL_TEXTLINE));
        t.deleteIterator(it);
    }
    t.clear(api);
    return lines;
}

} // namespace platform
