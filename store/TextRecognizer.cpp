#include "store/TextRecognizer.h"

#include "platform/Platform.h"
#include "platform/SafeFiles.h"
#include "store/DataFiles.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <limits>

namespace TextRecognizer {

namespace {

// Never destroyed: a static pool would wait at exit for every queued image.
//
// The one thread ends after a minute without images, and the engine's per-thread state ends
// with it: Tesseract's loaded languages hold about 40 MB, which an always-running program should
// not keep for the rare copied image, while loading them again costs about 0.2 s against seconds
// of reading. A burst of images (the pending ones at start) is read by one thread, loaded once.
constexpr int workerIdleMs = 60'000;

QThreadPool& queue()
{
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setObjectName(QStringLiteral("com.tavrilo.app.text"));
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(workerIdleMs);
        p->setThreadPriority(QThread::LowPriority);
        return p;
    }();
    return *pool;
}

} // namespace

Reading recognize(platform::Platform& platform, const QString& imagePath)
{
    // Qt's default allocation limit stays in force, so a decompression bomb fails to decode and
    // counts like any other undecodable file.
    // Only a regular file of a size an image can have: a FIFO would stall the worker for good.
    const std::unique_ptr<QFile> file = platform::openRegularFile(imagePath, DataFiles::maximumImageBytes);
    if (!file)
        return { QString(), {} };
    QImageReader reader(file.get());
    const QImage image = reader.read();
    if (image.isNull())
        return { QString(), {} };

    auto lines = platform.textRecognition().recognize(image);
    if (auto* error = std::get_if<QString>(&lines))
        return { std::nullopt, *error };
    return { std::get<QStringList>(lines).join(QLatin1Char('\n')), {} };
}

void read(platform::Platform& platform, const QString& imagePath, QObject* context,
          std::function<void(std::optional<QString>)> completion)
{
    QPointer<QObject> guard(context);
    queue().start([&platform, imagePath, guard = std::move(guard), completion = std::move(completion)]() mutable {
        // Everything the image needed is released when this scope ends, before the next image.
        Reading reading = recognize(platform, imagePath);
        // Posted to the application object, which outlives every context; the context itself is
        // only looked at on the main thread. Posts from one thread arrive in order.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&platform, guard = std::move(guard), completion = std::move(completion), reading = std::move(reading)] {
                if (!guard)
                    return;
                if (!reading.text)
                    platform.log().error(QStringLiteral("could not read text in image: %1").arg(reading.error));
                completion(reading.text);
            },
            Qt::QueuedConnection);
    });
}

bool finish(std::chrono::milliseconds timeout)
{
    queue().clear();
    // The engine's helpers read pieces only while the worker waits for them, so an idle worker
    // means idle helpers.
    return queue().waitForDone(int(std::min<qint64>(timeout.count(), std::numeric_limits<int>::max())));
}

void waitForIdle()
{
    queue().waitForDone();
}

} // namespace TextRecognizer
