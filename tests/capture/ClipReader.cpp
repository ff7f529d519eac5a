// sorvel_clip_reader MIME PATH: pastes as a Qt application does. Reads the clipboard's MIME
// content through QClipboard, writes it to PATH and prints "read N" (N bytes; 0 when the owner
// gave nothing before Qt stopped waiting).
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: sorvel_clip_reader MIME PATH\n");
        return 2;
    }
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    const QByteArray bytes = mime ? mime->data(QString::fromLocal8Bit(argv[1])) : QByteArray();
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return 1;
    std::printf("read %lld\n", static_cast<long long>(bytes.size()));
    return 0;
}
