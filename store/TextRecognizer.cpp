#include "store/TextRecognizer.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

namespace TextRecognizer {

namespace {

// Never destroyed: a static pool would wait at exit for every queued image. The one thread never
// expires, so the engine's per-thread state (Tesseract's loaded languages) is built only once.
QThreadPool& queue()
{
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setObjectName(QStringLiteral("com.tavrilo.app.text"));
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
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
    QImageReader reader(imagePath);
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

void waitForIdle()
{
    queue().waitForDone();
}

} // namespace TextRecognizer
