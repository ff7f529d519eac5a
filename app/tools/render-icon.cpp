// Writes the program's icon for the icon theme: render-icon FOLDER SIZE…
// gives FOLDER/SIZExSIZE/apps/com.tavrilo.app.png for each size, and for the size "scalable"
// FOLDER/scalable/apps/com.tavrilo.app.svg.
#include "settings/AppIcon.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

// Sizes are handled in the order given and the first failure ends the run, leaving the icons
// already written in place. The exit status is 2 for bad arguments, 1 for a failed write and 0
// once each size is done.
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
    for (int i = 2; i < argc; ++i) {
        // Tested before the number is parsed, since toInt would refuse this word.
        if (QByteArray(argv[i]) == "scalable") {
            const QString dir = folder + QStringLiteral("/scalable/apps");
            QFile file(dir + QStringLiteral("/com.tavrilo.app.svg"));
            const QByteArray svg = appIconSvg();
            // The order matters: open creates the file but not its folders, so mkpath runs first.
            // A short write counts as a failure too.
            if (!QDir().mkpath(dir) || !file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size()) {
                std::fprintf(stderr, "render-icon: cannot write %s\n", qPrintable(file.fileName()));
                return 1;
            }
            continue;
        }
        bool ok = false;
        const int size = QByteArray(argv[i]).toInt(&ok);
        // "48px" fails through ok, "0" and "2048" through the range.
        if (!ok || size <= 0 || size > 1024) {
            std::fprintf(stderr, "render-icon: bad size %s\n", argv[i]);
            return 2;
        }
        // One arg(size) fills both %2 places: 48 gives FOLDER/48x48/apps.
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        if (!QDir().mkpath(dir) || !appIcon(size).save(dir + QStringLiteral("/com.tavrilo.app.png"), "PNG")) {
            std::fprintf(stderr, "render-icon: cannot write %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
