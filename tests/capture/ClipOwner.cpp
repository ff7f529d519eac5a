// sorvel_clip_owner: another application's copy, as the end-to-end tests and the capture
// benchmark need one.
//
//   --data MIME:TEXT      offer TEXT under MIME (repeatable; MIME types hold no colon)
//   --file MIME:PATH      offer the bytes of PATH under MIME, byte for byte (repeatable)
//   --secret              mark the copy as a password (x-kde-passwordManagerHint = secret)
//   --series N --interval MS
//                         copy N times, MS apart; copy k (1…N) offers every value with "#k"
//                         appended to it (a text series)
//   --exit-after-read     quit 100 ms after a requestor fetched some content (the copy was
//                         read, then the application closed)
//   --exit-after MS       quit MS ms after the last copy
//
// Without an exit option the owner stays until it loses the clipboard or is ended, like xclip.
// Prints "owned N" on standard output after copy N took the clipboard, and "read MIME #N" each
// time a requestor fetched a format of copy N. The data are handed
// out lazily, only when asked for, like any real application does, so a requestor that never
// asks for a format never gets its bytes.
#include <QClipboard>
#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <cstdio>

namespace {

class LazyMimeData : public QMimeData {
public:
    LazyMimeData(QList<std::pair<QString, QByteArray>> content, int copy, std::function<void()> onRead)
        : m_content(std::move(content))
        , m_copy(copy)
        , m_onRead(std::move(onRead))
    {
    }

    QStringList formats() const override
    {
        QStringList out;
        for (const auto& [format, bytes] : m_content)
            out.append(format);
        return out;
    }

    bool hasFormat(const QString& format) const override { return formats().contains(format); }

protected:
    QVariant retrieveData(const QString& format, QMetaType) const override
    {
        for (const auto& [name, bytes] : m_content)
            if (name == format) {
                std::printf("read %s #%d\n", qPrintable(format), m_copy);
                std::fflush(stdout);
                if (m_onRead)
                    m_onRead();
                return bytes;
            }
        return {};
    }

private:
    QList<std::pair<QString, QByteArray>> m_content;
    int m_copy;
    std::function<void()> m_onRead;
};

bool splitPair(const QString& option, QString& mime, QString& value)
{
    const qsizetype colon = option.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    mime = option.left(colon);
    value = option.mid(colon + 1);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.addOption({ QStringLiteral("data"), QStringLiteral("MIME:TEXT"), QStringLiteral("pair") });
    parser.addOption({ QStringLiteral("file"), QStringLiteral("MIME:PATH"), QStringLiteral("pair") });
    parser.addOption({ QStringLiteral("secret"), QStringLiteral("password hint") });
    parser.addOption({ QStringLiteral("series"), QStringLiteral("copies"), QStringLiteral("n"), QStringLiteral("1") });
    parser.addOption({ QStringLiteral("interval"), QStringLiteral("ms between copies"), QStringLiteral("ms"), QStringLiteral("100") });
    parser.addOption({ QStringLiteral("exit-after-read"), QStringLiteral("quit once read") });
    parser.addOption({ QStringLiteral("exit-after"), QStringLiteral("quit after ms"), QStringLiteral("ms") });
    parser.process(app);

    QList<std::pair<QString, QByteArray>> content;
    for (const QString& option : parser.values(QStringLiteral("data"))) {
        QString mime, value;
        if (!splitPair(option, mime, value)) {
            std::fprintf(stderr, "clip_owner: bad --data %s\n", qPrintable(option));
            return 2;
        }
        content.append({ mime, value.toUtf8() });
    }
    for (const QString& option : parser.values(QStringLiteral("file"))) {
        QString mime, path;
        QFile file;
        if (splitPair(option, mime, path))
            file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "clip_owner: cannot read --file %s\n", qPrintable(option));
            return 2;
        }
        content.append({ mime, file.readAll() });
    }
    if (parser.isSet(QStringLiteral("secret")))
        content.append({ QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret") });

    const int copies = std::max(1, parser.value(QStringLiteral("series")).toInt());
    const int interval = parser.value(QStringLiteral("interval")).toInt();
    const bool exitAfterRead = parser.isSet(QStringLiteral("exit-after-read"));
    const bool hasExitAfter = parser.isSet(QStringLiteral("exit-after"));
    const int exitAfter = parser.value(QStringLiteral("exit-after")).toInt();

    bool quitting = false;
    auto quitSoon = [&](int ms) {
        if (quitting)
            return;
        quitting = true;
        QTimer::singleShot(ms, &app, &QCoreApplication::quit);
    };

    int copied = 0;
    std::function<void()> copyNext = [&] {
        ++copied;
        QList<std::pair<QString, QByteArray>> values = content;
        if (copies > 1)
            for (auto& [mime, bytes] : values)
                if (mime != QLatin1String("x-kde-passwordManagerHint"))
                    bytes += "#" + QByteArray::number(copied);
        auto onRead = exitAfterRead && copied == copies ? std::function<void()>([&] { quitSoon(100); }) : nullptr;
        QGuiApplication::clipboard()->setMimeData(new LazyMimeData(values, copied, onRead), QClipboard::Clipboard);
        if (!QGuiApplication::clipboard()->ownsClipboard())
            std::fprintf(stderr, "clip_owner: copy %d did not take the clipboard\n", copied);
        std::printf("owned %d\n", copied);
        std::fflush(stdout);
        if (copied < copies)
            QTimer::singleShot(interval, &app, copyNext);
        else if (hasExitAfter)
            quitSoon(exitAfter);
    };
    QTimer::singleShot(0, &app, copyNext);

    // Another owner took the clipboard: nothing of ours is left to serve, as xclip does.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, &app, [&](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && copied == copies && !QGuiApplication::clipboard()->ownsClipboard())
            quitSoon(0);
    });
    return app.exec();
}
