#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "E2ESupport.h"
#include "TestSupport.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// What the end-to-end capture tests drive on their X server: a recording program (the capture
// probe, or the whole program), other applications' copies, and the history file it writes.
// Everything is written below the temporary folder given to the program.
namespace capture {

// A recording program under test.
struct Program {
    std::string name; // for test names: letters and digits only
    QString path;
};
// The capture probe, and the whole program when it was built.
std::vector<Program> programs();
inline void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

QString ownerPath();
QString silentOwnerPath();

// One run of a recording program with its own data and preferences folders below root
// (root/data is XDG_DATA_HOME, root/config is XDG_CONFIG_HOME). Ended with SIGKILL when
// destroyed, like any other way it could end.
class Recorder {
public:
    Recorder(QString program, QString root, QStringList arguments = {});
    ~Recorder();

    // Starts the program and waits until it records; false when it did not come up.
    bool start();
    void kill();
    bool isRunning() const;
    qint64 pid() const;

    QString dataDir() const { return m_root + QStringLiteral("/data/Tavrilo"); }
    QString databasePath() const { return dataDir() + QStringLiteral("/history.sqlite"); }
    QString configPath() const { return m_root + QStringLiteral("/config/com.tavrilo.app.conf"); }
    // The clipboard change count the program last handled, as its preferences keep it.
    std::optional<qint64> handledChangeCount() const;
    // Whether the program has handled the clipboard's owner now (none included): its owner
    // record names that owner, and the change count it keeps is one of that owner's. The sign
    // a test waits for before it shows that a copy, or an owner's going, changed nothing.
    bool handledOwner() const;
    // Everything the program logged so far (standard error, all runs).
    QString log() const;

private:
    QString m_program;
    QString m_root;
    QStringList m_arguments;
    std::unique_ptr<QProcess> m_process;
};

// Another application holding the clipboard: sorvel_clip_owner (or another program) with the
// given arguments.
class Owner {
public:
    explicit Owner(QStringList arguments, QString program = ownerPath());
    ~Owner();

    // Waits for the line "owned N" of the given copy.
    bool waitOwned(int copy = 1, int timeoutMs = 10000);
    // Waits until the program wrote text (standard output and errors together).
    bool waitOutput(const QByteArray& text, int timeoutMs = 30000);
    bool waitFinished(int timeoutMs = 10000);
    bool isRunning() const;
    // Everything the program wrote so far (standard output and errors together).
    QByteArray output();

private:
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
};

// Copies text with a client that stays until another copy replaces it.
std::unique_ptr<Owner> copyText(const QString& text);

using e2e::clipboardOwnerWindow;

using e2e::OwnerRecord;
using e2e::ownerRecord;

// What the clipboard holds as UTF-8 text now, read by xclip; none when it has no owner or
// no text.
std::optional<QByteArray> clipboardText();
// What the clipboard holds as target now, read by xclip; none when it has no owner, does not
// offer target or xclip gave up.
std::optional<QByteArray> clipboardBytes(const QString& target);

// The history file as another process sees it. Every call opens the file anew, read and
// write, so that a journal left by a killed writer is rolled back as the program's next start
// would.
namespace History {
QStringList texts(const QString& path);                 // newest first; empty when unreadable
int count(const QString& path, const QString& text);     // rows whose text is exactly text
QList<qint64> textLengths(const QString& path);          // characters of each text, newest first
std::optional<double> date(const QString& path, const QString& text); // of the entry with this text
QString integrity(const QString& path);                  // PRAGMA integrity_check's answer
} // namespace History

using testsupport::waitFor;

} // namespace capture
