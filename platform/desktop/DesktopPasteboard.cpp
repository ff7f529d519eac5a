#include "DesktopPasteboard.h"
#include "SelectionReader.h"
#include "X11Session.h"
#include "XcbReply.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace platform {

namespace {

const QString textPlain = QStringLiteral("text/plain");
const QString textPlainUtf8 = QStringLiteral("text/plain;charset=utf-8");
const QString uriList = QStringLiteral("text/uri-list");
const QString gnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");
const QString passwordHint = QStringLiteral("x-kde-passwordManagerHint");
const QString pngMime = QStringLiteral("image/png");
const QString tiffMime = QStringLiteral("image/tiff");

// X bookkeeping targets and Qt's in-process image format: never content of their own.
bool isBookkeeping(const QString& format)
{
    static const QStringList dropped { QStringLiteral("TARGETS"), QStringLiteral("TIMESTAMP"),
                                       QStringLiteral("MULTIPLE"), QStringLiteral("SAVE_TARGETS"),
                                       QStringLiteral("DELETE"), QStringLiteral("INSERT_SELECTION"),
                                       QStringLiteral("INSERT_PROPERTY"), QStringLiteral("application/x-qt-image") };
    return dropped.contains(format);
}

bool isPlainText(const QString& format)
{
    return format == textPlain || format.startsWith(QLatin1String("text/plain;"));
}

bool isRTF(const QString& format)
{
    return format == QLatin1String("text/rtf") || format == QLatin1String("application/rtf");
}

// A bitmap type other than PNG that Qt can decode: it stands for the TIFF type.
bool isOtherBitmap(const QString& format)
{
    if (format == pngMime || !format.startsWith(QLatin1String("image/")))
        return false;
    if (format == tiffMime)
        return true;
    static const QList<QByteArray> decodable = QImageReader::supportedMimeTypes();
    return decodable.contains(format.toLatin1()) && format != QLatin1String("image/svg+xml");
}

// The password managers' hint, written "secret" by most, "Secret" or "secret;" by others: its
// writers compare it without regard to case, white space around it or a separator after it.
bool isSecretHint(QByteArray hint)
{
    hint = hint.trimmed();
    while (hint.endsWith(';') || hint.endsWith(',') || hint.endsWith('\0'))
        hint.chop(1);
    return hint.trimmed().compare("secret", Qt::CaseInsensitive) == 0;
}

// The program's type identifiers of what an owner offers under these X targets (or Qt formats).
QStringList typesOffered(const QStringList& formats, const std::function<QByteArray()>& hint)
{
    QStringList out;
    auto add = [&out](const QString& type) {
        if (!out.contains(type))
            out.append(type);
    };
    for (const QString& format : formats) {
        if (isBookkeeping(format))
            continue;
        if (isPlainText(format) || format == QLatin1String("UTF8_STRING") || format == QLatin1String("STRING")
            || format == QLatin1String("TEXT"))
            add(PasteboardType::string);
        else if (isRTF(format))
            add(PasteboardType::rtf);
        else if (format == pngMime)
            add(PasteboardType::png);
        else if (isOtherBitmap(format))
            add(PasteboardType::tiff);
        else if (format == uriList || format == gnomeCopiedFiles)
            add(PasteboardType::fileURL);
        else if (format == passwordHint)
            add(isSecretHint(hint()) ? PasteboardType::concealed : format);
        else
            add(format);
    }
    return out;
}

// The X target a type is read from, of those the owner offers; empty when it offers none.
// Called on the reader's thread: bitmaps is the list of decodable bitmap types made beforehand.
QString targetFor(const QString& type, const QStringList& targets, const QStringList& bitmaps)
{
    auto first = [&targets](std::initializer_list<QLatin1String> preferred) {
        for (QLatin1String name : preferred)
            if (targets.contains(name))
                return QString(name);
        return QString();
    };
    if (type == PasteboardType::string) {
        QString target = first({ QLatin1String("UTF8_STRING"), QLatin1String("text/plain;charset=utf-8"),
                                 QLatin1String("text/plain"), QLatin1String("STRING"), QLatin1String("TEXT") });
        if (target.isEmpty())
            for (const QString& offered : targets)
                if (isPlainText(offered))
                    return offered;
        return target;
    }
    if (type == PasteboardType::rtf)
        return first({ QLatin1String("text/rtf"), QLatin1String("application/rtf") });
    if (type == PasteboardType::png)
        return first({ QLatin1String("image/png") });
    if (type == PasteboardType::tiff) {
        if (targets.contains(tiffMime))
            return tiffMime;
        for (const QString& offered : targets)
            if (bitmaps.contains(offered))
                return offered;
        return {};
    }
    if (type == PasteboardType::fileURL)
        return first({ QLatin1String("text/uri-list"), QLatin1String("x-special/gnome-copied-files") });
    if (type == PasteboardType::concealed)
        return first({ QLatin1String("x-kde-passwordManagerHint") });
    return targets.contains(type) ? type : QString();
}

// The bitmap types other than PNG that stand for the TIFF type.
QStringList otherBitmaps()
{
    QStringList out;
    for (const QByteArray& type : QImageReader::supportedMimeTypes())
        if (isOtherBitmap(QString::fromLatin1(type)))
            out.append(QString::fromLatin1(type));
    return out;
}

QList<QUrl> parseFileList(const QByteArray& bytes, bool gnome)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (gnome && !lines.isEmpty())
        lines.removeFirst(); // "copy" or "cut"
    QList<QUrl> out;
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile())
            out.append(url);
    }
    return out;
}

// What the reader brought back, in the program's types: wanted are the types asked for.
PasteboardContent contentOf(const SelectionReader::Result& result, const QStringList& wanted, const QStringList& bitmaps)
{
    PasteboardContent content;
    switch (result.status) {
    case SelectionReader::Result::Status::timedOut:
        content.status = PasteboardContent::Status::timedOut;
        return content;
    case SelectionReader::Result::Status::abandoned:
        content.status = PasteboardContent::Status::abandoned;
        return content;
    case SelectionReader::Result::Status::noOwner:
        return content;
    case SelectionReader::Result::Status::answered:
        break;
    }
    content.types = typesOffered(result.targets, [&] { return result.data.value(passwordHint); });
    for (const QString& type : wanted) {
        if (!content.types.contains(type))
            continue;
        const QString target = targetFor(type, result.targets, bitmaps);
        const auto it = result.data.constFind(target);
        if (target.isEmpty() || it == result.data.constEnd())
            continue;
        if (type == PasteboardType::fileURL) {
            content.fileURLs = parseFileList(*it, target == gnomeCopiedFiles);
        } else if (type == PasteboardType::string) {
            QByteArray text = *it;
            if (text.endsWith('\0'))
                text.chop(1);
            content.data.insert(type, target == QLatin1String("STRING") ? QString::fromLatin1(text).toUtf8() : text);
        } else {
            content.data.insert(type, *it);
        }
    }
    return content;
}

} // namespace

DesktopPasteboard::DesktopPasteboard(X11Session& session) : m_session(session)
{
    if (!m_session.isValid()) {
        // Without X the clipboard's own signal is all there is; it also fires for our writes.
        connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode != QClipboard::Clipboard)
                return;
            ++m_count;
            if (m_changeHandler)
                m_changeHandler();
        });
        m_count = 1;
        return;
    }

    // Qt's clipboard announces every new owner to the text fields, which then ask the owner on
    // the main thread whether they could paste; a hung owner would stall the program there.
    QGuiApplication::clipboard()->blockSignals(true);
    m_reader = std::make_unique<SelectionReader>();

    xcb_connection_t* c = m_session.connection();
    m_clipboardAtom = m_session.atom("CLIPBOARD");
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        Reply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        if (version)
            m_xfixesFirstEvent = xfixes->first_event;
    }

    m_window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_session.root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    if (m_xfixesFirstEvent)
        xcb_xfixes_select_selection_input(c, m_window, m_clipboardAtom,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
    m_listener = m_session.addListener([this](void* event) { return handleEvent(event); });

    m_recordPath = ownerRecordPath();
    QByteArray recorded;
    if (auto owner = ownerAtStart(recorded)) {
        m_owner = *owner;
        m_count = countFor(m_owner);
        m_fingerprint = recorded;
        recordOwner();
        // The same window may have taken the clipboard again while the program was not running
        // (the same application copying again, or a new one given the window id of one that
        // quit): its answer tells the two apart from the owner that was recorded.
        if (m_owner.window)
            takeFingerprint([this, recorded](const QByteArray& fingerprint) {
                if (!recorded.isEmpty() && !fingerprint.isEmpty() && fingerprint != recorded) {
                    ownerChanged(m_owner);
                    return;
                }
                m_fingerprint = fingerprint;
                recordOwner();
            });
    }
}

QByteArray DesktopPasteboard::fingerprintOf(const SelectionReader::Result& result)
{
    // What the owner offers, and its answer to TIMESTAMP: the time it took the clipboard, as Qt
    // and GTK give it. Owners such as xclip answer every target with their content instead; a
    // short one is taken as it is (hashed), unless the content is marked as not to be kept.
    QByteArray bytes = result.targets.join(QLatin1Char('\n')).toUtf8();
    const auto stamp = result.data.constFind(QStringLiteral("TIMESTAMP"));
    if (stamp != result.data.constEnd()) {
        const bool time = result.wordTargets.contains(QStringLiteral("TIMESTAMP")) && stamp->size() == 4;
        const QStringList types = typesOffered(result.targets, [&] { return result.data.value(passwordHint); });
        const bool keptOut = types.contains(PasteboardType::concealed) || types.contains(PasteboardType::transient)
            || types.contains(PasteboardType::autoGenerated);
        if (time || !keptOut)
            bytes += '\n' + *stamp;
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(32);
}

void DesktopPasteboard::takeFingerprint(std::function<void(const QByteArray&)> then)
{
    constexpr int limit = 1'000; // ms: a capture of the same owner waits behind it
    const Owner asked = m_owner;
    QPointer<DesktopPasteboard> weak(this);
    m_reader->read({ [](const QStringList&) { return QStringList { passwordHint, QStringLiteral("TIMESTAMP") }; }, QDeadlineTimer(limit),
                     [weak, asked, then = std::move(then)](SelectionReader::Result result) {
                         QCoreApplication* application = QCoreApplication::instance();
                         if (!application || result.status != SelectionReader::Result::Status::answered || result.owner != asked.window)
                             return;
                         QMetaObject::invokeMethod(
                             application,
                             [weak, asked, then, fingerprint = fingerprintOf(result)] {
                                 if (weak && weak->m_owner.window == asked.window && weak->m_owner.timestamp == asked.timestamp)
                                     then(fingerprint);
                             },
                             Qt::QueuedConnection);
                     },
                     4096, true });
}

DesktopPasteboard::~DesktopPasteboard()
{
    if (m_session.isValid()) {
        m_session.removeListener(m_listener);
        xcb_destroy_window(m_session.connection(), m_window);
        xcb_flush(m_session.connection());
    }
}

qint64 DesktopPasteboard::countFor(const Owner& owner)
{
    if (!owner.window)
        return 0;
    // X resource ids have 29 bits; the timestamp above them keeps the count positive.
    return (qint64(owner.timestamp) << 29) | qint64(owner.window & 0x1fffffffu);
}

QString DesktopPasteboard::ownerRecordPath()
{
    // Per display and per login session: the runtime folder goes with the session, and so do
    // the X server's timestamps and window ids.
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    QString display = qEnvironmentVariable("DISPLAY");
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]")), QStringLiteral("_"));
    return runtime + QStringLiteral("/com.tavrilo.app/clipboard-owner-") + display;
}

void DesktopPasteboard::recordOwner()
{
    if (m_recordPath.isEmpty())
        return;
    QDir().mkpath(QFileInfo(m_recordPath).absolutePath());
    QSaveFile file(m_recordPath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QByteArray::number(m_owner.window) + ' ' + QByteArray::number(m_owner.timestamp) + ' ' + m_fingerprint + '\n');
    file.commit();
}

std::optional<quint32> DesktopPasteboard::selectionOwner()
{
    xcb_connection_t* c = m_session.connection();
    Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_clipboardAtom), nullptr));
    if (!reply)
        return std::nullopt;
    return reply->owner;
}

std::optional<DesktopPasteboard::Owner> DesktopPasteboard::ownerAtStart(QByteArray& fingerprint)
{
    const std::optional<quint32> window = selectionOwner();
    if (!window)
        return std::nullopt;
    Owner owner { *window, 0 };
    if (!owner.window)
        return owner;
    // X cannot tell when the present owner took the selection (the TIMESTAMP target is not
    // answered by every client, xclip answers it with its content). The previous run wrote
    // down the owner, its ownership time and its fingerprint; the same owner window is taken
    // to mean that nothing was copied since, so it gets the same count, until its fingerprint
    // says otherwise. Any other owner is new to us: its time stays 0.
    QFile file(m_recordPath);
    if (!m_recordPath.isEmpty() && file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
        bool windowOk = false, stampOk = false;
        const quint32 window = fields.value(0).toUInt(&windowOk);
        const quint32 stamp = fields.value(1).toUInt(&stampOk);
        if (windowOk && stampOk && window == owner.window) {
            owner.timestamp = stamp;
            fingerprint = fields.value(2);
        }
    }
    return owner;
}

bool DesktopPasteboard::handleEvent(void* message)
{
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if (!m_xfixesFirstEvent || (event->response_type & 0x7f) != *m_xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->window != m_window || notify->selection != m_clipboardAtom)
        return false;
    Owner owner;
    if (notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER)
        owner = { notify->owner, notify->selection_timestamp };
    ownerChanged(owner);
    return false; // Qt watches the same selection for its own clipboard cache
}

void DesktopPasteboard::ownerChanged(Owner owner)
{
    // Whatever is being read now belongs to the content that just went.
    m_reader->abandon();
    const Owner previous = m_owner;
    // Qt stamps a new ownership with the time of the last event it saw, so an application
    // that copies twice without an event in between takes the selection again under the
    // same time: that is still a new content and needs a new count.
    if (owner.window && owner.window == previous.window && owner.timestamp <= previous.timestamp)
        owner.timestamp = previous.timestamp + 1;
    m_owner = owner;
    recordOwner();
    if (!owner.window) {
        const qint64 lost = m_count;
        m_count = 0;
        if (previous.window)
            QMetaObject::invokeMethod(this, [this, lost] {
                // Another application may have copied since: the clipboard is no longer empty,
                // and whatever the handler would put back must not replace that copy.
                if (m_ownerLostHandler && !m_owner.window && selectionOwner() == 0u)
                    m_ownerLostHandler(lost);
            }, Qt::QueuedConnection);
        return;
    }
    if (owner.window == m_ownWindow && m_ownWritesPending > 0) {
        // The ownership of a write counted when it was made.
        --m_ownWritesPending;
        return;
    }
    m_count = countFor(owner);
    m_fingerprint.clear();
    // Deferred by one turn of the loop: the handler reads the clipboard, which must not
    // happen inside Qt's event dispatch, before Qt has seen this event itself. The owner is
    // looked at after that, so that the reads of the copy itself come first.
    QMetaObject::invokeMethod(this, [this] {
        if (m_changeHandler)
            m_changeHandler();
        QMetaObject::invokeMethod(this, [this] {
            takeFingerprint([this](const QByteArray& fingerprint) {
                m_fingerprint = fingerprint;
                recordOwner();
            });
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

qint64 DesktopPasteboard::changeCount()
{
    commit();
    return m_count;
}

const QMimeData* DesktopPasteboard::current()
{
    commit();
    return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

bool DesktopPasteboard::readsLocally()
{
    commit();
    return !m_session.isValid() || QGuiApplication::clipboard()->ownsClipboard();
}

PasteboardContent DesktopPasteboard::readNow(const QStringList& wanted)
{
    constexpr int limit = 200; // ms
    PasteboardContent content;
    content.status = PasteboardContent::Status::timedOut;
    if (m_owner.window && m_owner.window == m_unansweredOwner.window && m_owner.timestamp == m_unansweredOwner.timestamp)
        return content;
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<SelectionReader::Result> result;
    };
    auto shared = std::make_shared<Shared>();
    static const QStringList bitmaps = otherBitmaps();
    m_reader->read({ [wanted](const QStringList& targets) {
                        QStringList fetch { passwordHint };
                        for (const QString& type : wanted)
                            fetch.append(targetFor(type, targets, bitmaps));
                        return fetch;
                    },
                     QDeadlineTimer(limit),
                     [shared](SelectionReader::Result result) {
                         std::lock_guard lock(shared->mutex);
                         shared->result = std::move(result);
                         shared->done.notify_all();
                     } });
    std::unique_lock lock(shared->mutex);
    if (!shared->done.wait_for(lock, std::chrono::milliseconds(limit + 100), [&] { return shared->result.has_value(); })
        || shared->result->status == SelectionReader::Result::Status::timedOut) {
        m_unansweredOwner = m_owner;
        return content;
    }
    return contentOf(*shared->result, wanted, bitmaps);
}

void DesktopPasteboard::read(const QStringList& wanted, QDeadlineTimer deadline, std::function<void(PasteboardContent)> done)
{
    if (readsLocally()) {
        Pasteboard::read(wanted, deadline, std::move(done));
        return;
    }
    static const QStringList bitmaps = otherBitmaps();
    QPointer<DesktopPasteboard> weak(this);
    auto callback = std::make_shared<std::function<void(PasteboardContent)>>(std::move(done));
    m_reader->read({ [wanted](const QStringList& targets) {
                        // The hint first: whether the content is concealed decides whether any
                        // of it may be read at all, which the caller decides from the types.
                        QStringList fetch { passwordHint };
                        for (const QString& type : wanted)
                            fetch.append(targetFor(type, targets, bitmaps));
                        return fetch;
                    },
                     deadline,
                     [weak, wanted, callback](SelectionReader::Result result) {
                         // Reads still queued when the program ends have no loop to go back to.
                         QCoreApplication* application = QCoreApplication::instance();
                         if (!application)
                             return;
                         QMetaObject::invokeMethod(
                             application,
                             [weak, wanted, callback, result = std::move(result)] {
                                 if (weak)
                                     (*callback)(contentOf(result, wanted, bitmaps));
                             },
                             Qt::QueuedConnection);
                     } });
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
        return QString::fromUtf8(*bytes);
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

bool DesktopPasteboard::canReadFileURLs()
{
    return !fileURLs().isEmpty();
}

QStringList DesktopPasteboard::localTypes()
{
    const QMimeData* mime = current();
    if (!mime)
        return {};
    return typesOffered(mime->formats(), [mime] { return mime->data(passwordHint); });
}

std::optional<QByteArray> DesktopPasteboard::localData(const QString& type)
{
    const QMimeData* mime = current();
    if (!mime)
        return std::nullopt;
    const QStringList formats = mime->formats();
    if (type == PasteboardType::string) {
        if (!std::any_of(formats.begin(), formats.end(), isPlainText))
            return std::nullopt;
        return mime->text().toUtf8();
    }
    if (type == PasteboardType::tiff) {
        // A real TIFF first; any other decodable bitmap serves as the same image.
        if (formats.contains(tiffMime))
            return mime->data(tiffMime);
        for (const QString& format : formats)
            if (isOtherBitmap(format))
                return mime->data(format);
        return std::nullopt;
    }
    if (type == PasteboardType::concealed) {
        if (formats.contains(passwordHint)) {
            QByteArray hint = mime->data(passwordHint);
            if (isSecretHint(hint))
                return hint;
        }
        return std::nullopt;
    }
    for (const QString& format : mimeTypesFor(type))
        if (formats.contains(format))
            return mime->data(format);
    return std::nullopt;
}

QList<QUrl> DesktopPasteboard::localFileURLs()
{
    const QMimeData* mime = current();
    if (!mime)
        return {};
    const QStringList formats = mime->formats();
    if (formats.contains(uriList))
        return parseFileList(mime->data(uriList), false);
    if (formats.contains(gnomeCopiedFiles))
        return parseFileList(mime->data(gnomeCopiedFiles), true);
    return {};
}

QStringList DesktopPasteboard::mimeTypesFor(const QString& type)
{
    if (type == PasteboardType::string)
        return { textPlainUtf8, textPlain };
    if (type == PasteboardType::rtf)
        return { QStringLiteral("text/rtf"), QStringLiteral("application/rtf") };
    if (type == PasteboardType::png)
        return { pngMime };
    if (type == PasteboardType::tiff)
        return { tiffMime };
    if (type == PasteboardType::fileURL)
        return { uriList, gnomeCopiedFiles };
    if (type == PasteboardType::concealed)
        return { passwordHint };
    return { type };
}

QStringList DesktopPasteboard::formatsToFetch(const QStringList& wanted, const QStringList& offered)
{
    static const QStringList bitmaps = otherBitmaps();
    QStringList fetch;
    if (offered.contains(passwordHint))
        fetch.append(passwordHint);
    for (const QString& type : wanted) {
        const QString format = targetFor(type, offered, bitmaps);
        if (!format.isEmpty() && !fetch.contains(format))
            fetch.append(format);
    }
    return fetch;
}

PasteboardContent DesktopPasteboard::contentOfRead(const SelectionReader::Result& result, const QStringList& wanted)
{
    static const QStringList bitmaps = otherBitmaps();
    return contentOf(result, wanted, bitmaps);
}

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
        m_pending->setText(QString::fromUtf8(value));
        return;
    }
    if (type == PasteboardType::concealed) {
        m_pending->setData(passwordHint, "secret");
        return;
    }
    // Both RTF names: editors differ in which one they ask for.
    for (const QString& format : mimeTypesFor(type))
        m_pending->setData(format, value);
}

void DesktopPasteboard::writeFileURLs(const QList<QUrl>& urls)
{
    if (!m_pending)
        clearContents();
    m_pending->setUrls(urls);
    QByteArray copied("copy");
    for (const QUrl& url : urls)
        copied += '\n' + url.toEncoded();
    m_pending->setData(gnomeCopiedFiles, copied);
}

void DesktopPasteboard::commit()
{
    m_commitScheduled = false;
    if (!m_pending)
        return;
    QGuiApplication::clipboard()->setMimeData(m_pending.release(), QClipboard::Clipboard);
    if (!m_session.isValid())
        return; // QClipboard::changed has moved the count already
    m_reader->abandon(); // what it reads is no longer on the clipboard

    xcb_connection_t* c = m_session.connection();
    quint32 owner = selectionOwner().value_or(0);
    const quint32 ourIds = xcb_get_setup(c)->resource_id_base;
    const quint32 ourMask = xcb_get_setup(c)->resource_id_mask;
    const bool ours = owner && (owner & ~ourMask) == ourIds;
    if (ours) {
        m_ownWindow = owner;
        ++m_ownWritesPending;
    } else if (m_ownWindow) {
        // Qt stamps its request with the time of the last event it saw; a selection that changed
        // hands later than that (its owner quit a moment ago) ignores the request. Take it for
        // Qt's owner window at the server's current time, so the write is not lost.
        xcb_set_selection_owner(c, m_ownWindow, m_clipboardAtom, XCB_CURRENT_TIME);
        owner = selectionOwner().value_or(0);
        if (owner == m_ownWindow)
            ++m_ownWritesPending;
    }
    const quint32 stamp = m_owner.timestamp + 1;
    m_owner = { owner, stamp };
    m_count = countFor(m_owner);
}

} // namespace platform
