// Writes the program's icon for the icon theme: render-icon FOLDER SIZE…
// gives FOLDER/SIZExSIZE/apps/<identifier>.png for each size, and for the size "scalable"
// FOLDER/scalable/apps/<identifier>.svg, the identifier being the program's (brand/Brand.h).
#include "brand/AppIcon.h"
#include "brand/Brand.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    // Only raster painting is needed; no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: render-icon FOLDER SIZE...\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString iconName = QString::fromUtf8(brand::identifier);
    for (int i = 2; i < argc; ++i) {
        if (QByteArray(argv[i]) == "scalable") {
            const QString dir = folder + QStringLiteral("/scalable/apps");
            QFile file(dir + u'/' + iconName + QStringLiteral(".svg"));
            const QByteArray svg = appIconSvg();
            if (!QDir().mkpath(dir) || !file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size()) {
                std::fprintf(stderr, "render-icon: cannot write %s\n", qPrintable(file.fileName()));
                return 1;
            }
            continue;
        }
        bool ok = false;
        const int size = QByteArray(argv[i]).toInt(&ok);
        if (!ok || size <= 0 || size > 1024) {
            std::fprintf(stderr, "render-icon: bad size %s\n", argv[i]);
            return 2;
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        if (!QDir().mkpath(dir) || !appIcon(size).save(dir + u'/' + iconName + QStringLiteral(".png"), "PNG")) {
            std::fprintf(stderr, "render-icon: cannot write %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
