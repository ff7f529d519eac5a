/*
 * Runs the capture tests' outside world as child processes and reads back what a recorder left on
 * disk. A Recorder keeps one root folder over several runs: start() replaces an earlier run,
 * points the program at that folder and blocks until it shows a sign of readiness, and kill() ends
 * it. An Owner holds the clipboard from a separate process and is followed through the lines it
 * prints, which pile up in one buffer. The History functions share no state with either: they open
 * the SQLite file by path, run one statement and close it again.
 */
#include "CaptureSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include <csignal>
#include <cstdlib>

namespace capture {

std::vector<Program> programs()
{
    // The probe is listed unconditionally; the whole program needs both its path at build time and
    // an existing file at run time.
    std::vector<Program> out { { "probe", QStringLiteral(SORVEL_CAPTURE_PROBE) } };
#ifdef SORVEL_EXECUTABLE
    if (QFileInfo::exists(QStringLiteral(SORVEL_EXECUTABLE)))
        out.push_back({ "sorvel", QStringLiteral(SORVEL_EXECUTABLE) });
#endif
    return out;
}

QString ownerPath() { return QStringLiteral(SORVEL_CLIP_OWNER); }
QString silentOwnerPath() { return QStringLiteral(SORVEL_SILENT_OWNER); }

// MARK: recorder

Recorder::Recorder(QString program, QString root, QStringList arguments)
    : m_program(std::move(program))
    , m_root(std::move(root))
    , m_arguments(std::move(arguments))
{
    // Made here rather than in start(), so that a test can mount a disk on the data folder or
    // plant files in it before the first run.
    QDir().mkpath(m_root + QStringLiteral("/data"));
    QDir().mkpath(m_root + QStringLiteral("/config"));
}

Recorder::~Recorder()
{
    kill();
}

bool Recorder::start()
{
    // Two runs must not write to the same folders at once.
    kill();
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_process->setProcessEnvironment(environment);
    m_process->setStandardErrorFile(m_root + QStringLiteral("/recorder.log"), QIODevice::Append);
    // The log is appended to across runs, so its length is taken before the launch: if earlier
    // runs left 500 characters, the search below begins at 500 and cannot take an old "panel
    // ready" for this run's.
    const qsizetype loggedBefore = log().size();
    m_process->start(m_program, m_arguments);
    if (!m_process->waitForStarted(10000))
        return false;

    // The probe says when it records; the whole program logs when the last of its start-up (the
    // panel's window) is built: until then its main loop may not get to a copy before the next
    // one replaces it.
    if (QFileInfo(m_program).fileName().contains(QLatin1String("probe"))) {
        // Reading drains the pipe and "ready\n" may arrive in pieces, so the output is gathered.
        // The wait also ends when the process dies, hence the second look at the text.
        QByteArray output;
        return waitFor([&] {
            output += m_process->readAllStandardOutput();
            return output.contains("ready\n") || m_process->state() != QProcess::Running;
        }, 30000) && output.contains("ready\n");
    }
    const auto ready = [&] { return log().mid(loggedBefore).contains(QLatin1String("start: panel ready")); };
    return waitFor([&] { return ready() || m_process->state() != QProcess::Running; }, 60000) && ready() && isRunning();
}

void Recorder::kill()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        ::kill(pid_t(m_process->processId()), SIGKILL);
        // Waits for the process to be gone, so that the files are no longer being written when the
        // caller reads them or starts again.
        m_process->waitForFinished(10000);
    }
    m_process.reset();
}

bool Recorder::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

qint64 Recorder::pid() const
{
    return m_process ? m_process->processId() : 0;
}

std::optional<qint64> Recorder::handledChangeCount() const
{
    return e2e::handledChangeCount(configPath());
}

bool Recorder::handledOwner() const
{
    return e2e::handledClipboardOwner(configPath());
}

QString Recorder::log() const
{
    QFile file(m_root + QStringLiteral("/recorder.log"));
    // Empty while there is no log file yet, as before the first start.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// MARK: other applications

Owner::Owner(QStringList arguments, QString program)
    : m_process(std::make_unique<QProcess>())
{
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(program, arguments);
}

Owner::~Owner()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool Owner::waitOwned(int copy, int timeoutMs)
{
    // The newline keeps copy 4 from being found in "owned 40".
    return waitOutput("owned " + QByteArray::number(copy) + '\n', timeoutMs);
}

bool Owner::waitOutput(const QByteArray& line, int timeoutMs)
{
    // Ends early when the program exits or never started, instead of using up the timeout. Text
    // that came in during an earlier wait still counts.
    waitFor([&] {
        m_output += m_process->readAllStandardOutput();
        return m_output.contains(line) || m_process->state() == QProcess::NotRunning;
    }, timeoutMs);
    // Picks up what was written between the last read and the exit. The answer rests on the text,
    // so a program that printed the line and then quit still succeeds.
    m_output += m_process->readAllStandardOutput();
    return m_output.contains(line);
}

bool Owner::waitFinished(int timeoutMs)
{
    return waitFor([&] { return m_process->state() == QProcess::NotRunning; }, timeoutMs);
}

bool Owner::isRunning() const
{
    return m_process->state() != QProcess::NotRunning;
}

QByteArray Owner::output()
{
    m_output += m_process->readAllStandardOutput();
    return m_output;
}

std::unique_ptr<Owner> copyText(const QString& text)
{
    // Text may hold colons, since the owner splits at the first one: "text/plain:a:b" offers
    // "a:b".
    auto owner = std::make_unique<Owner>(QStringList { QStringLiteral("--data"), QStringLiteral("text/plain:") + text });
    owner->waitOwned();
    return owner;
}

std::optional<QByteArray> clipboardText()
{
    return clipboardBytes(QStringLiteral("UTF8_STRING"));
}

std::optional<QByteArray> clipboardBytes(const QString& target)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                { QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                  target });
    if (!xclip.waitForFinished(15000)) {
        xclip.kill();
        xclip.waitForFinished();
        return std::nullopt;
    }
    // A failed xclip gives none, whereas a successful read of nothing gives an empty array.
    if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0)
        return std::nullopt;
    return xclip.readAllStandardOutput();
}

// MARK: history file

namespace {

// Used as a temporary, so the file is closed as soon as the statement that queries it ends.
struct Connection {
    explicit Connection(const QString& path)
    {
        if (!QFileInfo::exists(path) || sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // SQLite can hand out a handle even when opening fails, so it is closed here; closing
            // null does nothing.
            sqlite3_close(db);
            db = nullptr;
            return;
        }
        // The recorder may be writing at the same moment; a locked file is retried for up to 5 s
        // before the query fails.
        sqlite3_busy_timeout(db, 5000);
    }
    ~Connection() { sqlite3_close(db); }

    // True only when the statement ran to its end. Rows met before an error have already been
    // passed to row, so a caller that ignores the result may hold part of the answer.
    template<typename Row>
    bool each(const char* sql, const std::function<void(sqlite3_stmt*)>& bind, Row row)
    {
        if (!db)
            return false;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return false;
        if (bind)
            bind(statement);
        int result;
        while ((result = sqlite3_step(statement)) == SQLITE_ROW)
            row(statement);
        sqlite3_finalize(statement);
        return result == SQLITE_DONE;
    }

    sqlite3* db { nullptr };
};

QString columnText(sqlite3_stmt* statement, int column)
{
    // The explicit byte count keeps text after an embedded NUL; an SQL NULL becomes an empty
    // string.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                             sqlite3_column_bytes(statement, column));
}

} // namespace

namespace History {

QStringList texts(const QString& path)
{
    QStringList out;
    Connection(path).each("SELECT text FROM items ORDER BY date DESC", nullptr,
                          [&](sqlite3_stmt* statement) { out.append(columnText(statement, 0)); });
    return out;
}

int count(const QString& path, const QString& text)
{
    // Stays 0 when the file cannot be read, just as when no row matches.
    int out = 0;
    const QByteArray utf8 = text.toUtf8();
    Connection(path).each(
        "SELECT count(*) FROM items WHERE text = ?1",
        [&](sqlite3_stmt* statement) { sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT); },
        [&](sqlite3_stmt* statement) { out = sqlite3_column_int(statement, 0); });
    return out;
}

QList<qint64> textLengths(const QString& path)
{
    QList<qint64> out;
    // SQLite counts code points, not UTF-16 units: one emoji outside the basic plane is 1 here but
    // 2 in QString::size().
    Connection(path).each("SELECT length(text) FROM items ORDER BY date DESC", nullptr,
                          [&](sqlite3_stmt* statement) { out.append(sqlite3_column_int64(statement, 0)); });
    return out;
}

std::optional<double> date(const QString& path, const QString& text)
{
    std::optional<double> out;
    const QByteArray utf8 = text.toUtf8();
    Connection(path).each(
        "SELECT date FROM items WHERE text = ?1",
        [&](sqlite3_stmt* statement) { sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT); },
        [&](sqlite3_stmt* statement) { out = sqlite3_column_double(statement, 0); });
    return out;
}

QString integrity(const QString& path)
{
    // A sound file answers with the single row "ok"; problems come as one or more rows, joined by
    // newlines. Comparing with "ok" thus also catches a missing file.
    QStringList out;
    if (!Connection(path).each("PRAGMA integrity_check", nullptr,
                               [&](sqlite3_stmt* statement) { out.append(columnText(statement, 0)); }))
        return QStringLiteral("could not be checked");
    return out.join(QLatin1Char('\n'));
}

} // namespace History

} // namespace capture
