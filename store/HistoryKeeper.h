#pragma once

#include "store/ClipItem.h"
#include "store/HistoryDatabase.h"
#include "store/HistoryFolder.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Platform;
}

// Keeps the database written as memory changes: the only way the store writes to it. When the
// history on disk cannot keep up (a read-only folder, a full disk, a file that is no history), the
// user is told once per cause and run, what only the disk would hold (an RTF, a PNG) is held in
// memory, and everything memory holds is written back as soon as writing works again: a later
// change, the hourly sweep and the end of the run each try. Memory is never rolled back.
//
// Owns the database connection for the run. Main thread only.
class HistoryKeeper : public QObject {
    Q_OBJECT

public:
    using Problem = HistoryFolder::Problem;

    // `items` is the store's list, the history as memory holds it; it outlives the keeper.
    HistoryKeeper(HistoryFolder& folder, const QList<ClipItem>& items, platform::Platform& platform,
                  QObject* parent = nullptr);
    ~HistoryKeeper() override;

    // Opens the database (see HistoryFolder::open) and returns the entries it holds.
    QList<ClipItem> open();
    // The end of the run: a last try to write what could not be written, then the connection closes.
    void close();

    bool hasDatabase() const { return bool(m_database); }
    // The open database, or none; for the one-time import, which writes all or nothing itself.
    HistoryDatabase* database() const { return m_database.get(); }
    // Whether memory holds changes that are not in the database yet.
    bool isBehind() const { return m_behind; }

    // Runs work on the database at once when one is open and writable (nothing otherwise) and
    // logs a failure under the action's name; after a failure the keeper is behind, and every
    // later save first writes back all that memory holds and the database lacks. True when the
    // change reached the database.
    bool save(const QString& action, const std::function<void(HistoryDatabase&)>& work);
    // Lets the database give back the page cache it holds.
    void releaseMemory();
    // Writes back now if behind (the hourly sweep's try).
    void catchUpIfBehind(const QString& action);

    // Keeps what only the database or the images folder would have held until it can be written;
    // false when the bytes waiting already fill what may be held (or nothing would ever be written).
    bool holdRTF(const QUuid& id, const QByteArray& rtf);
    // The image could not be written: with the system's error number, or none when the images
    // folder is no real folder. The user is told either way.
    bool holdImage(const QString& name, const QByteArray& png, std::optional<int> error);
    bool isImageHeld(const QString& name) const { return m_pendingImages.contains(name); }
    std::optional<QByteArray> heldImage(const QString& name) const;
    // The RTF of a text entry: held, else read from the database; none when there is none.
    std::optional<QByteArray> rtf(const QUuid& id) const;
    // The entry leaves the history: its held RTF goes; true when its image was held, never written.
    void forgetRTF(const QUuid& id);
    bool forgetImage(const QString& name);

    // Tells the user, once per cause and run, why the history is not kept.
    void tellHistoryNotKept(Problem problem);

signals:
    // A held image reached the images folder; its text can be read now.
    void imageWritten(const QString& name);

private:
    bool catchUp(const QString& action);
    void writeBack();
    bool writePendingImages();
    void fellBehind(Problem problem);
    static Problem problemFor(int sqliteCode);

    HistoryFolder& m_folder;
    const QList<ClipItem>& m_items;
    platform::Platform& m_platform;
    std::unique_ptr<HistoryDatabase> m_database;

    bool m_behind { false };
    // Memory only because something else stands under the database's name; a new database is
    // made there as soon as the name is free.
    bool m_waitingForFreePath { false };
    QHash<QUuid, QByteArray> m_pendingRTF;
    QHash<QString, QByteArray> m_pendingImages;
    qsizetype m_pendingBytes { 0 };
    quint32 m_toldProblems { 0 }; // one bit per Problem
};
