#pragma once

#include "platform/desktop/x11/SelectionReader.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Who holds the X CLIPBOARD selection, and the change count made of it. Reads and writes no
// content (DesktopPasteboard does, in the types of MimeMapping).
//
// The owners are watched through XFixes: every new owner, this process's own writes included,
// gives a new count, made of the ownership timestamp and the owner window. The owner last seen
// is kept in the session's runtime folder with a fingerprint of its ownership, so a restart of
// the program while nothing is copied reads the same count again, and one after the same
// window took the clipboard anew does not. No owner reads as 0; when the owner goes away with
// its content, ownerLost tells the count that content had.
//
// Without an X session (another Qt platform) the count moves on QClipboard's own change signal
// instead. Main thread only.
namespace platform {

class X11Session;

class ClipboardOwnership final : public QObject {
    Q_OBJECT
public:
    struct Owner {
        quint32 window { 0 };
        quint32 timestamp { 0 };
        bool operator==(const Owner&) const = default;
    };

    // reader is the one that reads the content: every change of owner abandons its reads, and
    // the fingerprints are taken through it. None without an X session.
    ClipboardOwnership(X11Session& session, SelectionReader* reader);
    ~ClipboardOwnership() override;

    qint64 changeCount() const { return m_count; }
    Owner owner() const { return m_owner; }
    // Whether owner() follows every change of owner (the server has XFixes).
    bool followsOwners() const { return m_xfixesFirstEvent.has_value(); }

    // This process has just handed Qt's clipboard a new content: the count moves now, once, and
    // the ownership event that follows does not move it again.
    void ownWriteMade();

signals:
    // A new owner (another application's copy). Emitted one turn of the loop after the X event,
    // outside Qt's event dispatch, so that a handler may read the clipboard.
    void changed();
    // The owner went away and took its content: the clipboard is empty, and stays so until
    // this is emitted.
    void ownerLost(qint64 lostCount);

private:
    static qint64 countFor(const Owner& owner);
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
    SelectionReader* m_reader;
    int m_listener { 0 };
    quint32 m_clipboardAtom { 0 };
    quint32 m_window { 0 }; // ours, unmapped: the XFixes selection events arrive on it
    std::optional<quint8> m_xfixesFirstEvent;
    QString m_recordPath;
    QString m_recordFailure;  // the last reason the record could not be written, logged once
    QByteArray m_fingerprint; // of the present owner, once known

    qint64 m_count { 0 };
    Owner m_owner;
    // The server time of the latest change of owner seen, the owner's going away included; 0
    // before any.
    quint32 m_changedAt { 0 };
    // Qt's own owner window, learnt from our first write; its ownership events for writes we
    // counted already must not move the count a second time.
    quint32 m_ownWindow { 0 };
    int m_ownWritesPending { 0 };
};

} // namespace platform
