#pragma once

#include "platform/Pasteboard.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <memory>

// The Wayland clipboard through the compositor's data-control protocol
// (zwlr_data_control_manager_v1: wlroots compositors, KWin), on a Wayland connection and a
// thread of its own. Unlike a window's clipboard, data-control sees every new selection whichever
// window has focus, and its writes need no input serial.
//
// Types, the concealed hint and file lists map as on X11, through MimeMapping. The change count
// moves on every new selection, this program's own writes included (counted once, when made).
// When the owner of the selection goes away the compositor clears it: the count becomes 0 and
// the owner-lost handler gets the count the lost content had, so that it can be put back, as on
// X11. Reads of another application's content run on the connection's thread: read() never
// makes the main loop wait, the synchronous reads wait a fifth of a second at most.
//
// The thread drains every offer as it comes, however many types it has (the first few hundred
// are kept), since the compositor drops a client that falls behind; should it drop this one
// all the same, a new connection takes its place while the compositor runs.
//
// Main thread only (the thread inside is its own).
namespace platform {

class WaylandPasteboard final : public QObject, public Pasteboard {
    Q_OBJECT
public:
    // Connects to the compositor of WAYLAND_DISPLAY; none when there is no compositor or it
    // offers no data-control (then the X11 clipboard through XWayland is all there is).
    static std::unique_ptr<WaylandPasteboard> connect();
    ~WaylandPasteboard() override;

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
    // Data-control tells of every new selection.
    bool reportsChanges() override { return true; }

    struct Connection;

private:
    explicit WaylandPasteboard(std::unique_ptr<Connection> connection);
    void selectionChanged(quint64 selection, bool own, bool empty);
    PasteboardContent localContent(const QStringList& wanted) const;
    PasteboardContent readNow(const QStringList& wanted);
    void commit();

    std::unique_ptr<Connection> m_connection;
    qint64 m_count { 0 };
    qint64 m_lastCount { 0 };
    bool m_empty { true };
    bool m_ownContent { false };
    // What this program put on the clipboard last, by MIME type, in the order offered.
    QList<QPair<QString, QByteArray>> m_written;
    std::optional<QList<QPair<QString, QByteArray>>> m_pending;
    QSet<QString> m_pendingTypes;
    bool m_commitScheduled { false };
};

} // namespace platform
