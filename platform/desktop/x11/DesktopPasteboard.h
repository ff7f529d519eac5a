#pragma once

#include "platform/Pasteboard.h"
#include "platform/desktop/x11/ClipboardOwnership.h"
#include "platform/desktop/x11/SelectionReader.h"

#include <QObject>

#include <memory>

class QMimeData;

// The CLIPBOARD selection through QClipboard, in the program's type identifiers: the types map
// to MIME types as MimeMapping says, and the change count is ClipboardOwnership's. Reading never
// changes the clipboard.
//
// Every read is a round trip to the owning client, so only the formats asked for are fetched.
// Another application's content is read by a SelectionReader, on a connection and a thread of
// its own: read() never makes the main loop wait for the owner. The synchronous reads wait for
// it a fifth of a second at most, and not at all for an owner that let them down before. Qt's
// own clipboard is kept from asking other applications anything on the main thread: its change
// signals are blocked (text fields would otherwise ask whether they can paste).
//
// Main thread only.
namespace platform {

class X11Session;

class DesktopPasteboard final : public QObject, public Pasteboard {
    Q_OBJECT
public:
    // Without an X session (another Qt platform) the count moves on QClipboard's own change
    // signal instead.
    explicit DesktopPasteboard(X11Session& session);
    ~DesktopPasteboard() override;

    qint64 changeCount() override;
    QStringList types() override;
    std::optional<QString> string(const QString& type) override;
    std::optional<QByteArray> data(const QString& type) override;
    QList<QUrl> fileURLs() override;
    bool canReadFileURLs() override;
    void read(const QStringList& wanted, QDeadlineTimer deadline, std::function<void(PasteboardContent)> done) override;
    // In one read on the reader's thread: the password hint's bytes decide there whether the
    // content is asked for.
    void readUnlessOffered(const QSet<QString>& refused, const QStringList& wanted, QDeadlineTimer deadline,
                           std::function<void(PasteboardContent)> done) override;

    void clearContents() override;
    void setString(const QString& value, const QString& type) override;
    void setData(const QByteArray& value, const QString& type) override;
    void writeFileURLs(const QList<QUrl>& urls) override;
    bool reportsChanges() override;

private:
    const QMimeData* current();
    // Whether reads are answered here: the content is this program's own, or there is no X.
    bool readsLocally();
    QStringList localTypes();
    std::optional<QByteArray> localData(const QString& type);
    QList<QUrl> localFileURLs();
    // The owner a read of another application's content is meant for; 0: whoever owns it.
    quint32 expectedOwner() const;
    // Another application's content, waited for a short time at most.
    PasteboardContent readNow(const QStringList& wanted);
    // Hands a read of another application's content to the reader; done runs on the main thread.
    void readForeign(SelectionReader::Request request, const QStringList& wanted, QDeadlineTimer deadline,
                     std::function<void(PasteboardContent)> done);
    void commit();

    X11Session& m_session;

    // clearContents() then set…() calls build one write: it goes out as a whole, when it is
    // read back (changeCount() and every read) or at the latest on the next turn of the loop.
    std::unique_ptr<QMimeData> m_pending;
    bool m_commitScheduled { false };

    std::unique_ptr<ClipboardOwnership> m_ownership;
    std::unique_ptr<SelectionReader> m_reader; // none without X
    // The ownership a synchronous read waited for in vain: later ones do not wait for it again.
    ClipboardOwnership::Owner m_unansweredOwner;
};

} // namespace platform
