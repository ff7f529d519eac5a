#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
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

// A connection that has not sent its request by then is dropped; a start writes it at once.
constexpr int requestDeadlineMs = 2000;
// Connections waiting for their request at once; one more is read only if its request is there
// already, and dropped otherwise, so idle connections never take all of the process's files.
constexpr int mostWaitingClients = 16;
// After an accept that failed for want of descriptors or memory, the next try.
constexpr int acceptPauseMs = 100;

// Whether the folder is this user's alone: a real folder (not a link), owned by the user, no
// access for anybody else, and nothing in it of another owner.
bool isPrivateFolder(const QByteArray& name)
{
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info { };
    if (::fstat(fd, &info) != 0 || info.st_uid != ::getuid() || (info.st_mode & 0077) != 0) {
        ::close(fd);
        return false;
    }
    // fdopendir takes the descriptor over; closedir closes it.
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return false;
    }
    bool own = true;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat inside { };
        if (::fstatat(fd, entry->d_name, &inside, AT_SYMLINK_NOFOLLOW) != 0 || inside.st_uid != ::getuid())
            own = false;
    }
    ::closedir(listing);
    return own;
}

} // namespace

std::optional<QString> SingleInstance::privateFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    // A folder found there is used only as it is: its mode is never changed, since whatever
    // another user put in while it was open to them would then be trusted.
    if (!isPrivateFolder(name)) {
        qWarning("single instance: %s is not this user's private folder (another owner, other users' access, "
                 "or something of another user in it); later starts cannot reach this one until it is removed",
                 name.constData());
        return std::nullopt;
    }
    return folder;
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_lockPath(socketPath + QStringLiteral(".lock"))
    , m_socketPath(usableSocketPath(socketPath))
{
}

SingleInstance::~SingleInstance()
{
    // The lock goes with the descriptor; the socket stays for the next holder to replace.
    if (m_lock >= 0)
        ::close(m_lock);
    if (m_listener >= 0)
        ::close(m_listener);
    if (m_reserve >= 0)
        ::close(m_reserve);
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
    const std::optional<QString> folder = privateFolder(QStringLiteral("/tmp/sorvel-%1").arg(::getuid()));
    if (!folder)
        return {}; // this start runs without answering later ones, which are told so
    // Named by the long path, so that each runtime folder and display keeps its own copy.
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha256).toHex();
    return *folder + QStringLiteral("/instance-") + QString::fromLatin1(digest.left(24));
}

SingleInstance::Lock SingleInstance::takeLock()
{
    // Beside the path asked for, in the runtime folder: a lock file has no length limit, and the
    // election holds even when no short folder for the socket could be had.
    const QByteArray lockName = QFile::encodeName(m_lockPath);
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
        // A copy of a version without the lock (or with it elsewhere) may still answer there.
        if ((m_handedOver = handOverToRunningCopy(request)))
            return false;
        listen();
        return true;
    case Lock::held: {
        QDeadlineTimer patience(handOverPatienceMs);
        while (!(m_handedOver = handOverToRunningCopy(request)) && !patience.hasExpired())
            QThread::msleep(retryPauseMs);
        // Handed over or not, the other copy holds the lock and runs: this one ends.
        return false;
    }
    case Lock::unavailable:
        break;
    }
    // No election: this start runs unless a copy answers, and answers later starts if it can.
    if ((m_handedOver = handOverToRunningCopy(request)))
        return false;
    listen();
    return true;
}

bool SingleInstance::handOverToRunningCopy(Request request)
{
    if (m_socketPath.isEmpty())
        return false;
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
    if (m_socketPath.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(m_socketPath);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof address.sun_path)) {
        qWarning("single instance: socket path too long: %s", name.constData());
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listener < 0) {
        qWarning("single instance: no socket: %s", strerror(errno));
        return false;
    }
    // Holding the lock, whatever is left under the socket's name belongs to no running copy. The
    // socket is the user's alone (its folder is too); the backlog holds the starts that come
    // while the loop is busy.
    ::unlink(name.constData());
    if (::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::chmod(name.constData(), 0600) != 0 || ::listen(m_listener, 128) != 0) {
        qWarning("single instance: cannot listen on %s: %s", name.constData(), strerror(errno));
        ::close(m_listener);
        m_listener = -1;
        return false;
    }
    // Kept for the moment the process runs out of descriptors, to take a connection all the same.
    m_reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    m_acceptNotifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &SingleInstance::acceptClients);
    return true;
}

void SingleInstance::acceptClients()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            serveClient(fd, true);
            continue;
        }
        const int error = errno;
        if (error == EINTR || error == ECONNABORTED)
            continue;
        if (error == EAGAIN || error == EWOULDBLOCK)
            return;
        if ((error == EMFILE || error == ENFILE) && acceptWithReserve())
            continue;
        // Out of memory, or of descriptors with none kept: the socket stays, and the connections
        // wait in the backlog for the next try.
        qWarning("single instance: cannot accept a start now: %s", strerror(error));
        m_acceptNotifier->setEnabled(false);
        QTimer::singleShot(acceptPauseMs, this, [this] {
            m_acceptNotifier->setEnabled(true);
            acceptClients();
        });
        return;
    }
}

bool SingleInstance::acceptWithReserve()
{
    // Out of descriptors: the one kept for this takes the connection, which is answered if its
    // request is there and dropped otherwise, so the backlog keeps moving.
    if (m_reserve < 0)
        return false;
    ::close(m_reserve);
    const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0)
        serveClient(fd, false);
    m_reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return fd >= 0;
}

bool SingleInstance::answer(const QByteArray& request)
{
    if (request == reopenMessage)
        emit reopenRequested();
    else if (request == showPanelMessage)
        emit showPanelRequested();
    return true;
}

void SingleInstance::serveClient(int fd, bool mayWait)
{
    // A start writes its request as soon as it is connected, usually before it is accepted: a
    // look at what came, without taking it, settles most connections at once.
    QByteArray seen(longestMessage + 1, Qt::Uninitialized);
    ssize_t n;
    do
        n = ::recv(fd, seen.data(), size_t(seen.size()), MSG_PEEK | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    seen.truncate(n > 0 ? qsizetype(n) : 0);
    const qsizetype lineEnd = seen.indexOf('\n');
    // Anything but the requests (or more than the longest) is dropped unread.
    if (lineEnd >= 0 || seen.size() > longestMessage || n == 0 || !mayWait || m_waitingClients >= mostWaitingClients) {
        if (lineEnd >= 0)
            answer(seen.left(lineEnd + 1));
        ::close(fd);
        return;
    }
    auto* client = new QLocalSocket(this);
    if (!client->setSocketDescriptor(fd)) {
        ::close(fd);
        delete client;
        return;
    }
    ++m_waitingClients;
    QPointer<QLocalSocket> guard(client);
    const auto done = [this, guard] {
        if (!guard || guard->property("done").toBool())
            return;
        guard->setProperty("done", true);
        --m_waitingClients;
        guard->abort();
        guard->deleteLater();
    };
    connect(client, &QLocalSocket::readyRead, this, [this, guard, done] {
        if (!guard)
            return;
        if (guard->bytesAvailable() > longestMessage) {
            done();
        } else if (guard->canReadLine()) {
            answer(guard->readLine());
            done();
        }
    });
    connect(client, &QLocalSocket::disconnected, this, done);
    QTimer::singleShot(requestDeadlineMs, client, done);
}
