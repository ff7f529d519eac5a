/*
 * Reads the X11 clipboard on a separate thread, so that waiting for a slow owner happens off the
 * caller's thread. read() queues a job; run() takes one job at a time, and perform() asks the
 * owner for its targets, lets the request choose among them and converts the choices one after
 * another. The queue, the serials and the stop flag are shared under m_mutex. abandon() raises the
 * serial limit and writes to an eventfd, which ends a wait in poll(). The done callback runs on
 * the reader's thread for a job it has taken, otherwise on the thread that called read() or
 * abandon().
 */
#include "SelectionReader.h"
#include "XcbReply.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace platform {

namespace {

using Status = SelectionReader::Result::Status;

// xcb allocates events with malloc, so they are released with free(), not delete.
struct EventDeleter {
    void operator()(xcb_generic_event_t* event) const { std::free(event); }
};
using Event = std::unique_ptr<xcb_generic_event_t, EventDeleter>;

// One conversion's outcome: the bytes, or none when the owner refused the target.
struct Converted {
    // A refusal is still answered, only without bytes; another status means that the wait itself
    // failed and the whole read ends.
    Status status { Status::answered };
    std::optional<QByteArray> bytes;
    // Bits per unit of the property (8, 16 or 32), 0 until one has been read.
    int format { 0 };
};

} // namespace

// The reader's own connection, made and used on its thread alone.
struct SelectionReader::Connection {
    xcb_connection_t* c { nullptr };
    xcb_window_t root { 0 };
    xcb_atom_t clipboard { 0 };
    // The property on the requesting window into which the owner writes its answer.
    xcb_atom_t property { 0 };
    xcb_atom_t targets { 0 };
    xcb_atom_t incr { 0 };
    // Both directions of the atom cache, filled together by intern() and nameAll() and valid for
    // one connection only.
    QHash<xcb_atom_t, QString> names;
    QHash<QString, xcb_atom_t> atoms;

    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }

    // Connects on first use and again after the connection broke. The caches go with the old
    // connection, since a restarted server may number its atoms differently.
    bool ok()
    {
        if (c && !xcb_connection_has_error(c))
            return true;
        if (c)
            xcb_disconnect(c);
        names.clear();
        atoms.clear();
        c = xcb_connect(nullptr, nullptr);
        // xcb_connect() returns an object even when it fails, and that too must be disconnected;
        // it stays in c until the next call or the destructor does so.
        if (xcb_connection_has_error(c))
            return false;
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const QList<xcb_atom_t> found = intern({ QStringLiteral("CLIPBOARD"), QStringLiteral("SORVEL_SELECTION"),
                                                 QStringLiteral("TARGETS"), QStringLiteral("INCR") });
        clipboard = found[0];
        property = found[1];
        targets = found[2];
        incr = found[3];
        return clipboard && property && targets && incr;
    }

    // Gives the atoms in the order of the names, 0 where the server gave no reply. All requests
    // are sent before the first reply is awaited, so many names cost about one round trip.
    QList<xcb_atom_t> intern(const QStringList& wanted)
    {
        std::vector<std::pair<qsizetype, xcb_intern_atom_cookie_t>> cookies;
        QList<xcb_atom_t> out(wanted.size(), 0);
        for (qsizetype i = 0; i < wanted.size(); ++i) {
            if (const auto it = atoms.constFind(wanted[i]); it != atoms.constEnd()) {
                out[i] = *it;
                continue;
            }
            const QByteArray name = wanted[i].toUtf8();
            cookies.push_back({ i, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()) });
        }
        for (const auto& [i, cookie] : cookies) {
            Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
            if (!reply)
                continue;
            out[i] = reply->atom;
            atoms.insert(wanted[i], reply->atom);
            names.insert(reply->atom, wanted[i]);
        }
        return out;
    }

    // Names the atoms with the same batching as intern(). The order is kept, while duplicates and
    // atoms without a name are left out, so the result can be shorter than the list.
    QStringList nameAll(const QList<xcb_atom_t>& list)
    {
        std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> cookies;
        for (xcb_atom_t atom : list)
            if (atom && !names.contains(atom))
                cookies.push_back({ atom, xcb_get_atom_name(c, atom) });
        for (const auto& [atom, cookie] : cookies) {
            Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, cookie, nullptr));
            if (!reply)
                continue;
            const QString name = QString::fromUtf8(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
            names.insert(atom, name);
            atoms.insert(name, atom);
        }
        QStringList out;
        for (xcb_atom_t atom : list)
            if (const auto it = names.constFind(atom); it != names.constEnd() && !out.contains(*it))
                out.append(*it);
        return out;
    }
};

SelectionReader::SelectionReader()
{
    // Non-blocking, so that neither abandon() nor the reader can hang on it. It must exist before
    // the thread starts, which polls it.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread([this] { run(); });
}

SelectionReader::~SelectionReader()
{
    {
        // Set before abandon(), so that no job can enter the queue after it has been emptied.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_wake.notify_all();
    }
    abandon();
    // The thread may still be polling the eventfd, so it is closed only after the join.
    m_thread.join();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void SelectionReader::read(Request request)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            // A read someone is waiting for goes ahead of the queued background ones.
            auto at = m_jobs.end();
            if (!request.background)
                at = std::find_if(m_jobs.begin(), m_jobs.end(), [](const Job& job) { return job.request.background; });
            // The serial follows the order of the calls, not the place in the queue, so a
            // foreground job ahead of older ones still has the higher serial.
            m_jobs.insert(at, { std::move(request), m_nextSerial++ });
            m_wake.notify_one();
            return;
        }
    }
    // Called with the mutex released, so that the callback may itself call read() or abandon().
    if (request.done)
        request.done(Result::abandonedRead());
}

void SelectionReader::abandon()
{
    std::deque<Job> dropped;
    {
        std::lock_guard lock(m_mutex);
        // Covers every job queued so far, including the one being performed: if the next serial is
        // 3, jobs 0 to 2 are abandoned and the next read, with serial 3, is not.
        m_abandonedBefore = m_nextSerial;
        dropped.swap(m_jobs);
    }
    if (m_wakeFd >= 0) {
        // Wakes a read that is waiting in poll(). If none is, the count stays and merely ends a
        // later poll() early, which then drains it.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }
    for (Job& job : dropped)
        if (job.request.done)
            job.request.done(Result::abandonedRead());
}

bool SelectionReader::isAbandoned(const Job& job)
{
    std::lock_guard lock(m_mutex);
    return job.serial < m_abandonedBefore;
}

void SelectionReader::run()
{
    Connection x;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping && m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        Result result = perform(x, job);
        // abandon() may have come after the last check in perform(); a finished result is then
        // replaced, so that the caller doesn't get data it gave up.
        if (result.status != Status::abandoned && isAbandoned(job))
            result = Result::abandonedRead();
        if (job.request.done)
            job.request.done(std::move(result));
    }
}

SelectionReader::Result SelectionReader::perform(Connection& x, const Job& job)
{
    Result result;
    if (isAbandoned(job)) {
        result.status = Status::abandoned;
        return result;
    }
    if (!x.ok())
        return result; // no server to ask: nothing on the clipboard

    xcb_connection_t* c = x.c;
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, x.clipboard), nullptr));
    if (!owner || !owner->owner)
        return result;
    result.owner = owner->owner;

    // A window of its own for every read: an answer that comes after its read gave up goes to a
    // window that no longer exists, never into the next read.
    const xcb_window_t window = xcb_generate_id(c);
    // Property changes are selected at creation, before the owner can write anything, so no piece
    // of an incremental answer goes unnoticed.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x.root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    struct WindowGuard {
        xcb_connection_t* c;
        xcb_window_t window;
        ~WindowGuard()
        {
            xcb_destroy_window(c, window);
            // The destroy request would otherwise sit in xcb's buffer until the next read, as the
            // thread may now sleep.
            xcb_flush(c);
        }
    } guard { c, window };

    // The next event that matches, or a status when the deadline passed, the read was abandoned
    // or the connection broke.
    auto waitFor = [&](auto matches, Status& status) -> Event {
        // Events already in xcb's queue are looked at first, because poll() sees only the socket
        // and would sleep over them. Those that don't match are freed and lost.
        for (;;) {
            while (Event event { xcb_poll_for_event(c) })
                if (matches(event.get()))
                    return event;
            if (xcb_connection_has_error(c)) {
                status = Status::noOwner;
                return nullptr;
            }
            if (isAbandoned(job)) {
                status = Status::abandoned;
                return nullptr;
            }
            const qint64 remaining = job.request.deadline.remainingTime();
            if (remaining == 0) {
                status = Status::timedOut;
                return nullptr;
            }
            pollfd fds[2] = { { xcb_get_file_descriptor(c), POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
            // Sleeps at most a second when there is a deadline, and the loop then checks
            // everything again; the cap also keeps the value within an int. A deadline that never
            // expires gives -1, a wait without limit.
            if (::poll(fds, m_wakeFd >= 0 ? 2 : 1, remaining < 0 ? -1 : int(std::min<qint64>(remaining, 1000))) > 0
                && (fds[1].revents & POLLIN)) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &count, sizeof count);
            }
        }
    };

    // Reads and deletes the property; deleting it is what asks an incremental owner for more.
    const qsizetype maxBytes = job.request.maxBytes;
    auto takeProperty = [&](QByteArray& bytes, xcb_atom_t& type, int& format) -> bool {
        // The length is counted in 32-bit words and rounded up: a limit of 10 bytes asks for 3
        // words, so 12 bytes still pass. A negative limit means none.
        const uint32_t words = maxBytes < 0 ? UINT32_MAX / 4 : uint32_t((maxBytes + 3) / 4);
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, 1, window, x.property, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr));
        if (!reply || reply->bytes_after > 0)
            return false; // or more than may be taken
        type = reply->type;
        format = reply->format;
        bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
        return true;
    };

    auto convert = [&](xcb_atom_t target) -> Converted {
        Converted out;
        xcb_convert_selection(c, window, x.clipboard, target, x.property, XCB_CURRENT_TIME);
        // Polling for events doesn't send buffered requests; without the flush the owner would
        // never hear of this one and the wait would run out.
        xcb_flush(c);
        Event event = waitFor([&](xcb_generic_event_t* e) {
            // The high bit marks an event sent by another client, as a selection owner's answer
            // is: 159 & 0x7f = 31, XCB_SELECTION_NOTIFY.
            if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                return false;
            auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(e);
            return notify->requestor == window && notify->selection == x.clipboard && notify->target == target;
        }, out.status);
        if (!event)
            return out;
        if (reinterpret_cast<xcb_selection_notify_event_t*>(event.get())->property == XCB_NONE)
            return out; // refused
        QByteArray bytes;
        xcb_atom_t type = 0;
        if (!takeProperty(bytes, type, out.format))
            return out;
        if (type != x.incr) {
            out.bytes = std::move(bytes);
            return out;
        }
        // The owner announces at least as many bytes as it will send.
        if (maxBytes >= 0 && bytes.size() >= 4 && *reinterpret_cast<const uint32_t*>(bytes.constData()) > uint32_t(maxBytes))
            return out;
        // Incremental: each new value of the property is one more piece, an empty one the end.
        QByteArray whole;
        // Taking the INCR property above has already told the owner to start. Our own deletions
        // raise property events too, which the test for XCB_PROPERTY_NEW_VALUE leaves out.
        for (;;) {
            Event piece = waitFor([&](xcb_generic_event_t* e) {
                if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    return false;
                auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(e);
                return notify->window == window && notify->atom == x.property && notify->state == XCB_PROPERTY_NEW_VALUE;
            }, out.status);
            if (!piece)
                return out;
            if (!takeProperty(bytes, type, out.format))
                return out;
            if (bytes.isEmpty())
                break;
            whole += bytes;
            // takeProperty() limits each piece alone, this the sum: with a limit of 10, two pieces
            // of 6 bytes each pass, but their 12 together end the conversion without bytes.
            if (maxBytes >= 0 && whole.size() > maxBytes)
                return out;
        }
        out.bytes = std::move(whole);
        return out;
    };

    const Converted offered = convert(x.targets);
    if (offered.status != Status::answered) {
        result.status = offered.status;
        return result;
    }
    result.status = Status::answered;
    // A target list is an array of atoms, which are 32-bit units; an answer in another format is
    // not read as one.
    if (!offered.bytes || offered.format != 32)
        return result; // an owner that offers nothing
    QList<xcb_atom_t> atoms;
    const auto* list = reinterpret_cast<const xcb_atom_t*>(offered.bytes->constData());
    for (qsizetype i = 0; i < offered.bytes->size() / qsizetype(sizeof(xcb_atom_t)); ++i)
        atoms.append(list[i]);
    result.targets = x.nameAll(atoms);

    // Converts one target at a time, since all answers arrive in the same property. A refused
    // target is skipped, but a failed wait clears the data, so a partial set isn't passed on as
    // complete.
    auto fetch = [&](const QStringList& chosen) -> bool {
        const QList<xcb_atom_t> chosenAtoms = x.intern(chosen);
        for (qsizetype i = 0; i < chosen.size(); ++i) {
            // A target that was already fetched isn't asked for again, so chooseMore may name it
            // once more.
            if (!chosenAtoms[i] || result.data.contains(chosen[i]))
                continue;
            Converted converted = convert(chosenAtoms[i]);
            if (converted.status != Status::answered) {
                result.status = converted.status;
                result.data.clear();
                return false;
            }
            if (converted.bytes)
                result.data.insert(chosen[i], std::move(*converted.bytes));
            if (converted.bytes && converted.format == 32)
                result.wordTargets.append(chosen[i]);
        }
        return true;
    };
    // Both choosers run on the reader's thread, while the owner may still be asked for more.
    if (job.request.choose && !fetch(job.request.choose(result.targets)))
        return result;
    // The second round sees the data of the first, so its choice can depend on what actually
    // arrived and not just on what was offered.
    if (job.request.chooseMore)
        fetch(job.request.chooseMore(result));
    return result;
}

} // namespace platform
