#include "SelectionReader.h"
#include "XcbReply.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_set>
#include <vector>

namespace platform {

namespace {

using Status = SelectionReader::Result::Status;

struct EventDeleter {
    void operator()(xcb_generic_event_t* event) const { std::free(event); }
};
using Event = std::unique_ptr<xcb_generic_event_t, EventDeleter>;

// One conversion's outcome: the bytes, or none when the owner refused the target.
struct Converted {
    Status status { Status::answered };
    std::optional<QByteArray> bytes;
    int format { 0 };
};

// How long an owner that is sending an incremental transfer may take over each piece before it
// counts as stuck, and how long a whole transfer may take. A transfer still coming in is an
// answer, so the read's own deadline does not cut it short.
constexpr int pieceLimit = 2'000;     // ms
constexpr int transferLimit = 60'000; // ms
// How long an answer asked for before a read was abandoned is still waited for, so that the
// transfer it may start is not left waiting for a requestor that went away.
constexpr int answerGrace = 250; // ms
// The most target names taken from one owner: real applications offer a few dozen, and every
// name is one more round trip to the server.
constexpr qsizetype maxTargets = 1'000;
// Atom names kept between reads; an owner that offers new names on every copy does not grow it
// for ever.
constexpr qsizetype maxKnownAtoms = 20'000;

} // namespace

// The reader's own connection, made and used on its thread alone.
struct SelectionReader::Connection {
    xcb_connection_t* c { nullptr };
    xcb_window_t root { 0 };
    xcb_atom_t clipboard { 0 };
    xcb_atom_t property { 0 };
    xcb_atom_t targets { 0 };
    xcb_atom_t incr { 0 };
    // The first event number of XFixes, whose owner events on this connection tell which owner
    // an answer came from; none without it.
    std::optional<uint8_t> xfixesEvent;
    xcb_window_t watch { 0 }; // the window the owner events arrive on
    QHash<xcb_atom_t, QString> names;
    QHash<QString, xcb_atom_t> atoms;

    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }

    bool ok()
    {
        if (c && !xcb_connection_has_error(c))
            return true;
        if (c)
            xcb_disconnect(c);
        names.clear();
        atoms.clear();
        xfixesEvent.reset();
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c))
            return false;
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const QList<xcb_atom_t> found = intern({ QStringLiteral("CLIPBOARD"), QStringLiteral("SORVEL_SELECTION"),
                                                 QStringLiteral("TARGETS"), QStringLiteral("INCR") });
        clipboard = found[0];
        property = found[1];
        targets = found[2];
        incr = found[3];
        if (!clipboard || !property || !targets || !incr)
            return false;
        watchOwners();
        return true;
    }

    void watchOwners()
    {
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (!xfixes || !xfixes->present)
            return;
        Reply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        if (!version)
            return;
        watch = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, watch, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_xfixes_select_selection_input(c, watch, clipboard,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xfixesEvent = xfixes->first_event;
    }

    // The request number the server had reached when the clipboard changed hands, when the
    // event says so.
    std::optional<uint32_t> ownerChange(const xcb_generic_event_t* event) const
    {
        if (!xfixesEvent || (event->response_type & 0x7f) != *xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY)
            return std::nullopt;
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection != clipboard)
            return std::nullopt;
        return event->full_sequence;
    }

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

    // The names of the atoms, each once, in the order offered, at most maxTargets of them. An
    // owner may offer the same atom many times or a great many of them: each distinct atom is
    // looked at once, and only so many are asked for.
    QStringList nameAll(const QList<xcb_atom_t>& list)
    {
        if (names.size() > maxKnownAtoms) {
            names.clear();
            atoms.clear();
        }
        std::vector<xcb_atom_t> distinct;
        std::unordered_set<xcb_atom_t> seen;
        for (xcb_atom_t atom : list) {
            if (qsizetype(distinct.size()) == maxTargets)
                break;
            if (atom && seen.insert(atom).second)
                distinct.push_back(atom);
        }
        std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> cookies;
        for (xcb_atom_t atom : distinct)
            if (!names.contains(atom))
                cookies.push_back({ atom, xcb_get_atom_name(c, atom) });
        for (const auto& [atom, cookie] : cookies) {
            Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, cookie, nullptr));
            if (!reply)
                continue;
            const QString name = QString::fromUtf8(xcb_get_atom_name_name(reply.get()),
                                                   xcb_get_atom_name_name_length(reply.get()));
            names.insert(atom, name);
            atoms.insert(name, atom);
        }
        // Two atoms never share a name, so the names are distinct as well.
        QStringList out;
        out.reserve(qsizetype(distinct.size()));
        for (xcb_atom_t atom : distinct)
            if (const auto it = names.constFind(atom); it != names.constEnd())
                out.append(*it);
        return out;
    }
};

SelectionReader::SelectionReader()
{
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread([this] { run(); });
}

SelectionReader::~SelectionReader()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_wake.notify_all();
    }
    abandon();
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
            m_jobs.insert(at, { std::move(request), m_nextSerial++ });
            m_wake.notify_one();
            return;
        }
    }
    if (request.done)
        request.done(Result::abandonedRead());
}

void SelectionReader::abandon()
{
    std::deque<Job> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_abandonedBefore = m_nextSerial;
        dropped.swap(m_jobs);
    }
    if (m_wakeFd >= 0) {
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

bool SelectionReader::isStopping()
{
    std::lock_guard lock(m_mutex);
    return m_stopping;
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
        // Without the owner events of its own connection the reader cannot tell an answer of the
        // owner it asked from one of the next: once the clipboard changed hands, none is kept.
        if (result.status != Status::abandoned && !x.xfixesEvent && isAbandoned(job))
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
    const xcb_get_selection_owner_cookie_t ownerCookie = xcb_get_selection_owner(c, x.clipboard);
    // Owner events from here on are changes after the owner this read asks.
    const uint32_t asked = ownerCookie.sequence;
    Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(c, ownerCookie, nullptr));
    if (!owner || !owner->owner)
        return result;
    result.owner = owner->owner;
    if (job.request.owner && job.request.owner != result.owner) {
        result.status = Status::abandoned; // the owner the caller meant is gone
        return result;
    }

    // A window of its own for every read: an answer that comes after its read gave up goes to a
    // window that no longer exists, never into the next read.
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x.root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    struct WindowGuard {
        xcb_connection_t* c;
        xcb_window_t window;
        ~WindowGuard()
        {
            xcb_destroy_window(c, window);
            xcb_flush(c);
        }
    } guard { c, window };

    // The request number of the first change of owner after the one asked, once seen.
    std::optional<uint32_t> changedAt;

    // The next event that matches, or a status when the deadline passed, the read was abandoned
    // (only when it heeds that), the reader is going away or the connection broke. Every event
    // on the way is looked at for a change of owner.
    auto waitFor = [&](auto matches, Status& status, const QDeadlineTimer& deadline, bool heedAbandon) -> Event {
        for (;;) {
            while (Event event { xcb_poll_for_event(c) }) {
                if (const std::optional<uint32_t> at = x.ownerChange(event.get()); at && *at >= asked && !changedAt)
                    changedAt = at;
                if (matches(event.get()))
                    return event;
            }
            if (xcb_connection_has_error(c)) {
                status = Status::noOwner;
                return nullptr;
            }
            if (isStopping() || (heedAbandon && isAbandoned(job))) {
                status = Status::abandoned;
                return nullptr;
            }
            const qint64 remaining = deadline.remainingTime();
            if (remaining == 0) {
                status = Status::timedOut;
                return nullptr;
            }
            pollfd fds[2] = { { xcb_get_file_descriptor(c), POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
            if (::poll(fds, m_wakeFd >= 0 ? 2 : 1, remaining < 0 ? -1 : int(std::min<qint64>(remaining, 1000))) > 0
                && (fds[1].revents & POLLIN)) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &count, sizeof count);
            }
        }
    };
    auto isNewPiece = [&](xcb_generic_event_t* e) {
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(e);
        return notify->window == window && notify->atom == x.property && notify->state == XCB_PROPERTY_NEW_VALUE;
    };

    // Reads the property and deletes it, also when it is more than may be taken (then false and
    // no bytes): an owner waits for that deletion before it sends the next piece or serves the
    // next request, so a property is never left behind.
    const qsizetype maxBytes = job.request.maxBytes;
    auto takeProperty = [&](QByteArray& bytes, xcb_atom_t& type, int& format) -> bool {
        const uint32_t words = maxBytes < 0 ? UINT32_MAX / 4 : uint32_t((maxBytes + 3) / 4);
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, 1, window, x.property, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr));
        bytes.clear();
        if (!reply)
            return false;
        type = reply->type;
        format = reply->format;
        if (reply->bytes_after > 0) {
            // The server deletes a property on reading only when it was read to its end.
            xcb_delete_property(c, window, x.property);
            xcb_flush(c);
            return false;
        }
        bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
        return true;
    };

    // Takes the rest of an incremental transfer without keeping it: the owner serves nobody
    // else until it has sent its last piece, and there is no other way to tell it to stop.
    // Ends at the empty last piece, when the owner stops sending or after transferLimit.
    auto drain = [&] {
        const QDeadlineTimer whole(transferLimit);
        for (;;) {
            QDeadlineTimer next(std::min<qint64>(pieceLimit, whole.remainingTime()));
            Status ignored = Status::answered;
            if (!waitFor(isNewPiece, ignored, next, false))
                return;
            Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                c, xcb_get_property(c, 1, window, x.property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
            if (!reply || reply->bytes_after == 0)
                return; // the last piece, read and so deleted
            xcb_delete_property(c, window, x.property);
            xcb_flush(c);
        }
    };

    // Whatever the owner answered to a conversion this read no longer wants is taken to its end.
    auto release = [&](xcb_generic_event_t* answer) {
        if (reinterpret_cast<xcb_selection_notify_event_t*>(answer)->property == XCB_NONE)
            return;
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, x.property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
        const bool incremental = reply && reply->type == x.incr;
        xcb_delete_property(c, window, x.property);
        xcb_flush(c);
        if (incremental)
            drain();
    };

    auto convert = [&](xcb_atom_t target) -> Converted {
        Converted out;
        if (isAbandoned(job)) {
            out.status = Status::abandoned;
            return out;
        }
        const uint32_t sent = xcb_convert_selection(c, window, x.clipboard, target, x.property, XCB_CURRENT_TIME)
                                  .sequence;
        xcb_flush(c);
        auto isAnswer = [&](xcb_generic_event_t* e) {
            if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                return false;
            auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(e);
            return notify->requestor == window && notify->selection == x.clipboard && notify->target == target;
        };
        Event event = waitFor(isAnswer, out.status, job.request.deadline, true);
        if (!event) {
            // The owner may be about to answer what was asked before the read was given up.
            Status late = Status::answered;
            if (out.status == Status::abandoned && !isStopping())
                if (Event answer = waitFor(isAnswer, late, QDeadlineTimer(answerGrace), false))
                    release(answer.get());
            return out;
        }
        if (changedAt && *changedAt < sent) {
            // The request reached the next owner: its answer is not of the content read.
            release(event.get());
            out.status = Status::abandoned;
            return out;
        }
        if (reinterpret_cast<xcb_selection_notify_event_t*>(event.get())->property == XCB_NONE)
            return out; // refused
        QByteArray bytes;
        xcb_atom_t type = 0;
        const bool taken = takeProperty(bytes, type, out.format);
        if (type != x.incr) {
            if (taken)
                out.bytes = std::move(bytes);
            return out; // or more than may be taken: read as refused
        }
        // The owner announces at least as many bytes as it will send.
        if (!taken
            || (maxBytes >= 0 && bytes.size() >= 4
                && *reinterpret_cast<const uint32_t*>(bytes.constData()) > uint32_t(maxBytes))) {
            drain();
            return out;
        }
        // Incremental: each new value of the property is one more piece, an empty one the end.
        // The owner that keeps sending is answering, and what it sends is the content that was
        // asked for: a piece may take pieceLimit, the whole transfer transferLimit, whatever the
        // read's deadline, and a change of owner meanwhile does not cut it short.
        const QDeadlineTimer whole(transferLimit);
        QByteArray all;
        for (;;) {
            QDeadlineTimer next(std::min<qint64>(pieceLimit, whole.remainingTime()));
            Event piece = waitFor(isNewPiece, out.status, next, false);
            if (!piece)
                return out; // the owner stopped sending, or the reader is going away
            if (!takeProperty(bytes, type, out.format)) {
                drain();
                return out;
            }
            if (bytes.isEmpty())
                break;
            all += bytes;
            if (maxBytes >= 0 && all.size() > maxBytes) {
                drain();
                return out;
            }
        }
        out.bytes = std::move(all);
        return out;
    };

    const Converted offered = convert(x.targets);
    if (offered.status != Status::answered) {
        result.status = offered.status;
        return result;
    }
    result.status = Status::answered;
    if (!offered.bytes || offered.format != 32)
        return result; // an owner that offers nothing
    QList<xcb_atom_t> atoms;
    const auto* list = reinterpret_cast<const xcb_atom_t*>(offered.bytes->constData());
    const qsizetype count = offered.bytes->size() / qsizetype(sizeof(xcb_atom_t));
    atoms.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        atoms.append(list[i]);
    result.targets = x.nameAll(atoms);

    auto fetch = [&](const QStringList& chosen) -> bool {
        const QList<xcb_atom_t> chosenAtoms = x.intern(chosen);
        for (qsizetype i = 0; i < chosen.size(); ++i) {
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
    if (job.request.choose && !fetch(job.request.choose(result.targets)))
        return result;
    if (job.request.chooseMore)
        fetch(job.request.chooseMore(result));
    return result;
}

} // namespace platform
