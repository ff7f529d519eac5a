#pragma once

#include "platform/Pasteboard.h"
#include "platform/desktop/SelectionReader.h"

#include <QObject>

#include <memory>

class QMimeData;

// The CLIPBOARD selection through QClipboard, in the program's type identifiers.
//
// MIME mapping: text/plain (UTF-8) is the string type; text/rtf and application/rtf the RTF
// type; image/png the PNG type; image/tiff and any other bitmap type Qt decodes the TIFF type;
// text/uri-list with file: URIs the file URLs (written together with
// x-special/gnome-copied-files); x-kde-passwordManagerHint = "secret" reads as the concealed
// type; any other MIME type is reported under its own name, except the X bookkeeping targets.
//
// The change count follows the selection's owners, watched through XFixes: every new owner,
// this process's own writes included, gives a new count, made of the ownership timestamp and
// the owner window. The owner last seen is written down in the session's runtime folder with a
// fingerprint of its ownership, so a restart of the program while nothing is copied reads the
// same count again, and one after the same window took the clipboard anew does not. No owner
// reads as 0. Every read is a round trip to the owning client, so only the formats asked for
// are fetched, and reading never changes the clipboard.
//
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

    void clearContents() override;
    void setString(const QString& value, const QString& type) override;
    void setData(const QByteArray& value, const QString& type) override;
    void writeFileURLs(const QList<QUrl>& urls) override;

    // The MIME types a type identifier is written as and read from, most preferred first.
    static QStringList mimeTypesFor(const QString& type);
    // For another road to the same clipboard (Wayland's data-control) that offers MIME types:
    // the formats to fetch for the types wanted, the password hint first, and what a read of
    // them brought back, in the program's types.
    static QStringList formatsToFetch(const QStringList& wanted, const QStringList& offered);
    static PasteboardContent contentOfRead(const SelectionReader::Result& result, const QStringList& wanted);

private:
    struct Owner {
        quint32 window { 0 };
        quint32 timestamp { 0 };
    };

    static qint64 countFor(const Owner& owner);
    const QMimeData* current();
    // Whether reads are answered here: the content is this program's own, or there is no X.
    bool readsLocally();
    QStringList localTypes();
    std::optional<QByteArray> localData(const QString& type);
    QList<QUrl> localFileURLs();
    // Another application's content, waited for a short time at most.
    PasteboardContent readNow(const QStringList& wanted);
    void commit();
    bool handleEvent(void* event);
    void ownerChanged(Owner owner);
    std::optional<Owner> ownerAtStart(QByteArray& fingerprint);
    // What tells one ownership of a window from another: the offered targets and the owner's
    // own ownership time. then runs on the main thread while the same owner holds the clipboard.
    void takeFingerprint(std::function<void(const QByteArray&)> then);
    static QByteArray fingerprintOf(const SelectionReader::Result& result);
    // The clipboard's owner window now (0: none); none when the server did not answer.
    std::optional<quint32> selectionOwner();
    static QString ownerRecordPath();
    void recordOwner();

    X11Session& m_session;
    int m_listener { 0 };
    quint32 m_clipboardAtom { 0 };
    quint32 m_window { 0 }; // ours, unmapped: the XFixes selection events arrive on it
    std::optional<quint8> m_xfixesFirstEvent;
    QString m_recordPath;
    QByteArray m_fingerprint; // of the present owner, once known

    qint64 m_count { 0 };
    Owner m_owner;
    // Qt's own owner window, learnt from our first write; its ownership events for writes we
    // counted already must not move the count a second time.
    quint32 m_ownWindow { 0 };
    int m_ownWritesPending { 0 };

    // clearContents() then set…() calls build one write: it goes out as a whole, when it is
    // read back (changeCount() and every read) or at the latest on the next turn of the loop.
    std::unique_ptr<QMimeData> m_pending;
    bool m_commitScheduled { false };

    std::unique_ptr<SelectionReader> m_reader;
    // The ownership a synchronous read waited for in vain: later ones do not wait for it again.
    Owner m_unansweredOwner;
};

} // namespace platform
