#pragma once

#include "platform/Timers.h"
#include "store/ClipItem.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QThreadPool>
#include <QUuid>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class Preferences;
namespace platform {
class Platform;
struct PasteboardContent;
struct RunningApplication;
}

// Records the clipboard into the history: polls its change count (and takes the platform's word
// that it changed), applies the recording rules, reads what a copy offers in the order that
// decides its kind (files, text with its RTF, an image as PNG or any bitmap re-encoded as PNG),
// and writes entries back to the clipboard (an image as PNG and TIFF), also when the owner of
// what was copied last quit and took it along. Keeps no entries: it hands what it read to the
// history, which decides whether it is new or a copy of an entry it holds.
//
// Main thread only. The clipboard's reads are asynchronous; each step of a capture goes on only
// while it is the newest one (a newer change, or a write of the recorder's own, ends it). A large
// image is decoded and encoded on a worker thread of the recorder's own; what the history is
// handed meanwhile waits behind it.
class Recorder : public QObject {
    Q_OBJECT

public:
    // What the recorder needs of the history it records into (the store).
    class History {
    public:
        virtual const QList<ClipItem>& entries() const = 0;
        // Reads the pause rule again; whether recording is paused now.
        virtual bool refreshPause() = 0;
        virtual bool recordingPaused() const = 0;
        // A captured text or file list: a new entry goes to the top, a copy of an entry already
        // there moves that one up. The id of the entry now at the top.
        virtual QUuid take(ClipItem item, const std::optional<QByteArray>& rtf) = 0;
        // A captured image, encoded and hashed: `hash` is that of its pixels, `encodedHash` that of
        // the PNG bytes, which entries recorded by earlier versions hold instead. The id of the
        // entry now at the top, or none when the image could not be kept.
        virtual std::optional<QUuid> takeImage(QSize size, const QByteArray& png, const QString& hash,
                                               const QString& encodedHash, const std::optional<QString>& source) = 0;
        // What an entry puts back on the clipboard besides its text.
        virtual std::optional<QByteArray> rtf(const ClipItem& item) const = 0;
        virtual std::optional<QByteArray> png(const ClipItem& item) const = 0;
        // The entry was put back on the clipboard as a use of it: it moves to the top.
        virtual void used(const QUuid& id) = 0;

    protected:
        ~History() = default;
    };

    enum class Use {
        used,     // the user put the entry back: it moves to the top with a new date
        restored, // the clipboard lost it with its owner: it returns, keeping its place and date
    };

    // Takes the clipboard's change count as it is, so that content already there when the
    // program starts is not seen as a new copy by the first poll (start() decides about it).
    Recorder(platform::Platform& platform, Preferences& preferences, History& history, QObject* parent = nullptr);
    ~Recorder() override;

    // Installs the clipboard's handlers, starts the 0.4 s poll where the clipboard does not tell
    // of its changes itself, and records what was copied while the program was not running (a
    // change count other than the one stored at the last).
    void start();
    void stop();
    // One poll, as the timer runs it, or the clipboard's word that it changed.
    void poll();
    // Without a poll, a timed pause ends by a timer of its own: set again after the pause changed.
    void followPause();
    // Puts an entry back on the clipboard; false when it has nothing to put (no file list, an
    // image without its file or, as plain text, without recognised text).
    bool write(const ClipItem& item, PasteForm form, Use use);

private:
    struct Capture {
        quint64 id { 0 };
        qint64 changeCount { 0 };
        std::optional<QString> front;         // bundle identifier of the front application
        std::optional<QString> previousFront; // of the front application a poll's interval before
        std::optional<QString> source;        // display name of the front application
        QDeadlineTimer deadline;
        QStringList types;
        // What the first read brought along, of the types in prefetchedTypes.
        std::shared_ptr<const platform::PasteboardContent> prefetched;
        QStringList prefetchedTypes;
    };

    // A poll on the next turn of the main loop, once however often it is asked for meanwhile.
    void queuePoll();
    void record(const std::optional<platform::RunningApplication>& frontApp);
    void readForCapture(const std::shared_ptr<Capture>& capture, const QStringList& wanted,
                        std::function<void(const platform::PasteboardContent&)> next);
    void takeRead(const std::shared_ptr<Capture>& capture, const platform::PasteboardContent& content,
                  const std::function<void(const platform::PasteboardContent&)>& next);
    void captureUnlessExcluded(const std::shared_ptr<Capture>& capture, const std::optional<QString>& marker);
    void captureText(const std::shared_ptr<Capture>& capture);
    // PNG when the owner offers it, else TIFF; TIFF alone once the PNG could not be read.
    enum class ImageRead { pngFirst, tiffOnly };
    void captureImageData(const std::shared_ptr<Capture>& capture, ImageRead read = ImageRead::pngFirst);
    void captureImage(const QByteArray& data, const std::optional<QString>& source, qint64 changeCount);

    // A copied image decoded, encoded as the stored PNG and hashed; no PNG when it cannot be kept.
    struct PreparedImage {
        QSize size;
        QByteArray png;
        QString hash;
        QString encodedHash;
    };
    // Pure; runs on the image worker for large images.
    static PreparedImage prepareImage(const QByteArray& data);

    // What a capture or a write hands to the history, in the order of the copies: at once, or
    // after the images before it that are still being prepared.
    struct Pending {
        bool ready { false };
        std::function<void()> take;
    };
    void handOver(std::function<void()> take);
    void takePending();
    // Waits for the images being prepared and takes them and what waits behind them.
    void finishPending();
    void handled(qint64 changeCount, const QUuid& id);
    void restoreLostClipboard(qint64 lostCount);
    // Kept-out content is recognised by its text when a clipboard keeper offers it again
    // without its mark once its owner went away (mutter does so, as XWayland may).
    void rememberKeptOut(const std::shared_ptr<Capture>& capture);
    bool isKeptOutAgain(const QString& text, qint64 changeCount) const;
    QByteArray keptOutHash(const QString& text) const;

    platform::Platform& m_platform;
    Preferences& m_preferences;
    History& m_history;
    std::unique_ptr<platform::Timer> m_pollTimer;
    std::unique_ptr<platform::Timer> m_pauseTimer;
    bool m_started { false };
    double m_lastFrontSeenAt { 0 }; // when m_lastFrontApp was seen, by the platform's clock
    qint64 m_lastChangeCount { 0 };
    std::optional<QString> m_lastFrontApp;
    // The change count whose content produced or promoted the entry m_handledId (or that the
    // recorder wrote itself), or none before the first.
    std::optional<qint64> m_handledChangeCount;
    QUuid m_handledId;
    bool m_pollQueued { false };
    quint64 m_captureId { 0 };
    // The text of the last kept-out copy, as a hash keyed for this run only; held in memory
    // while that copy is on the clipboard and a few seconds after it left, never longer.
    struct KeptOut {
        QByteArray hash;
        qint64 changeCount { 0 };
        std::unique_ptr<platform::Timer> expiry; // runs once the copy has left the clipboard
    };
    std::optional<KeptOut> m_keptOut;
    QByteArray m_hashKey;
    std::deque<std::shared_ptr<Pending>> m_pending;
    // Declared last: destroyed first, it waits for an image being prepared, whose result is then
    // dropped with the recorder.
    QThreadPool m_imageWorker;
};
