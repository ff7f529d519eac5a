/*
 * Holds the clipboard as a list of (type, bytes) pairs beside a separate list of file URLs. This
 * process writes in steps: clearContents() empties both and moves the change count, then the set
 * and write calls fill them without moving it again. The copy calls replace everything in one
 * change and leave the writes record alone. Reads are served from the two lists, or queue up while
 * holdReads is set.
 */
#include "MemoryPasteboard.h"

namespace platform {

QStringList MemoryPasteboard::types()
{
    ++typeQueries;
    QStringList out;
    for (const auto& [type, bytes] : m_content)
        if (!out.contains(type))
            out.append(type);
    // File URLs are kept outside m_content, so their type has to be added here.
    if (!m_urls.isEmpty() && !out.contains(PasteboardType::fileURL))
        out.append(PasteboardType::fileURL);
    return out;
}

std::optional<QString> MemoryPasteboard::string(const QString& type)
{
    ++reads;
    // data() counts a read as well, so one call of string() adds 2 to reads.
    if (auto bytes = data(type))
        return QString::fromUtf8(*bytes);
    return std::nullopt;
}

std::optional<QByteArray> MemoryPasteboard::data(const QString& type)
{
    ++reads;
    for (const auto& [t, bytes] : m_content)
        if (t == type)
            return bytes;
    return std::nullopt;
}

QList<QUrl> MemoryPasteboard::fileURLs()
{
    ++reads;
    QList<QUrl> out;
    for (const QUrl& url : m_urls)
        if (url.isLocalFile())
            out.append(url);
    return out;
}

void MemoryPasteboard::read(const QStringList& wanted, QDeadlineTimer deadline, std::function<void(PasteboardContent)> done)
{
    if (holdReads)
        m_held.append({ wanted, std::move(done) });
    else
        Pasteboard::read(wanted, deadline, std::move(done));
}

void MemoryPasteboard::answerReads()
{
    // The queue is emptied before any callback runs, so a read that a callback starts while
    // holdReads is set waits for the next call instead of joining this round.
    const QList<HeldRead> held = std::exchange(m_held, {});
    for (const HeldRead& read : held)
        Pasteboard::read(read.wanted, QDeadlineTimer(QDeadlineTimer::Forever), read.done);
}

void MemoryPasteboard::timeOutReads()
{
    const QList<HeldRead> held = std::exchange(m_held, {});
    for (const HeldRead& read : held) {
        PasteboardContent content;
        content.status = PasteboardContent::Status::timedOut;
        read.done(content);
    }
}

void MemoryPasteboard::clearContents()
{
    m_content.clear();
    m_urls.clear();
    writes.clear();
    ++m_changeCount;
}

void MemoryPasteboard::setString(const QString& value, const QString& type)
{
    setData(value.toUtf8(), type);
}

void MemoryPasteboard::setData(const QByteArray& value, const QString& type)
{
    // A second write of a type replaces the first here, while writes keeps both.
    m_content.removeIf([&](const auto& entry) { return entry.first == type; });
    m_content.append({ type, value });
    writes.append({ type, value });
}

void MemoryPasteboard::writeFileURLs(const QList<QUrl>& urls)
{
    m_urls = urls;
    for (const QUrl& url : urls)
        writes.append({ PasteboardType::fileURL, url.toString().toUtf8() });
}

void MemoryPasteboard::copy(const QMap<QString, QByteArray>& content, const QList<QUrl>& urls)
{
    m_content.clear();
    m_urls = urls;
    for (auto it = content.begin(); it != content.end(); ++it)
        m_content.append({ it.key(), it.value() });
    ++m_changeCount;
}

void MemoryPasteboard::copyText(const QString& text)
{
    copy({ { PasteboardType::string, text.toUtf8() } });
}

void MemoryPasteboard::copyFiles(const QList<QUrl>& urls)
{
    m_content.clear();
    m_urls = urls;
    ++m_changeCount;
}

void MemoryPasteboard::loseOwner(const std::function<void()>& meanwhile)
{
    // The handler is told the count from before the loss: if that was 5, it gets 5 while
    // changeCount() already answers 6, or 7 when meanwhile copied something.
    const qint64 lost = m_changeCount;
    m_content.clear();
    m_urls.clear();
    ++m_changeCount;
    if (meanwhile)
        meanwhile();
    if (m_ownerLostHandler)
        m_ownerLostHandler(lost);
}

} // namespace platform
