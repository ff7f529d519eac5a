#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running copy per user and display. A later start hands a "reopen" to the copy that runs
// (which then shows its settings, as reopening an application does) and ends; two copies would
// otherwise both record every copy and overwrite each other's settings.
//
// The election is an advisory lock on a file next to the socket, taken before the socket is
// made: of any number of copies started at once exactly one holds it, and only the holder ever
// removes or creates the socket, so a start that loses never takes over the running copy's
// socket. The lock goes with the process, also when it crashes.
//
// The socket lives in the user's private runtime folder, so only the user's own processes can
// reach it; the only message understood is the reopen request.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the one copy: it holds the lock and answers later starts (or the
    // lock cannot be made at all, and then every start runs). False when another copy holds the
    // lock: that copy was asked to reopen, and this one should end.
    bool claim();

    // The socket of this user's copy on this display: in the runtime folder, named by the
    // display (":0" and ":0.0" are the same server). A path too long for a local socket
    // (107 bytes) is replaced by a short one in a private folder of this user under /tmp.
    static QString defaultSocketPath();
    static QString socketPathFor(const QString& runtimeFolder, const QString& display);
    // The path itself when it fits a local socket address, else its short stand-in.
    static QString usableSocketPath(const QString& path);

signals:
    void reopenRequested();

private:
    enum class Lock { taken, held, unavailable };
    Lock takeLock();
    bool handOverToRunningCopy();
    bool listen();

    QString m_socketPath;
    QLocalServer* m_server { nullptr };
    int m_lock { -1 };
};
