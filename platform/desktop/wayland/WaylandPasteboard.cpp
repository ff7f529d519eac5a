#include "WaylandPasteboard.h"

#include "../MimeMapping.h"
#include "../SelectionReader.h"
#include "WaylandClient.h"

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QDateTime>
#include <QPointer>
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

struct Offer {
    zwlr_data_control_offer_v1* proxy { nullptr };
    QStringList mimeTypes;
};

} // namespace

// The compositor connection and its thread. Every Wayland object is touched on that thread only,
// once connect() has handed it over.
struct WaylandPasteboard::Connection final : WaylandClient {
    struct Job {
        enum class Kind { read, write } kind { Kind::read };
        SelectionReader::Request read;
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
        if (current) {
            zwlr_data_control_offer_v1_destroy(current->proxy);
            delete current;
        }
        if (source)
            zwlr_data_control_source_v1_destroy(source);
        if (device)
            zwlr_data_control_device_v1_destroy(device);
        if (manager)
            zwlr_data_control_manager_v1_destroy(manager);
        if (wakeFd >= 0)
            ::close(wakeFd);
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
        if (wl_display_get_error(display) != 0 && !broken) {
            broken = true;
            qWarning("wayland clipboard: the compositor connection broke (%s)", strerror(wl_display_get_error(display)));
        }
        return extra >= 0 ? fds[2].revents : 0;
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
            if (!job) {
                pump(-1, 0, -1);
                continue;
            }
            if (job->kind == Job::Kind::write) {
                write(job->write);
                continue;
            }
            SelectionReader::Result result = isAbandoned(*job) ? SelectionReader::Result::abandonedRead() : perform(*job);
            job->read.done(std::move(result));
        }
        // Whatever is still queued hears that it is abandoned.
        std::lock_guard lock(mutex);
        for (Job& left : jobs)
            if (left.kind == Job::Kind::read)
                left.read.done(SelectionReader::Result::abandonedRead());
        jobs.clear();
    }

    SelectionReader::Result perform(const Job& job)
    {
        SelectionReader::Result result;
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
                return SelectionReader::Result::abandonedRead();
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
                    return SelectionReader::Result::abandonedRead();
                }
                if (job.read.deadline.hasExpired()) {
                    ::close(ends[0]);
                    result.status = SelectionReader::Result::Status::timedOut;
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
        result.status = SelectionReader::Result::Status::answered;
        return result;
    }

    void write(const Formats& formats)
    {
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
        for (const auto& [mime, bytes] : formats)
            zwlr_data_control_source_v1_offer(source, mime.toUtf8().constData());
        zwlr_data_control_device_v1_set_selection(device, source);
        ++ownSelectionsPending;
        wl_display_flush(display);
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
        const QString mime = QString::fromUtf8(mimeType);
        if (!offer->mimeTypes.contains(mime))
            offer->mimeTypes.append(mime);
    }
    static constexpr zwlr_data_control_offer_v1_listener offerListener { offerMimeType };

    static void deviceDataOffer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* proxy)
    {
        auto* offer = new Offer { proxy, {} };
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
    if (!connection->connectToCompositor())
        return nullptr;
    if (!connection->seat || !connection->manager) {
        qInfo("wayland clipboard: the compositor offers no data-control; the clipboard goes through XWayland");
        return nullptr;
    }
    connection->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (connection->wakeFd < 0)
        return nullptr;
    connection->device = zwlr_data_control_manager_v1_get_data_device(connection->manager, connection->seat);
    zwlr_data_control_device_v1_add_listener(connection->device, &Connection::deviceListener, connection.get());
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
    // The current selection arrives first, before any read.
    wl_display_roundtrip(m_connection->display);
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
    SelectionReader::Result result;
    result.status = SelectionReader::Result::Status::answered;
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
        std::optional<SelectionReader::Result> result;
    };
    auto shared = std::make_shared<Shared>();
    Connection::Job job;
    job.read = { [wanted](const QStringList& offered) { return MimeMapping::formatsToFetch(wanted, offered); },
                 QDeadlineTimer(synchronousReadMs),
                 [shared](SelectionReader::Result result) {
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
                 [weak, wanted, callback](SelectionReader::Result result) {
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
        m_pending->removeIf([&](const auto& format) { return format.first == mime; });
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
}

void WaylandPasteboard::commit()
{
    m_commitScheduled = false;
    if (!m_pending)
        return;
    m_written = std::move(*m_pending);
    m_pending.reset();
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
