#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

// Driving the private X session of an end-to-end test: other X clients (xclip, xdotool, the
// project's test window) run as child processes while the test's own event loop keeps turning,
// because this process may own the clipboard and must answer their requests meanwhile.
// Every wait is bounded.
namespace e2e {

// A child process; stopped (SIGTERM, then SIGKILL) when the object goes.
class Process {
public:
    enum class Errors { discard, merge };
    Process(const QString& program, const QStringList& arguments, const QByteArray& input = {},
            Errors errors = Errors::discard);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool isRunning() const;
    qint64 pid() const;
    // Waits for the end while the event loop runs; false on time-out.
    bool finish(int timeoutMs = 10000);
    int exitCode() const;
    QByteArray output() const; // standard output (with errors when merged) read so far
    // Waits until standard output holds this text.
    bool waitForOutput(const QByteArray& text, int timeoutMs = 30000);
    void stop();

private:
    std::unique_ptr<QProcess> m_process;
    mutable QByteArray m_output;
};

// Runs a command to its end (event loop running); its standard output, or none when it failed
// or took longer than the time-out.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                              int timeoutMs = 10000);

// Another client takes the clipboard with these bytes under one target, and keeps it until the
// returned process ends (xclip in the foreground). Answers once xclip owns the clipboard.
std::unique_ptr<Process> xclipCopy(const QByteArray& bytes, const QString& target = QStringLiteral("UTF8_STRING"));
// Another client takes the clipboard offering exactly these MIME types with these bytes (and,
// for text/plain, the X names of text), unlike xclip, which answers every target with its one
// content. Kept until the returned process ends; none when it could not take the clipboard.
std::unique_ptr<Process> offerClipboard(const QList<std::pair<QString, QByteArray>>& offers);
// What another client reads from the clipboard under this target.
std::optional<QByteArray> xclipRead(const QString& target = QStringLiteral("UTF8_STRING"));

// The window that owns the clipboard now; 0 when none does.
quint32 clipboardOwnerWindow();
// What the program under test wrote down of the clipboard's owner it saw last (in the session's
// runtime folder): the window (0: none), its ownership time as the program counts it, and the
// fingerprint of its content (empty until the program has asked the owner for it).
struct OwnerRecord {
    quint32 window { 0 };
    quint32 stamp { 0 };
    QByteArray fingerprint;
};
std::optional<OwnerRecord> ownerRecord();
// The clipboard change count the program last handled, as its preferences file keeps it.
std::optional<qint64> handledChangeCount(const QString& settingsPath);
// Whether the program has handled the clipboard's owner now (none included): its owner record
// names that owner, and the change count it keeps is one of that owner's. The sign a test waits
// for before it shows that a copy, a write of the program's own or an owner's going changed
// nothing.
bool handledClipboardOwner(const QString& settingsPath);
// xdotool with these arguments, to its end; true when it succeeded.
bool xdotool(const QStringList& arguments);

// Writes a desktop entry into $XDG_DATA_HOME/applications; answers its path.
QString installDesktopEntry(const QString& id, const QString& contents);

// The project's test window (tests/e2e/testwindow): a text area whose text is mirrored to a file.
class TestWindow {
public:
    struct Options {
        bool terminal { false };
        bool xterm { false };      // pastes only the primary selection, on Shift+Insert
        QString windowClass;       // WM_CLASS instance and class, when not wmClass()
        // Made active by a click into it, as a user does, instead of xdotool's activation
        // request (stamped 0, which mutter and marco log as a buggy client's).
        bool activateByClick { false };
        QStringList offers;        // MIME=VALUE pairs put on the clipboard at start
        std::optional<QString> offerText;
    };
    // Starts it and waits until it is shown and is the active window; check isReady().
    TestWindow() : TestWindow(Options {}) { }
    explicit TestWindow(const Options& options);

    bool isReady() const { return m_ready; }
    qint64 pid() const { return m_process->pid(); }
    QString text() const;
    // Waits until the text equals expected.
    bool waitForText(const QString& expected, int timeoutMs = 20000) const;
    // Activates and focuses the window through the window manager (xdotool).
    bool activate();
    // Clicks into the middle of the window and waits until it has the keyboard.
    bool click();
    Process& process() { return *m_process; }
    QString windowId() const { return m_windowId; }

    // The WM_CLASS class Qt gives the window: what a desktop entry's StartupWMClass names.
    static QString wmClass() { return QStringLiteral("sorvel-testwindow"); }
    static QString program();

private:
    std::unique_ptr<Process> m_process;
    QString m_outputPath;
    QString m_windowId;
    bool m_ready { false };
};

// The X server's active window as xdotool reports it (decimal), or empty.
QString activeWindow();
// The window that has the keyboard focus (decimal), or empty.
QString focusWindow();

// An X window's place and size on the screen, absolute whatever its parent (xwininfo).
std::optional<QRect> windowRect(const QString& id);
// The mapped windows whose WM_CLASS matches the regular expression (xdotool search --class),
// with their places.
QList<std::pair<QString, QRect>> visibleWindows(const QString& classPattern);

// The program's mapped window of panel size (its tray icon is far smaller): the panel, or the
// settings window while the panel is hidden.
std::optional<std::pair<QString, QRect>> panelWindow();
// Whether the panel is mapped and has the keyboard, so that keys typed now go to it.
bool panelHasKeyboard();

} // namespace e2e
