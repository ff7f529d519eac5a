#include "panel/PanelImageProviders.h"

#include "panel/PanelSymbols.h"
#include "platform/SafeFiles.h"
#include "store/DataFiles.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace {

// The thumbnail filling a tile of the row: scaled to cover it keeping its proportions, the
// overflow cut off, the corners rounded as the row's icon boxes are (5 of 34).
QImage filledTile(const QImage& image, const QSize& tile)
{
    QImage result(tile, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    const QSize covered = image.size().scaled(tile, Qt::KeepAspectRatioByExpanding);
    const QRect target((tile.width() - covered.width()) / 2, (tile.height() - covered.height()) / 2,
                       covered.width(), covered.height());
    QPainter painter(&result);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath rounded;
    const qreal radius = std::min(tile.width(), tile.height()) * 5.0 / 34.0;
    rounded.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(tile)), radius, radius);
    painter.setClipPath(rounded);
    painter.drawImage(target, image);
    return result;
}

} // namespace

SymbolImageProvider::SymbolImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }

QImage SymbolImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const qsizetype slash = id.lastIndexOf(u'/');
    const QString name = slash < 0 ? id : id.left(slash);
    QColor color = slash < 0 ? QColor(Qt::black) : QColor(u'#' + id.mid(slash + 1));
    if (!color.isValid())
        color = Qt::black;
    const int side = requestedSize.isValid() ? std::max(requestedSize.width(), requestedSize.height()) : 16;
    QImage image = PanelSymbols::render(name, side, color);
    if (size)
        *size = image.size();
    return image;
}

bool ThumbnailCache::contains(const QString& path) const
{
    QMutexLocker lock(&m_mutex);
    return m_images.contains(path);
}

std::optional<QImage> ThumbnailCache::thumbnail(const QString& path)
{
    {
        QMutexLocker lock(&m_mutex);
        const auto hit = m_images.constFind(path);
        if (hit != m_images.constEnd())
            return *hit;
    }

    // Qt's allocation limit stays in force: a file that claims a huge size fails to decode
    // instead of taking the memory.
    // A FIFO or a device in the images folder would stall the loader thread or fill the memory.
    const std::unique_ptr<QFile> file = platform::openRegularFile(path, DataFiles::maximumImageBytes);
    if (!file)
        return std::nullopt;
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && std::max(full.width(), full.height()) > maxPixelSize)
        reader.setScaledSize(full.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (std::max(image.width(), image.height()) > maxPixelSize)
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QMutexLocker lock(&m_mutex);
    m_images.insert(path, image);
    return image;
}

ThumbnailImageProvider::ThumbnailImageProvider(QString imagesDir)
    : QQuickImageProvider(QQuickImageProvider::Image), m_imagesDir(std::move(imagesDir))
{
}

QString ThumbnailImageProvider::sourceFor(const QString& fileName)
{
    return QStringLiteral("image://thumbnail/")
        + QString::fromLatin1(QUrl::toPercentEncoding(fileName));
}

QImage ThumbnailImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    if (size)
        *size = {};
    // The loader may hand the id back partly decoded; decoding twice is harmless for the plain
    // names the images folder holds, and anything that is not a plain name is refused.
    const QString name = QUrl::fromPercentEncoding(id.toUtf8());
    if (!DataFiles::isPlainFileName(name))
        return {};
    const std::optional<QImage> image = m_cache.thumbnail(m_imagesDir + u'/' + name);
    if (!image)
        return {};
    const QImage shown = requestedSize.isValid() ? filledTile(*image, requestedSize) : *image;
    if (size)
        *size = shown.size();
    return shown;
}
