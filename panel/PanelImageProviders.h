#pragma once

#include <QHash>
#include <QMutex>
#include <QQuickImageProvider>

#include <optional>

// The pictures of the panel's views, served to QML under two image-provider names:
//   image://symbol/<name>/<colour>   a symbol of PanelSymbols tinted with the colour (hex, no #)
//   image://thumbnail/<file name>    the thumbnail of a file in the images folder (percent-encoded)
// Both may be asked from the image loader's thread.

class SymbolImageProvider final : public QQuickImageProvider {
public:
    static constexpr const char* providerName = "symbol";
    SymbolImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// Small versions of the history's image files, made once per file and kept as long as the
// cache (the panel's thumbnail provider holds it for the whole run). Nothing is kept for a file
// that cannot be read, so the next drawing tries again.
class ThumbnailCache {
public:
    static constexpr int maxPixelSize = 96;

    // The cached thumbnail or a freshly made one: the longest side at most 96 pixels, never
    // enlarged. None when the file is missing or is no image Qt can decode.
    std::optional<QImage> thumbnail(const QString& path);
    bool contains(const QString& path) const;

private:
    mutable QMutex m_mutex;
    QHash<QString, QImage> m_images;
};

class ThumbnailImageProvider final : public QQuickImageProvider {
public:
    static constexpr const char* providerName = "thumbnail";
    explicit ThumbnailImageProvider(QString imagesDir);
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The source URL QML uses for the thumbnail of a file of the images folder.
    static QString sourceFor(const QString& fileName);

private:
    QString m_imagesDir;
    ThumbnailCache m_cache;
};
