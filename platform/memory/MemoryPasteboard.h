#pragma once

#include "platform/Pasteboard.h"

#include <QMap>

namespace platform {

// An in-process clipboard with the real one's contract: every write moves the change count on,
// reads never do. A test puts content on it as another application would, with copy().
class MemoryPasteboard final : public Pasteboard {
public:
    qint64 changeCount() override { return m_changeCount; }
    QStringList types() override;
    std::optional<QString> string(const QString& type) override;
    std::optional<QByteArray> data(const QString& type) override;
    QList<QUrl> fileURLs() override;
    bool canReadFileURLs() override { return !fileURLs().isEmpty(); }

    // Answers at once unless holdReads is set; then the read waits for answerReads() or
    // timeOutReads(), as with an owner that is slow to answer or never does.
    void read(const QStringList& wanted, QDeadlineTimer deadline, std::function<void(PasteboardContent)> done) override;
    bool holdReads { false };
    void answerReads();
    void timeOutReads();
    qsizetype heldReads() const { return m_held.size(); }

    void clearContents() override;
    void setString(const QString& value, const QString& type) override;
    void setData(const QByteArray& value, const QString& type) override;
    void writeFileURLs(const QList<QUrl>& urls) override;

    // Another application copies: the content is replaced in one change, file URLs (as a file
    // manager offers them beside their names as text) included.
    void copy(const QMap<QString, QByteArray>& content, const QList<QUrl>& urls = {});
    void copyText(const QString& text);
    void copyFiles(const QList<QUrl>& urls);

    // Fires the handlers a real clipboard would call.
    void announceChange() { if (m_changeHandler) m_changeHandler(); }
    // Set, the clipboard is one that tells of every change (a test then calls announceChange()).
    bool reportsEveryChange { false };
    bool reportsChanges() override { return reportsEveryChange; }
    // The owner quits: the content goes and the count moves, as on X11. meanwhile runs between
    // the loss and the handler, as a poll of the clipboard may.
    void loseOwner(const std::function<void()>& meanwhile = {});

    // What the last writes of this process put there, in order: (type, bytes).
    QList<std::pair<QString, QByteArray>> writes;
    int reads { 0 };
    int typeQueries { 0 }; // calls of types(), which reads no content

private:
    struct HeldRead {
        QStringList wanted;
        std::function<void(PasteboardContent)> done;
    };
    QList<HeldRead> m_held;
    qint64 m_changeCount { 1 };
    QList<std::pair<QString, QByteArray>> m_content; // in the order written
    QList<QUrl> m_urls;
};

} // namespace platform
