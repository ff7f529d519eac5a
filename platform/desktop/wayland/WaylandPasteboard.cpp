#include "WaylandPasteboard.h"

#include "WaylandClient.h"
#include "platform/desktop/freedesktop/ClipboardRead.h"
#include "platform/desktop/freedesktop/MimeMapping.h"

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <wayland-client.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

namespace {

using Formats = QList<QPair<QString, QByteArray>>;

constexpr int synchronousReadMs = 200;
// A client pasting from this program gets this long to take what it asked for.
constexpr int sendPatienceMs = 2000;
// An offer's types beyond this many are dropped unread. The compositor sends the whole list at
// once and drops a client that falls behind, so each type must cost next to nothing; no real
// application offers more than a few dozen.
constexpr qsizetype maximumOfferedTypes = 512;
// After the connection broke, how often a new one is tried while the compositor runs.
constexpr int reconnectIntervalMs = 2000;
// A connection that breaks within this long of being made again is not logged a second time.
constexpr qint64 quietBreaksMs = 60'000;
// An offer whose types stop coming for this long without its selection event is suspect: a
// compositor that gave up on a client sends it nothing more, and closes its connection only
// once the client asks for something.
constexpr int stalledOfferMs = 300;
// How long a round trip may take before the connection counts as dead.
constexpr int roundTripLimitMs = 2000;

struct Offer {
    zwlr_data_control_offer_v1* proxy { nullptr };
    QStringList mimeTypes;
    QSet<QByteArray> seen;
    qsizetype dropped { 0 };
    WaylandPasteboard::Connection* connection { nullptr };
};

} // namespace

// The compositor connection and its thread. Every Wayland object is touched on that thread only,
// once connect() has handed it over.
struct WaylandPasteboard::Connection final : WaylandClient {
    struct Job {
        enum class Kind { read, write } kind { Kind::read };
        ClipboardReadRequest read;
        Formats write;
        quint64 serial { 0 };
    };

    zwlr_data_control_manager_v1* manager { nullptr };
    zwlr_data_control_device_v1* device { nullptr };

    // The thread's own state.
    Offer* current { nullptr };
    zwlr_data_control_source_v1* source { nullptr };
    Formats sourceFormats;
    int ownSelectionsPending { 0 };
    bool broken { false };
    bool failureLogged { false };
    bool offerIncoming { false }; // a data_offer event came, its selection event not yet
    quint64 eventsSeen { 0 };
    QElapsedTimer sinceReconnectTried;
    QElapsedTimer connectedSince;

    // Shared with the main thread.
    std::atomic<quint64> selection { 0 }; // moves on every selection event
    std::function<void(quint64 selection, bool own, bool empty)> onSelection; // on the thread

    std::mutex mutex;
    std::deque<Job> jobs;
    quint64 nextSerial { 0 };
    quint64 abandonedBefore { 0 };
    bool stopping { false };
    int wakeFd { -1 };
    std::thread thread;

    ~Connection()
    {
        if (thread.joinable()) {
            {
                std::lock_guard lock(mutex);
                stopping = true;
            }
            wake();
            thread.join();
        }
        destroyObjects();
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    // Connects, binds data-control and asks for the seat's clipboard device; the selection
    // arrives with the next round trip.
    bool open()
    {
        if (!connectToCompositor() || !seat || !manager)
            return false;
        device = zwlr_data_control_manager_v1_get_data_device(manager, seat);
        zwlr_data_control_device_v1_add_listener(device, &deviceListener, this);
        return true;
    }

    // The proxies of this connection; on a broken one they go without a word to the compositor.
    void destroyObjects()
    {
        if (current) {
            zwlr_data_control_offer_v1_destroy(current->proxy);
            delete current;
            current = nullptr;
        }
        if (source)
            zwlr_data_control_source_v1_destroy(source);
        if (device)
            zwlr_data_control_device_v1_destroy(device);
        if (manager)
            zwlr_data_control_manager_v1_destroy(manager);
        source = nullptr;
        device = nullptr;
        manager = nullptr;
        ownSelectionsPending = 0;
    }

    // A compositor that dropped this client (one that fell behind, say) goes on running: a new
    // connection takes the old one's place, and its first selection event tells the program
    // what is on the clipboard now. Said once in the log: a connection that breaks again soon
    // after (the same huge offer sent anew) is tried again quietly.
    void reconnect(const char* reason)
    {
        sinceReconnectTried.start();
        if (reason && (!connectedSince.isValid() || connectedSince.hasExpired(quietBreaksMs))) {
            qWarning("wayland clipboard: the compositor connection broke (%s); connecting again", reason);
            failureLogged = false;
        }
        destroyObjects();
        disconnect();
        const bool connected = open() && roundTrip();
        if (!connected) {
            destroyObjects();
            disconnect();
            if (!failureLogged)
                qWarning("wayland clipboard: no new connection to the compositor yet; trying again every %d s",
                         reconnectIntervalMs / 1000);
            failureLogged = true;
            return;
        }
        broken = false;
        connectedSince.start();
    }

    void wake()
    {
        const quint64 one = 1;
        [[maybe_unused]] ssize_t written = ::write(wakeFd, &one, sizeof one);
    }

    void post(Job job)
    {
        {
            std::lock_guard lock(mutex);
            job.serial = nextSerial++;
            jobs.push_back(std::move(job));
        }
        wake();
    }

    void abandonReads()
    {
        {
            std::lock_guard lock(mutex);
            abandonedBefore = nextSerial;
        }
        wake();
    }

    bool stoppingNow()
    {
        std::lock_guard lock(mutex);
        return stopping;
    }

    bool isAbandoned(const Job& job)
    {
        std::lock_guard lock(mutex);
        return stopping || job.serial < abandonedBefore;
    }

    // One turn of the connection: sends what is queued, waits for the compositor, the wake-up
    // or `extra`, and handles the events that came. Gives the poll result of `extra`.
    short pump(int extra, short events, int timeoutMs)
    {
        if (broken) {
            pollfd fds[2] = { { wakeFd, POLLIN, 0 }, { extra, events, 0 } };
            ::poll(fds, extra >= 0 ? 2 : 1, timeoutMs);
            drainWake(fds[0].revents);
            return extra >= 0 ? fds[1].revents : 0;
        }
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        wl_display_flush(display);
        pollfd fds[3] = { { wl_display_get_fd(display), POLLIN, 0 }, { wakeFd, POLLIN, 0 }, { extra, events, 0 } };
        const int ready = ::poll(fds, extra >= 0 ? 3 : 2, timeoutMs);
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            wl_display_read_events(display);
        else
            wl_display_cancel_read(display);
        drainWake(fds[1].revents);
        wl_display_dispatch_pending(display);
        checkConnection();
        return extra >= 0 ? fds[2].revents : 0;
    }

    // A round trip that gives up after a while: a compositor that has given up on this client
    // sends nothing more, not even the answer. Events that come meanwhile are handled.
    bool roundTrip()
    {
        bool done = false;
        static constexpr wl_callback_listener listener { [](void* data, wl_callback*, uint32_t) {
            *static_cast<bool*>(data) = true;
        } };
        wl_callback* callback = wl_display_sync(display);
        wl_callback_add_listener(callback, &listener, &done);
        const QDeadlineTimer deadline(roundTripLimitMs);
        while (!done && wl_display_get_error(display) == 0 && !deadline.hasExpired()) {
            while (wl_display_prepare_read(display) != 0)
                wl_display_dispatch_pending(display);
            if (done) {
                wl_display_cancel_read(display);
                break;
            }
            wl_display_flush(display);
            pollfd fd { wl_display_get_fd(display), POLLIN, 0 };
            if (::poll(&fd, 1, int(std::max<qint64>(1, deadline.remainingTime()))) > 0)
                wl_display_read_events(display);
            else
                wl_display_cancel_read(display);
            wl_display_dispatch_pending(display);
        }
        wl_callback_destroy(callback);
        return done && wl_display_get_error(display) == 0;
    }

    // The offer stopped halfway: asking the compositor something shows whether it still
    // listens (one that dropped this client closes the connection then).
    void checkStalledOffer()
    {
        if (roundTrip() || broken)
            return;
        const int error = wl_display_get_error(display);
        broken = true;
        reconnect(error ? strerror(error) : "no answer in the middle of an offer");
    }

    void checkConnection()
    {
        if (broken || wl_display_get_error(display) == 0)
            return;
        broken = true;
        // Whatever this connection offered or read is gone with it.
        reconnect(strerror(wl_display_get_error(display)));
    }

    void drainWake(short revents)
    {
        if (revents & POLLIN) {
            quint64 value;
            [[maybe_unused]] ssize_t got = ::read(wakeFd, &value, sizeof value);
        }
    }

    void run()
    {
        // A client that closes its end of a paste early must not end the program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        for (;;) {
            std::optional<Job> job;
            {
                std::lock_guard lock(mutex);
                if (stopping)
                    break;
                if (!jobs.empty()) {
                    job = std::move(jobs.front());
                    jobs.pop_front();
                }
            }
            if (broken && !stoppingNow()
                && (!sinceReconnectTried.isValid() || sinceReconnectTried.hasExpired(reconnectIntervalMs)))
                reconnect(nullptr);
            if (!job) {
                const bool waiting = offerIncoming && !broken;
                const quint64 before = eventsSeen;
                pump(-1, 0, broken ? reconnectIntervalMs : waiting ? stalledOfferMs : -1);
                if (waiting && offerIncoming && !broken && eventsSeen == before)
                    checkStalledOffer();
                continue;
            }
            if (job->kind == Job::Kind::write) {
                write(job->write);
                continue;
            }
            ClipboardReadResult result = isAbandoned(*job) ? ClipboardReadResult::abandonedRead() : perform(*job);
            job->read.done(std::move(result));
        }
        // Whatever is still queued hears that it is abandoned.
        std::lock_guard lock(mutex);
        for (Job& left : jobs)
            if (left.kind == Job::Kind::read)
                left.read.done(ClipboardReadResult::abandonedRead());
        jobs.clear();
    }

    ClipboardReadResult perform(const Job& job)
    {
        ClipboardReadResult result;
        if (broken || !current)
            return result; // noOwner
        const quint64 started = selection.load();
        result.owner = quint32(started);
        result.targets = current->mimeTypes;
        const QStringList fetch = job.read.choose ? job.read.choose(result.targets) : QStringList();
        for (const QString& mime : fetch) {
            if (!result.targets.contains(mime))
                continue;
            if (selection.load() != started || !current)
                return ClipboardReadResult::abandonedRead();
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
                qWarning("wayland clipboard: no pipe: %s", strerror(errno));
                continue;
            }
            zwlr_data_control_offer_v1_receive(current->proxy, mime.toUtf8().constData(), ends[1]);
            ::close(ends[1]);
            QByteArray bytes;
            bool finished = false;
            while (!finished) {
                if (isAbandoned(job) || selection.load() != started) {
                    ::close(ends[0]);
                    return ClipboardReadResult::abandonedRead();
                }
                if (job.read.deadline.hasExpired()) {
                    ::close(ends[0]);
                    result.status = ClipboardReadResult::Status::timedOut;
                    return result;
                }
                const qint64 left = job.read.deadline.remainingTime();
                const short ready = pump(ends[0], POLLIN, left < 0 ? 1000 : int(std::min<qint64>(left, 1000)));
                if (!(ready & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[65536];
                for (;;) {
                    const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
                    if (got > 0) {
                        bytes.append(buffer, got);
                        continue;
                    }
                    if (got < 0 && errno == EINTR)
                        continue;
                    if (got == 0 || errno != EAGAIN)
                        finished = true;
                    break;
                }
            }
            ::close(ends[0]);
            result.data.insert(mime, bytes);
        }
        result.status = ClipboardReadResult::Status::answered;
        return result;
    }

    void write(const Formats& formats)
    {
        if (broken)
            reconnect(nullptr);
        if (broken)
            return;
        if (source) {
            zwlr_data_control_source_v1_destroy(source);
            source = nullptr;
        }
        sourceFormats = formats;
        if (formats.isEmpty()) {
            zwlr_data_control_device_v1_set_selection(device, nullptr);
            wl_display_flush(display);
            return;
        }
        source = zwlr_data_control_manager_v1_create_data_source(manager);
        zwlr_data_control_source_v1_add_listener(source, &sourceListener, this);
        qsizetype unsent = 0;
        for (const auto& [mime, bytes] : formats) {
            zwlr_data_control_source_v1_offer(source, mime.toUtf8().constData());
            // The connection's buffer holds a few dozen requests; a full one must be sent before
            // it takes more, which a busy compositor may not let happen at once.
            if (++unsent >= 32) {
                flushFully();
                unsent = 0;
            }
        }
        zwlr_data_control_device_v1_set_selection(device, source);
        ++ownSelectionsPending;
        wl_display_flush(display);
    }

    // Sends what is buffered, waiting while the compositor is slow to take it (wlroots compares
    // each offered type with all before it), as long as it runs.
    void flushFully()
    {
        while (wl_display_flush(display) < 0 && errno == EAGAIN && !stoppingNow()) {
            pollfd out { wl_display_get_fd(display), POLLOUT, 0 };
            ::poll(&out, 1, 1000);
        }
    }

    void send(const char* mimeType, int fd)
    {
        const QString mime = QString::fromUtf8(mimeType);
        QByteArray bytes;
        for (const auto& [offered, data] : sourceFormats)
            if (offered == mime)
                bytes = data;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        QDeadlineTimer patience(sendPatienceMs);
        qsizetype done = 0;
        while (done < bytes.size() && !patience.hasExpired()) {
            const ssize_t put = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (put > 0) {
                done += put;
                continue;
            }
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0 && errno != EAGAIN)
                break; // the reader went away
            pollfd out { fd, POLLOUT, 0 };
            ::poll(&out, 1, int(std::max<qint64>(1, patience.remainingTime())));
        }
        ::close(fd);
    }

    void selectionEvent(zwlr_data_control_offer_v1* proxy)
    {
        Offer* next = proxy ? static_cast<Offer*>(zwlr_data_control_offer_v1_get_user_data(proxy)) : nullptr;
        if (next) {
            next->seen = {};
            if (next->dropped > 0)
                qInfo("wayland clipboard: an offer of %lld types; the first %lld are read",
                      qint64(next->mimeTypes.size() + next->dropped), qint64(next->mimeTypes.size()));
        }
        if (current && current != next) {
            zwlr_data_control_offer_v1_destroy(current->proxy);
            delete current;
        }
        current = next;
        bool own = false;
        if (next && source && ownSelectionsPending > 0) {
            --ownSelectionsPending;
            own = true;
        }
        offerIncoming = false;
        const quint64 now = selection.fetch_add(1) + 1;
        if (onSelection)
            onSelection(now, own, next == nullptr);
    }

    void bindGlobal(uint32_t name, const char* interface, uint32_t) override
    {
        if (!std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) && !manager)
            manager = static_cast<zwlr_data_control_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    }

    static void offerMimeType(void* data, zwlr_data_control_offer_v1*, const char* mimeType)
    {
        auto* offer = static_cast<Offer*>(data);
        ++offer->connection->eventsSeen;
        if (offer->mimeTypes.size() >= maximumOfferedTypes) {
            ++offer->dropped;
            return;
        }
        const QByteArray mime(mimeType);
        if (offer->seen.contains(mime))
            return;
        offer->seen.insert(mime);
        offer->mimeTypes.append(QString::fromUtf8(mime));
    }
    static constexpr zwlr_data_control_offer_v1_listener offerListener { offerMimeType };

    static void deviceDataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* proxy)
    {
        auto* self = static_cast<Connection*>(data);
        ++self->eventsSeen;
        self->offerIncoming = true;
        auto* offer = new Offer { proxy, {}, {}, 0, self };
        zwlr_data_control_offer_v1_add_listener(proxy, &offerListener, offer);
    }
    static void deviceSelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* proxy)
    {
        static_cast<Connection*>(data)->selectionEvent(proxy);
    }
    static void deviceFinished(void* data, zwlr_data_control_device_v1*)
    {
        auto* self = static_cast<Connection*>(data);
        qWarning("wayland clipboard: the compositor withdrew the clipboard device");
        zwlr_data_control_device_v1_destroy(self->device);
        self->device = nullptr;
        self->broken = true;
    }
    static void devicePrimarySelection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* proxy)
    {
        // Bound at version 1, which has no primary selection; an offer is dropped all the same.
        if (proxy) {
            delete static_cast<Offer*>(zwlr_data_control_offer_v1_get_user_data(proxy));
            zwlr_data_control_offer_v1_destroy(proxy);
        }
    }
    static constexpr zwlr_data_control_device_v1_listener deviceListener { deviceDataOffer, deviceSelection,
                                                                          deviceFinished, devicePrimarySelection };

    static void sourceSend(void* data, zwlr_data_control_source_v1*, const char* mimeType, int32_t fd)
    {
        static_cast<Connection*>(data)->send(mimeType, fd);
    }
    static void sourceCancelled(void* data, zwlr_data_control_source_v1* cancelled)
    {
        auto* self = static_cast<Connection*>(data);
        zwlr_data_control_source_v1_destroy(cancelled);
        if (self->source == cancelled) {
            self->source = nullptr;
            self->ownSelectionsPending = 0;
        }
    }
    static constexpr zwlr_data_control_source_v1_listener sourceListener { sourceSend, sourceCancelled };
};

std::unique_ptr<WaylandPasteboard> WaylandPasteboard::connect()
{
    auto connection = std::make_unique<Connection>();
    if (!connection->open()) {
        if (connection->display)
            qInfo("wayland clipboard: the compositor offers no data-control; the clipboard goes through XWayland");
        return nullptr;
    }
    connection->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (connection->wakeFd < 0)
        return nullptr;
    return std::unique_ptr<WaylandPasteboard>(new WaylandPasteboard(std::move(connection)));
}

WaylandPasteboard::WaylandPasteboard(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection))
{
    // Counts of one run never meet those of another: they start from the time of the start.
    m_lastCount = QDateTime::currentMSecsSinceEpoch() << 10;
    m_count = m_lastCount;
    QPointer<WaylandPasteboard> self(this);
    m_connection->onSelection = [self](quint64 selection, bool own, bool empty) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, selection, own, empty] {
                if (self)
                    self->selectionChanged(selection, own, empty);
            },
            Qt::QueuedConnection);
    };
    // The current selection arrives first, before any read; a connection dropped meanwhile is
    // made again on the thread.
    if (!m_connection->roundTrip())
        m_connection->broken = true;
    m_connection->thread = std::thread([connection = m_connection.get()] { connection->run(); });
    qInfo("wayland clipboard: data-control of the compositor");
}

WaylandPasteboard::~WaylandPasteboard() = default;

void WaylandPasteboard::selectionChanged(quint64 selection, bool own, bool empty)
{
    if (own) {
        // Counted when it was written.
        m_ownContent = true;
        m_empty = false;
        return;
    }
    const bool had = !m_empty;
    m_ownContent = false;
    m_empty = empty;
    if (empty) {
        const qint64 lost = m_count;
        m_count = 0;
        // Only when nothing was copied since: what the handler puts back must not replace that.
        if (had && m_ownerLostHandler && m_connection->selection.load() == selection)
            m_ownerLostHandler(lost);
        return;
    }
    m_count = ++m_lastCount;
    if (m_changeHandler)
        m_changeHandler();
}

qint64 WaylandPasteboard::changeCount()
{
    commit();
    return m_count;
}

PasteboardContent WaylandPasteboard::localContent(const QStringList& wanted) const
{
    ClipboardReadResult result;
    result.status = ClipboardReadResult::Status::answered;
    for (const auto& [mime, bytes] : m_written) {
        result.targets.append(mime);
        result.data.insert(mime, bytes);
    }
    return MimeMapping::contentOfRead(result, wanted);
}

PasteboardContent WaylandPasteboard::readNow(const QStringList& wanted)
{
    commit();
    if (m_ownContent)
        return localContent(wanted);
    PasteboardContent content;
    if (m_empty)
        return content;
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<ClipboardReadResult> result;
    };
    auto shared = std::make_shared<Shared>();
    Connection::Job job;
    job.read = { [wanted](const QStringList& offered) { return MimeMapping::formatsToFetch(wanted, offered); },
                 QDeadlineTimer(synchronousReadMs),
                 [shared](ClipboardReadResult result) {
                     std::lock_guard lock(shared->mutex);
                     shared->result = std::move(result);
                     shared->done.notify_all();
                 } };
    m_connection->post(std::move(job));
    std::unique_lock lock(shared->mutex);
    if (!shared->done.wait_for(lock, std::chrono::milliseconds(synchronousReadMs + 100), [&] { return shared->result.has_value(); })) {
        content.status = PasteboardContent::Status::timedOut;
        return content;
    }
    return MimeMapping::contentOfRead(*shared->result, wanted);
}

void WaylandPasteboard::read(const QStringList& wanted, QDeadlineTimer deadline, std::function<void(PasteboardContent)> done)
{
    commit();
    if (m_ownContent || m_empty) {
        done(m_ownContent ? localContent(wanted) : PasteboardContent {});
        return;
    }
    QPointer<WaylandPasteboard> weak(this);
    auto callback = std::make_shared<std::function<void(PasteboardContent)>>(std::move(done));
    Connection::Job job;
    job.read = { [wanted](const QStringList& offered) { return MimeMapping::formatsToFetch(wanted, offered); },
                 deadline,
                 [weak, wanted, callback](ClipboardReadResult result) {
                     QMetaObject::invokeMethod(
                         weak.data(),
                         [weak, wanted, callback, result = std::move(result)] {
                             if (weak)
                                 (*callback)(MimeMapping::contentOfRead(result, wanted));
                         },
                         Qt::QueuedConnection);
                 } };
    m_connection->post(std::move(job));
}

QStringList WaylandPasteboard::types() { return readNow({}).types; }

std::optional<QString> WaylandPasteboard::string(const QString& type) { return readNow({ type }).string(type); }

std::optional<QByteArray> WaylandPasteboard::data(const QString& type) { return readNow({ type }).bytes(type); }

QList<QUrl> WaylandPasteboard::fileURLs() { return readNow({ PasteboardType::fileURL }).fileURLs; }

bool WaylandPasteboard::canReadFileURLs() { return true; }

void WaylandPasteboard::clearContents()
{
    m_pending = Formats();
    m_pendingTypes.clear();
    if (!m_commitScheduled) {
        m_commitScheduled = true;
        QTimer::singleShot(0, this, [this] { commit(); });
    }
}

void WaylandPasteboard::setString(const QString& value, const QString& type) { setData(value.toUtf8(), type); }

void WaylandPasteboard::setData(const QByteArray& value, const QString& type)
{
    if (!m_pending)
        clearContents();
    QStringList mimes;
    QByteArray bytes = value;
    if (type == PasteboardType::string) {
        // X applications read it through XWayland, which names text by its X targets.
        mimes = MimeMapping::mimeTypesFor(type);
        mimes.append(QStringLiteral("UTF8_STRING"));
    } else if (type == PasteboardType::concealed) {
        mimes = { MimeMapping::passwordHint };
        bytes = "secret";
    } else {
        mimes = MimeMapping::mimeTypesFor(type);
    }
    for (const QString& mime : mimes) {
        if (m_pendingTypes.contains(mime))
            m_pending->removeIf([&](const auto& format) { return format.first == mime; });
        m_pendingTypes.insert(mime);
        m_pending->append({ mime, bytes });
    }
}

void WaylandPasteboard::writeFileURLs(const QList<QUrl>& urls)
{
    if (!m_pending)
        clearContents();
    QByteArray list;
    QByteArray copied("copy");
    for (const QUrl& url : urls) {
        list += url.toEncoded() + "\r\n";
        copied += '\n' + url.toEncoded();
    }
    m_pending->append({ MimeMapping::uriList, list });
    m_pending->append({ MimeMapping::gnomeCopiedFiles, copied });
    m_pendingTypes.insert(MimeMapping::uriList);
    m_pendingTypes.insert(MimeMapping::gnomeCopiedFiles);
    setString(MimeMapping::textOfFileURLs(urls), PasteboardType::string);
}

void WaylandPasteboard::commit()
{
    m_commitScheduled = false;
    if (!m_pending)
        return;
    m_written = std::move(*m_pending);
    m_pending.reset();
    m_pendingTypes.clear();
    m_connection->abandonReads(); // what they read is no longer on the clipboard
    Connection::Job job;
    job.kind = Connection::Job::Kind::write;
    job.write = m_written;
    m_connection->post(std::move(job));
    m_ownContent = !m_written.isEmpty();
    m_empty = m_written.isEmpty();
    m_count = m_empty ? 0 : ++m_lastCount;
}

} // namespace platform
