#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray reopenMessage = "reopen\n";
const QByteArray showPanelMessage = "show-panel\n";
const qsizetype longestMessage = std::max(reopenMessage.size(), showPanelMessage.size());
constexpr int connectTimeoutMs = 1000;
// The copy that holds the lock may have taken it only a moment ago and not be listening yet.
constexpr int handOverPatienceMs = 5000;
constexpr int retryPauseMs = 50;

// sun_path holds 108 bytes with the terminating zero. Qt makes the socket under a temporary
// name in the same folder and renames it into place, so the name itself must fit and so must
// that temporary one (the folder, a separator, a few random characters, "/s").
constexpr qsizetype longestSocketPath = qsizetype(sizeof(sockaddr_un::sun_path)) - 1;
constexpr qsizetype qtTemporaryNameSlack = 16;

// Local sockets in /tmp are the one place every system keeps short; the folder is this user's
// alone, and anything else found under its name (another user's folder, a link) is not used.
std::optional<QString> shortPrivateFolder()
{
    const QString folder = QStringLiteral("/tmp/sorvel-%1").arg(::getuid());
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return std::nullopt;
    if ((info.st_mode & 0077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return std::nullopt;
    return folder;
}

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(usableSocketPath(socketPath))
{
}

SingleInstance::~SingleInstance()
{
    // The lock goes with the descriptor; the socket stays for the next holder to replace.
    if (m_lock >= 0)
        ::close(m_lock);
}

QString SingleInstance::defaultSocketPath()
{
    // $XDG_RUNTIME_DIR, or a private folder Qt makes (mode 0700) when the session has none.
    return socketPathFor(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                         QString::fromLocal8Bit(qgetenv("DISPLAY")));
}

QString SingleInstance::socketPathFor(const QString& runtimeFolder, const QString& display)
{
    // "host:display.screen": the screen does not make another server.
    QString server = display;
    static const QRegularExpression screen(QStringLiteral("\\.\\d+\\z"));
    server.remove(screen);
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.:-]"));
    server.replace(unsafe, QStringLiteral("_"));
    if (server.isEmpty())
        server = QStringLiteral("none");
    return runtimeFolder + QStringLiteral("/com.tavrilo.app.instance-") + server;
}

QString SingleInstance::usableSocketPath(const QString& path)
{
    if (QFile::encodeName(path).size() + qtTemporaryNameSlack <= longestSocketPath)
        return path;
    const std::optional<QString> folder = shortPrivateFolder();
    if (!folder)
        return path; // listening fails then, and this start runs without answering later ones
    // Named by the long path, so that each runtime folder and display keeps its own copy.
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha256).toHex();
    return *folder + QStringLiteral("/instance-") + QString::fromLatin1(digest.left(24));
}

SingleInstance::Lock SingleInstance::takeLock()
{
    const QByteArray lockName = QFile::encodeName(m_socketPath + QStringLiteral(".lock"));
    m_lock = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lock < 0) {
        qWarning("single instance: no lock file %s: %s", lockName.constData(), strerror(errno));
        return Lock::unavailable;
    }
    int result;
    do
        result = ::flock(m_lock, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return Lock::taken;
    const int error = errno;
    ::close(m_lock);
    m_lock = -1;
    if (error == EWOULDBLOCK)
        return Lock::held;
    // A file system without locks.
    qWarning("single instance: no lock on %s: %s", lockName.constData(), strerror(error));
    return Lock::unavailable;
}

bool SingleInstance::claim(Request request)
{
    switch (takeLock()) {
    case Lock::taken:
        // A copy of a version without the lock may still answer there.
        if (handOverToRunningCopy(request))
            return false;
        // Holding the lock, whatever is left under the socket's name belongs to no running copy.
        ::unlink(QFile::encodeName(m_socketPath).constData());
        listen();
        return true;
    case Lock::held: {
        QDeadlineTimer patience(handOverPatienceMs);
        while (!handOverToRunningCopy(request) && !patience.hasExpired())
            QThread::msleep(retryPauseMs);
        // Handed over or not, the other copy holds the lock and runs: this one ends.
        return false;
    }
    case Lock::unavailable:
        break;
    }
    // No election: this start runs unless a copy answers, and answers later starts if it can.
    if (handOverToRunningCopy(request))
        return false;
    listen();
    return true;
}

bool SingleInstance::handOverToRunningCopy(Request request)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    socket.write(request == Request::showPanel ? showPanelMessage : reopenMessage);
    const bool written = socket.waitForBytesWritten(connectTimeoutMs);
    socket.disconnectFromServer();
    return written;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        qWarning("single instance: %s", qPrintable(m_server->errorString()));
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            QPointer<QLocalSocket> guard(client);
            connect(client, &QLocalSocket::readyRead, this, [this, guard] {
                if (!guard)
                    return;
                // Anything but the requests (or more than the longest) is dropped unread.
                if (guard->bytesAvailable() > longestMessage) {
                    guard->abort();
                    return;
                }
                if (!guard->canReadLine())
                    return;
                const QByteArray line = guard->readLine();
                if (line == reopenMessage)
                    emit reopenRequested();
                else if (line == showPanelMessage)
                    emit showPanelRequested();
                guard->disconnectFromServer();
            });
        }
    });
    return true;
}
