#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QSocketNotifier;

// One running copy per user and display. A later start hands a "reopen" to the copy that runs
// (which then shows its settings, as reopening an application does), or a "show panel" when it
// was started with --show-panel (which opens or closes the panel), and ends; two copies would
// otherwise both record every copy and overwrite each other's settings.
//
// The election is an advisory lock on a file next to the socket, taken before the socket is
// made: of any number of copies started at once exactly one holds it, and only the holder ever
// removes or creates the socket, so a start that loses never takes over the running copy's
// socket. The lock goes with the process, also when it crashes.
//
// The socket lives in the user's private runtime folder, so only the user's own processes can
// reach it; the only messages understood are these two requests. It outlives its clients: a
// connection that has not sent its request within two seconds is dropped, at most sixteen wait
// at once, and when the process is out of descriptors the socket stays and accepts again later.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // What a later start asks the running copy for.
    enum class Request { reopen, showPanel };

    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the one copy: it holds the lock and answers later starts (or the
    // lock cannot be made at all, and then every start runs). False when another copy holds the
    // lock: that copy was handed `request`, and this one should end.
    bool claim(Request request = Request::reopen);
    // After a claim that answered false: whether the running copy was reached with the request.
    // False when it holds the lock but could not be reached in time (it is stuck, or has no
    // socket), so the request is lost.
    bool handedOver() const { return m_handedOver; }

    // The socket of this user's copy on this display: in the runtime folder, named by the
    // display (":0" and ":0.0" are the same server). A path too long for a local socket
    // (107 bytes) is replaced by a short one in a private folder of this user under /tmp.
    static QString defaultSocketPath();
    static QString socketPathFor(const QString& runtimeFolder, const QString& display);
    // The path itself when it fits a local socket address, else its short stand-in; empty when
    // no private folder for one could be had.
    static QString usableSocketPath(const QString& path);
    // folder, made 0700 when missing, when it is this user's alone: a real folder of the user,
    // without access for others and with nothing of another owner in it. A folder found in any
    // other state is not used, nor changed.
    static std::optional<QString> privateFolder(const QString& folder);

signals:
    void reopenRequested();
    void showPanelRequested();

private:
    enum class Lock { taken, held, unavailable };
    Lock takeLock();
    bool handOverToRunningCopy(Request request);
    bool listen();
    void acceptClients();
    bool acceptWithReserve();
    // mayWait: the connection may wait for its request (else it is answered now or dropped).
    void serveClient(int fd, bool mayWait);
    bool answer(const QByteArray& request);

    QString m_lockPath;
    QString m_socketPath;
    int m_lock { -1 };
    int m_listener { -1 };
    QSocketNotifier* m_acceptNotifier { nullptr };
    int m_reserve { -1 }; // a descriptor given up to accept when the process has none left
    int m_waitingClients { 0 };
    bool m_handedOver { false };
};
