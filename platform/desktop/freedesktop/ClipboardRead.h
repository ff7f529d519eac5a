#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

// One read of the clipboard, as both roads to it take it: the X selection reader and the Wayland
// data-control device ask an owner for targets (MIME types on Wayland) and hand back what it gave.
namespace platform {

struct ClipboardReadResult {
    enum class Status {
        answered,  // every conversion was answered (possibly refused)
        timedOut,  // the owner did not answer before the deadline
        abandoned, // abandon() was called, or the reader is going away
        noOwner,   // the clipboard has no owner (or there is no X server to ask)
    };
    Status status { Status::noOwner };
    quint32 owner { 0 };
    QStringList targets;             // what the owner offers, by target name
    QHash<QString, QByteArray> data; // the bytes of each chosen target the owner gave
    QStringList wordTargets;         // those of them given in 32-bit units (a TIMESTAMP)

    static ClipboardReadResult abandonedRead()
    {
        ClipboardReadResult out;
        out.status = Status::abandoned;
        return out;
    }
};

struct ClipboardReadRequest {
    // Picks, from the offered targets, those to fetch (runs on the reader's thread).
    std::function<QStringList(const QStringList& targets)> choose;
    QDeadlineTimer deadline;
    std::function<void(ClipboardReadResult)> done;
    // A target whose bytes would be more than this is read as refused; -1: no limit.
    qsizetype maxBytes { -1 };
    // Nobody waits for it: it runs after the other reads queued before it ran.
    bool background { false };
    // Picks more targets once those chosen were read, from the read so far (runs on the
    // reader's thread); what one target's bytes say can decide whether others are asked
    // for at all, without a trip back to the caller.
    std::function<QStringList(const ClipboardReadResult& soFar)> chooseMore {};
    // The owner window the caller means to read; another owner found instead ends the read
    // as abandoned. 0: whoever owns the clipboard.
    quint32 owner { 0 };
};

} // namespace platform
