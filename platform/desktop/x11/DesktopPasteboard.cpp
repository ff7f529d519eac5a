/*
 * Reads and writes the clipboard: from Qt's copy while this program owns it or without an X
 * display, and through SelectionReader when another program owns it. Writes gather in m_pending
 * and reach the clipboard in one piece, on a later turn of the event loop or sooner if a read or
 * changeCount needs them. Reads pass through readsLocally, which commits first, so a read after a
 * write sees that write. Foreign reads either block for a bounded time (readNow) or answer later
 * through a queued call (readForeign).
 */
#include "DesktopPasteboard.h"
#include "SelectionReader.h"
#include "X11Session.h"
#include "platform/desktop/freedesktop/MimeMapping.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

DesktopPasteboard::DesktopPasteboard(X11Session& session) : m_session(session)
{
    if (m_session.isValid()) {
        // Qt's clipboard announces every new owner to the text fields, which then ask the owner
        // on the main thread whether they could paste; a hung owner would stall the program there.
        QGuiApplication::clipboard()->blockSignals(true);
        m_reader = std::make_unique<SelectionReader>();
    }
    // Without a valid session m_reader is still null here; readsLocally is then true, so no path
    // below reaches the reader.
    m_ownership = std::make_unique<ClipboardOwnership>(m_session, m_reader.get());
    connect(m_ownership.get(), &ClipboardOwnership::changed, this, [this] {
        if (m_changeHandler)
            m_changeHandler();
    });
    connect(m_ownership.get(), &ClipboardOwnership::ownerLost, this, [this](qint64 lost) {
        if (m_ownerLostHandler)
            m_ownerLostHandler(lost);
    });
}

DesktopPasteboard::~DesktopPasteboard() = default;

// Commits first, so the count is taken after m_ownership has heard of a write still pending.
qint64 DesktopPasteboard::changeCount()
{
    commit();
    return m_ownership->changeCount();
}

bool DesktopPasteboard::reportsChanges()
{
    // With XFixes every new owner is an event; without X, Qt's clipboard signal moves the count.
    return m_ownership->followsOwners() || !m_session.isValid();
}

const QMimeData* DesktopPasteboard::current()
{
    commit();
    return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

// The commit has to come before the ownership test: a write still in m_pending would otherwise
// leave the previous owner in place, and the read would fetch that owner's content.
bool DesktopPasteboard::readsLocally()
{
    commit();
    return !m_session.isValid() || QGuiApplication::clipboard()->ownsClipboard();
}

// Blocks the calling thread until the reader answers. On a timeout the content is empty with
// status timedOut, and the owner is remembered in m_unansweredOwner, so asking again returns at
// once until the owner changes.
PasteboardContent DesktopPasteboard::readNow(const QStringList& wanted)
{
    constexpr int limit = 200; // ms
    PasteboardContent content;
    content.status = PasteboardContent::Status::timedOut;
    const ClipboardOwnership::Owner owner = m_ownership->owner();
    // Window 0 names no owner, so it never counts as one that failed to answer.
    if (owner.window && owner == m_unansweredOwner)
        return content;
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<SelectionReader::Result> result;
    };
    // Shared with the callback because the wait can end first: a late answer then still finds its
    // mutex and result alive.
    auto shared = std::make_shared<Shared>();
    SelectionReader::Request request;
    request.choose = [wanted](const QStringList& targets) { return MimeMapping::formatsToFetch(wanted, targets); };
    request.deadline = QDeadlineTimer(limit);
    request.done = [shared](SelectionReader::Result result) {
        std::lock_guard lock(shared->mutex);
        shared->result = std::move(result);
        shared->done.notify_all();
    };
    request.owner = expectedOwner();
    m_reader->read(std::move(request));
    std::unique_lock lock(shared->mutex);
    // The wait is 100 ms longer than the reader's deadline, 300 against 200, so the reader can
    // normally report its own timeout first; this bound holds even if it reports nothing.
    if (!shared->done.wait_for(lock, std::chrono::milliseconds(limit + 100), [&] { return shared->result.has_value(); })
        || shared->result->status == SelectionReader::Result::Status::timedOut) {
        m_unansweredOwner = owner;
        return content;
    }
    return MimeMapping::contentOfRead(*shared->result, wanted);
}

quint32 DesktopPasteboard::expectedOwner() const
{
    // A read asked for one owner's content must not return the next one's, which the reader may
    // find before this thread hears of it.
    return m_ownership->followsOwners() ? m_ownership->owner().window : 0;
}

void DesktopPasteboard::read(const QStringList& wanted, QDeadlineTimer deadline, std::function<void(PasteboardContent)> done)
{
    if (readsLocally()) {
        Pasteboard::read(wanted, deadline, std::move(done));
        return;
    }
    // The hint first: whether the content is concealed decides whether any of it may be read
    // at all, which the caller decides from the types.
    SelectionReader::Request request;
    request.choose = [wanted](const QStringList& targets) { return MimeMapping::formatsToFetch(wanted, targets); };
    readForeign(std::move(request), wanted, deadline, std::move(done));
}

// Reads a foreign clipboard in two steps within one request: the first asks for none of the wanted
// types, the second fetches them only if no offered type is in refused.
void DesktopPasteboard::readUnlessOffered(const QSet<QString>& refused, const QStringList& wanted,
                                          QDeadlineTimer deadline, std::function<void(PasteboardContent)> done)
{
    if (readsLocally()) {
        Pasteboard::readUnlessOffered(refused, wanted, deadline, std::move(done));
        return;
    }
    SelectionReader::Request request;
    request.choose = [](const QStringList& targets) { return MimeMapping::formatsToFetch({}, targets); };
    request.chooseMore = [refused, wanted](const SelectionReader::Result& soFar) {
        const QStringList types = MimeMapping::typesOffered(
            soFar.targets, [&] { return soFar.data.value(MimeMapping::passwordHint); });
        // One refused type is enough: the empty list means that no wanted data is requested from
        // the owner.
        for (const QString& type : types)
            if (refused.contains(type))
                return QStringList();
        return MimeMapping::formatsToFetch(wanted, soFar.targets);
    };
    readForeign(std::move(request), wanted, deadline, std::move(done));
}

void DesktopPasteboard::readForeign(SelectionReader::Request request, const QStringList& wanted,
                                    QDeadlineTimer deadline, std::function<void(PasteboardContent)> done)
{
    // The object may be gone when the answer arrives. The queued call therefore targets the
    // application, and weak is tested there, just before use; if the object has gone, done is
    // never called.
    QPointer<DesktopPasteboard> weak(this);
    auto callback = std::make_shared<std::function<void(PasteboardContent)>>(std::move(done));
    request.deadline = deadline;
    request.owner = expectedOwner();
    request.done = [weak, wanted, callback](SelectionReader::Result result) {
        // Reads still queued when the program ends have no loop to go back to.
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [weak, wanted, callback, result = std::move(result)] {
                if (weak)
                    (*callback)(MimeMapping::contentOfRead(result, wanted));
            },
            Qt::QueuedConnection);
    };
    m_reader->read(std::move(request));
}

QStringList DesktopPasteboard::types()
{
    if (!readsLocally())
        return readNow({}).types;
    return localTypes();
}

std::optional<QString> DesktopPasteboard::string(const QString& type)
{
    if (std::optional<QByteArray> bytes = data(type))
        return textFromUtf8(*bytes);
    return std::nullopt;
}

std::optional<QByteArray> DesktopPasteboard::data(const QString& type)
{
    if (!readsLocally())
        return readNow({ type }).bytes(type);
    return localData(type);
}

QList<QUrl> DesktopPasteboard::fileURLs()
{
    if (!readsLocally())
        return readNow({ PasteboardType::fileURL }).fileURLs;
    return localFileURLs();
}

// Costs a full read of the URLs, so with a foreign owner it can block as long as readNow does.
bool DesktopPasteboard::canReadFileURLs()
{
    return !fileURLs().isEmpty();
}

QStringList DesktopPasteboard::localTypes()
{
    const QMimeData* mime = current();
    return mime ? MimeMapping::typesOf(*mime) : QStringList();
}

std::optional<QByteArray> DesktopPasteboard::localData(const QString& type)
{
    const QMimeData* mime = current();
    return mime ? MimeMapping::dataOf(*mime, type) : std::nullopt;
}

QList<QUrl> DesktopPasteboard::localFileURLs()
{
    const QMimeData* mime = current();
    return mime ? MimeMapping::fileURLsOf(*mime) : QList<QUrl>();
}

// Starts an empty entry and drops one not yet committed. The zero timer lets the setters called in
// the same turn fill it before it is published, and the flag keeps repeated clears from queuing
// more timers.
void DesktopPasteboard::clearContents()
{
    m_pending = std::make_unique<QMimeData>();
    if (!m_commitScheduled) {
        m_commitScheduled = true;
        QTimer::singleShot(0, this, [this] { commit(); });
    }
}

void DesktopPasteboard::setString(const QString& value, const QString& type)
{
    // After a commit nothing is pending, so a lone setter starts a new entry that replaces the
    // whole clipboard instead of adding to it.
    if (!m_pending)
        clearContents();
    if (type == PasteboardType::string)
        m_pending->setText(value);
    else
        setData(value.toUtf8(), type);
}

void DesktopPasteboard::setData(const QByteArray& value, const QString& type)
{
    if (!m_pending)
        clearContents();
    if (type == PasteboardType::string) {
        m_pending->setText(textFromUtf8(value));
        return;
    }
    // The value is ignored: the type's presence is expressed by the hint format.
    if (type == PasteboardType::concealed) {
        m_pending->setData(MimeMapping::passwordHint, "secret");
        return;
    }
    // Both RTF names: editors differ in which one they ask for.
    for (const QString& format : MimeMapping::mimeTypesFor(type))
        m_pending->setData(format, value);
}

void DesktopPasteboard::writeFileURLs(const QList<QUrl>& urls)
{
    if (!m_pending)
        clearContents();
    m_pending->setUrls(urls);
    m_pending->setText(MimeMapping::textOfFileURLs(urls));
    QByteArray copied("copy");
    for (const QUrl& url : urls)
        copied += '\n' + url.toEncoded();
    m_pending->setData(MimeMapping::gnomeCopiedFiles, copied);
}

// May run before its timer does; the timer then finds m_pending null and does nothing.
void DesktopPasteboard::commit()
{
    m_commitScheduled = false;
    if (!m_pending)
        return;
    // The clipboard takes ownership of the released data, and m_pending becomes null, which marks
    // the entry as published.
    QGuiApplication::clipboard()->setMimeData(m_pending.release(), QClipboard::Clipboard);
    m_ownership->ownWriteMade();
}

} // namespace platform
