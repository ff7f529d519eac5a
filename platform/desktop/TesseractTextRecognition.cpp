#include "TesseractTextRecognition.h"

#include <QCoreApplication>
#include <QThread>

#include <tesseract/baseapi.h>

#include <sys/resource.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <memory>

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

struct Engine {
    std::unique_ptr<tesseract::TessBaseAPI> api;
};

// The engine of the calling thread, loaded on first use; none when the languages could not be
// loaded (tried again on the next call, so installing the data later helps without a restart).
tesseract::TessBaseAPI* threadEngine()
{
    thread_local Engine engine;
    if (engine.api)
        return engine.api.get();
    useCNumericLocale();
    lowerWorkerPriority();
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // No data path: TESSDATA_PREFIX when it is set, else the distribution's tessdata folder.
    if (api->Init(nullptr, "kor+eng", tesseract::OEM_DEFAULT) != 0)
        return nullptr;
    // Tesseract's diagnostics ("Estimating resolution as …") would otherwise go to standard error.
    api->SetVariable("debug_file", "/dev/null");
    api->SetPageSegMode(tesseract::PSM_AUTO);
    engine.api = std::move(api);
    return engine.api.get();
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
    tesseract::TessBaseAPI* api = threadEngine();
    if (!api)
        return QStringLiteral("Tesseract could not load the languages kor+eng");
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return QStringList {};

    const QImage grey = preparedImage(image);
    if (grey.isNull())
        return QStringLiteral("the image is too large to read");
    api->SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    if (api->Recognize(nullptr) != 0) {
        api->Clear();
        return QStringLiteral("Tesseract could not recognise the image");
    }

    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (it) {
        do {
            if (it->Empty(tesseract::RIL_TEXTLINE))
                continue;
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text)
                continue;
            // Tesseract pads the gaps between columns with runs of spaces.
            const QString line = QString::fromUtf8(text.get()).simplified();
            if (line.isEmpty() || it->Confidence(tesseract::RIL_TEXTLINE) < minimumLineConfidence)
                continue;
            lines.append(line);
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api->Clear();
    return lines;
}

} // namespace platform
