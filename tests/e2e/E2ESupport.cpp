/*
 * Runs command-line X clients as child processes and turns what they print into values a test can
 * check. Process holds one child, and run() wraps it for commands that end by themselves.
 * xclipCopy() and offerClipboard() hand the live child back, because the clipboard content lasts
 * as long as that process does. TestWindow builds on both: it keeps one long-lived child and uses
 * short xdotool and xwininfo runs to find, activate and click its window. Failures come back as
 * empty optionals, null pointers, false or empty strings.
 */
#include "E2ESupport.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>

namespace e2e {

using testsupport::waitFor;

// A constructor has no result to return, so a child that does not start within 5 seconds shows up
// later, through isRunning() or a wait that fails.
Process::Process(const QString& program, const QStringList& arguments, const QByteArray& input, Errors errors)
    : m_process(std::make_unique<QProcess>())
{
    if (errors == Errors::merge) {
        m_process->setProcessChannelMode(QProcess::MergedChannels);
    } else {
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
        m_process->setStandardErrorFile(QProcess::nullDevice());
    }
    m_process->start(program, arguments);
    if (!m_process->waitForStarted(5000))
        return;
    // Null and empty input differ: the default null array leaves standard input open, while an
    // empty but non-null one writes nothing and closes it. Closing gives the child its end of
    // file, without which a reader such as xclip -i would wait on.
    if (!input.isNull()) {
        m_process->write(input);
        m_process->closeWriteChannel();
    }
}

Process::~Process()
{
    // QProcess's own destructor kills a running child outright; stopping it first gives it the
    // chance to end on SIGTERM.
    stop();
}

bool Process::isRunning() const
{
    return m_process->state() != QProcess::NotRunning;
}

qint64 Process::pid() const
{
    return m_process->processId();
}

bool Process::finish(int timeoutMs)
{
    return waitFor([this] { return !isRunning(); }, timeoutMs);
}

int Process::exitCode() const
{
    // A child ended by a signal has no exit code of its own, so -1 stands for it and never equals
    // the 0 that run() asks for.
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

QByteArray Process::output() const
{
    // Each read drains QProcess's buffer, so the pieces are gathered in m_output. If "rea" and
    // "dy" arrive in separate reads, waitForOutput("ready") still finds the word.
    m_output += m_process->readAllStandardOutput();
    return m_output;
}

bool Process::waitForOutput(const QByteArray& text, int timeoutMs)
{
    return waitFor([&] { return output().contains(text); }, timeoutMs);
}

void Process::stop()
{
    if (!isRunning())
        return;
    m_process->terminate();
    // The first wait lets the event loop run; the one after kill() blocks it, for 2 seconds at
    // most, as SIGKILL cannot be ignored.
    if (!finish(2000)) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

std::optional<QByteArray> run(const QString& program, const QStringList& arguments, const QByteArray& input,
                              int timeoutMs)
{
    Process process(program, arguments, input);
    // On a time-out the child is still running here; leaving the function destroys process, which
    // stops it.
    if (!process.finish(timeoutMs) || process.exitCode() != 0)
        return std::nullopt;
    return process.output();
}

std::unique_ptr<Process> xclipCopy(const QByteArray& bytes, const QString& target)
{
    // -verbose keeps xclip in the foreground, like -quiet, and says when it owns the clipboard.
    auto process = std::make_unique<Process>(
        QStringLiteral("xclip"),
        QStringList { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-verbose"),
                      QStringLiteral("-t"), target, QStringLiteral("-i") },
        bytes, Process::Errors::merge);
    // xclip prints this message to standard error, so it reaches output() through Errors::merge
    // alone; with discard the wait would use up its 30 seconds.
    process->waitForOutput("Waiting for selection requests");
    return process;
}

std::unique_ptr<Process> offerClipboard(const QList<std::pair<QString, QByteArray>>& offers)
{
    QStringList arguments { QStringLiteral("--clipboard-only") };
    for (const auto& [type, bytes] : offers) {
        // Through a file: image bytes do not survive a command line.
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/offer-XXXXXX"));
        // The file object goes at the end of each turn of the loop, which also flushes the bytes,
        // but the child that reads the file starts after the loop. The file must therefore outlive
        // its object.
        file.setAutoRemove(false);
        if (!file.open() || file.write(bytes) != bytes.size())
            return nullptr;
        // One argument holds both type and path, such as image/png=/tmp/offer-Ab12Cd.
        arguments << QStringLiteral("--offer-file") << type + QLatin1Char('=') + file.fileName();
    }
    auto process = std::make_unique<Process>(TestWindow::program(), arguments);
    if (!process->waitForOutput("ready"))
        return nullptr;
    return process;
}

std::optional<QByteArray> xclipRead(const QString& target)
{
    return run(QStringLiteral("xclip"),
               { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"), QStringLiteral("-t"), target });
}

quint32 clipboardOwnerWindow()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    quint32 owner = 0;
    // xcb_connect returns a connection object even when it fails, so failure is asked for here and
    // the object is released below in either case.
    if (!xcb_connection_has_error(c)) {
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 9, "CLIPBOARD"), nullptr);
        if (atom) {
            xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
                c, xcb_get_selection_owner(c, atom->atom), nullptr);
            if (reply)
                owner = reply->owner;
            // Replies are allocated with malloc and belong to the caller; free accepts the null of
            // a failed request.
            std::free(reply);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return owner;
}

std::optional<OwnerRecord> ownerRecord()
{
    QString display = qEnvironmentVariable("DISPLAY");
    // The display becomes part of a file name, so ":99.0" turns into "_99.0". This has to give the
    // same name the record was written under.
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]")), QStringLiteral("_"));
    QFile file(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
               + QStringLiteral("/com.tavrilo.app/clipboard-owner-") + display);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
    bool windowOk = false, stampOk = false;
    // value() gives an empty array for a missing field. "4194305 7" is thus a valid record with an
    // empty fingerprint, while "4194305" alone fails on its stamp.
    OwnerRecord record { fields.value(0).toUInt(&windowOk), fields.value(1).toUInt(&stampOk), fields.value(2) };
    if (!windowOk || !stampOk)
        return std::nullopt;
    return record;
}

std::optional<qint64> handledChangeCount(const QString& settingsPath)
{
    QFile file(settingsPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray key = "\"lastChangeCount\"=int:";
    // The first line with the key decides: a number that does not parse gives none, and later
    // lines are not tried.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(key)) {
            bool ok = false;
            const qint64 count = line.mid(key.size()).trimmed().toLongLong(&ok);
            return ok ? std::optional<qint64>(count) : std::nullopt;
        }
    return std::nullopt;
}

bool handledClipboardOwner(const QString& settingsPath)
{
    const std::optional<OwnerRecord> record = ownerRecord();
    // A record of an earlier owner does not count, so the live owner is asked for before the
    // stored count is looked at.
    if (!record || record->window != clipboardOwnerWindow())
        return false;
    // A count is made of an ownership time above the owner window's 29 bits; no owner is 0.
    const std::optional<qint64> count = handledChangeCount(settingsPath);
    if (!count)
        return false;
    // The low 29 bits of the count must be the window. With time 5 and window 20971523 the count
    // is 5 * 536870912 + 20971523 = 2705326083, and the mask gives 20971523 back.
    return record->window ? (*count & 0x1fffffff) == qint64(record->window & 0x1fffffffu) : *count == 0;
}

bool xdotool(const QStringList& arguments)
{
    return run(QStringLiteral("xdotool"), arguments).has_value();
}

QString installDesktopEntry(const QString& id, const QString& contents)
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // An empty variable counts as unset, as the XDG base directory rules say.
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    const QString path = data + QStringLiteral("/applications/") + id + QStringLiteral(".desktop");
    testsupport::writeFile(path, contents.toUtf8());
    return path;
}

QString activeWindow()
{
    // This is the window manager's idea of the active window, while focusWindow() asks for the X
    // input focus; the two can differ for a moment.
    auto out = run(QStringLiteral("xdotool"), { QStringLiteral("getactivewindow") });
    return out ? QString::fromUtf8(out->trimmed()) : QString();
}

QString focusWindow()
{
    auto out = run(QStringLiteral("xdotool"), { QStringLiteral("getwindowfocus") });
    return out ? QString::fromUtf8(out->trimmed()) : QString();
}

std::optional<QRect> windowRect(const QString& id)
{
    const auto out = run(QStringLiteral("xwininfo"), { QStringLiteral("-id"), id });
    if (!out)
        return std::nullopt;
    const QString text = QString::fromUtf8(*out);
    auto field = [&](const QString& name) {
        // The match is case-sensitive, so "Width" does not hit xwininfo's "Border width". The sign
        // is allowed because a window may lie partly left of or above the screen.
        const auto match = QRegularExpression(name + QStringLiteral(":\\s*(-?\\d+)")).match(text);
        return match.hasMatch() ? std::optional<int>(match.captured(1).toInt()) : std::nullopt;
    };
    const auto x = field(QStringLiteral("Absolute upper-left X"));
    const auto y = field(QStringLiteral("Absolute upper-left Y"));
    const auto w = field(QStringLiteral("Width"));
    const auto h = field(QStringLiteral("Height"));
    if (!x || !y || !w || !h)
        return std::nullopt;
    return QRect(*x, *y, *w, *h);
}

QList<std::pair<QString, QRect>> visibleWindows(const QString& classPattern)
{
    QList<std::pair<QString, QRect>> out;
    const auto ids = run(QStringLiteral("xdotool"), { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                      QStringLiteral("--class"), classPattern });
    if (!ids)
        return out;
    for (const QByteArray& id : ids->trimmed().split('\n')) {
        // Splitting empty output still gives one empty item.
        if (id.isEmpty())
            continue;
        // A window can vanish between the search and this lookup; it is then left out of the list.
        if (const auto rect = windowRect(QString::fromUtf8(id)))
            out.append({ QString::fromUtf8(id), *rect });
    }
    return out;
}

std::optional<std::pair<QString, QRect>> panelWindow()
{
    // The anchors keep out the test window, whose class begins with the same word.
    for (const auto& window : visibleWindows(QStringLiteral("^sorvel$")))
        if (window.second.width() > 200 && window.second.height() > 200)
            return window;
    return std::nullopt;
}

bool panelHasKeyboard()
{
    const auto window = panelWindow();
    return window && focusWindow() == window->first;
}

QString TestWindow::program()
{
    const QString fromEnvironment = qEnvironmentVariable("SORVEL_TESTWINDOW");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::findExecutable(QStringLiteral("sorvel-testwindow"));
}

TestWindow::TestWindow(const Options& options)
{
    QTemporaryFile output(QDir::tempPath() + QStringLiteral("/testwindow-XXXXXX.txt"));
    // The child writes to this file by name after the constructor has returned, so the file must
    // stay. Its name is known once it has been opened.
    output.setAutoRemove(false);
    output.open();
    m_outputPath = output.fileName();
    output.close();

    QStringList arguments { QStringLiteral("--output"), m_outputPath };
    if (options.terminal)
        arguments << QStringLiteral("--terminal");
    if (options.xterm)
        arguments << QStringLiteral("--xterm");
    if (!options.windowClass.isEmpty())
        arguments << QStringLiteral("--class") << options.windowClass;
    for (const QString& offer : options.offers)
        arguments << QStringLiteral("--offer") << offer;
    if (options.offerText)
        arguments << QStringLiteral("--offer-text") << *options.offerText;
    m_process = std::make_unique<Process>(program(), arguments);
    // Returning early leaves m_ready false but m_process set, so pid() and process() can still be
    // called.
    if (!m_process->waitForOutput("ready"))
        return;
    // Its window, found by process id, once the window manager has made it the active one.
    waitFor([this] {
        auto ids = run(QStringLiteral("xdotool"), { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--pid"), QString::number(pid()) });
        if (!ids)
            return false;
        // When the process has several visible windows, the last one listed is taken.
        m_windowId = QString::fromUtf8(ids->trimmed().split('\n').last());
        return !m_windowId.isEmpty();
    });
    m_ready = !m_windowId.isEmpty() && (options.activateByClick ? click() : activate());
}

bool TestWindow::click()
{
    // The place is looked up at each click, since the window may have moved. A window of 400 by
    // 300 at 100,50 is clicked at 299,199.
    const std::optional<QRect> area = m_windowId.isEmpty() ? std::nullopt : windowRect(m_windowId);
    if (!area)
        return false;
    xdotool({ QStringLiteral("mousemove"), QString::number(area->center().x()), QString::number(area->center().y()) });
    xdotool({ QStringLiteral("click"), QStringLiteral("1") });
    return waitFor([this] { return focusWindow() == m_windowId; });
}

bool TestWindow::activate()
{
    if (m_windowId.isEmpty())
        return false;
    xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_windowId });
    xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_windowId });
    // The results of both xdotool calls are dropped; what counts is whether the window becomes the
    // active one.
    return waitFor([this] { return activeWindow() == m_windowId; });
}

QString TestWindow::text() const
{
    QFile file(m_outputPath);
    // A file that cannot be opened reads as empty text, so waitForText() with an empty string
    // would accept it too.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool TestWindow::waitForText(const QString& expected, int timeoutMs) const
{
    return waitFor([&] { return text() == expected; }, timeoutMs);
}

} // namespace e2e
