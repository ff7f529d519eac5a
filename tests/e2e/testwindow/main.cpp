// A small window that end-to-end tests drive: a text area a test can focus and type or paste
// into, whose text is written to a file on every change so the test can read it back, and,
// when asked, a clipboard owner that offers several types at once (as xclip cannot).
//
// sorvel-testwindow [--output FILE] [--title TITLE] [--class NAME] [--terminal | --xterm]
//                   [--offer MIME=VALUE]… [--offer-file MIME=PATH]… [--offer-text TEXT]
//                   [--clipboard-only]
//   --output      the file that always holds the text area's text (UTF-8); written at start
//   --class       the window's WM_CLASS, instance and class, and its Wayland application id
//                 (default sorvel-testwindow)
//   --terminal    paste only on Ctrl+Shift+V, as terminal emulators do; Ctrl+V types nothing
//   --xterm       paste only the primary selection, on Shift+Insert, as xterm does
//   --offer…      put these types on the clipboard at start and keep them until the end;
//                 only these are offered (with the X names of text), unlike xclip, which
//                 answers every target with its one content
//   --clipboard-only  own the clipboard without showing a window
// Prints "ready" on standard output once the window is shown.
#include <QApplication>
#include <QClipboard>
#include <QCommandLineParser>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>

namespace {

class TextArea final : public QPlainTextEdit {
public:
    enum class Paste { editor, terminal, xterm };
    explicit TextArea(Paste paste) : m_paste(paste) { }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool v = event->key() == Qt::Key_V;
        const Qt::KeyboardModifiers modifiers = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
        if (m_paste == Paste::xterm) {
            if (event->key() == Qt::Key_Insert && modifiers == Qt::ShiftModifier) {
                insertPlainText(QApplication::clipboard()->text(QClipboard::Selection));
                return;
            }
            if (v && modifiers.testFlag(Qt::ControlModifier))
                return; // ^V to the program, with or without Shift
        }
        if (m_paste == Paste::terminal && v && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
            paste();
            return;
        }
        if (m_paste == Paste::terminal && v && modifiers == Qt::ControlModifier)
            return; // a terminal sends ^V to its program; nothing reaches the screen
        QPlainTextEdit::keyPressEvent(event);
    }

private:
    Paste m_paste;
};

} // namespace

int main(int argc, char** argv)
{
    // Qt takes WM_CLASS from the resource name and the application name when the window is
    // created; the resource name must be in place before the application object exists.
    QByteArray windowClass("sorvel-testwindow");
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--class") == 0)
            windowClass = argv[i + 1];
    qputenv("RESOURCE_NAME", windowClass);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(windowClass));
    // A Wayland window names its application by its desktop-file id instead.
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        QGuiApplication::setDesktopFileName(QString::fromUtf8(windowClass));

    QCommandLineParser parser;
    QCommandLineOption output(QStringLiteral("output"), QStringLiteral("text file"), QStringLiteral("file"));
    QCommandLineOption title(QStringLiteral("title"), QStringLiteral("window title"), QStringLiteral("title"),
                             QStringLiteral("Sorvel test window"));
    QCommandLineOption klass(QStringLiteral("class"), QStringLiteral("WM_CLASS"), QStringLiteral("name"));
    QCommandLineOption terminal(QStringLiteral("terminal"), QStringLiteral("paste with Ctrl+Shift+V"));
    QCommandLineOption xterm(QStringLiteral("xterm"), QStringLiteral("paste the primary selection with Shift+Insert"));
    QCommandLineOption offer(QStringLiteral("offer"), QStringLiteral("clipboard type"), QStringLiteral("mime=value"));
    QCommandLineOption offerText(QStringLiteral("offer-text"), QStringLiteral("clipboard text"), QStringLiteral("text"));
    QCommandLineOption offerFile(QStringLiteral("offer-file"), QStringLiteral("clipboard type from a file"), QStringLiteral("mime=path"));
    QCommandLineOption clipboardOnly(QStringLiteral("clipboard-only"), QStringLiteral("no window"));
    parser.addOptions({ output, title, klass, terminal, xterm, offer, offerText, offerFile, clipboardOnly });
    parser.addHelpOption();
    parser.process(app);

    TextArea area(parser.isSet(xterm)      ? TextArea::Paste::xterm
                  : parser.isSet(terminal) ? TextArea::Paste::terminal
                                           : TextArea::Paste::editor);
    area.setWindowTitle(parser.value(title));
    area.resize(400, 200);

    const QString path = parser.value(output);
    auto save = [&area, path] {
        if (path.isEmpty())
            return;
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(area.toPlainText().toUtf8());
            file.commit();
        }
    };
    QObject::connect(&area, &QPlainTextEdit::textChanged, save);
    save();

    if (parser.isSet(offer) || parser.isSet(offerText) || parser.isSet(offerFile)) {
        auto* mime = new QMimeData;
        if (parser.isSet(offerText))
            mime->setText(parser.value(offerText));
        for (const QString& pair : parser.values(offer)) {
            const qsizetype equals = pair.indexOf(QLatin1Char('='));
            if (equals > 0)
                mime->setData(pair.left(equals), pair.mid(equals + 1).toUtf8());
        }
        for (const QString& pair : parser.values(offerFile)) {
            const qsizetype equals = pair.indexOf(QLatin1Char('='));
            QFile file(pair.mid(equals + 1));
            if (equals > 0 && file.open(QIODevice::ReadOnly))
                mime->setData(pair.left(equals), file.readAll());
        }
        QApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    }

    if (!parser.isSet(clipboardOnly)) {
        area.show();
        area.activateWindow();
        area.setFocus();
    }
    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return app.exec();
}
