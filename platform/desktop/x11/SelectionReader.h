#pragma once

#include "platform/desktop/freedesktop/ClipboardRead.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Reads the CLIPBOARD selection on an X connection and a thread of its own, so that an owner
// that is slow or never answers keeps nobody waiting but that thread: every conversion there
// waits at most until the read's deadline, and a read is abandoned as soon as the clipboard
// changes hands.
//
// No transfer of an owner is left half done: every property it writes is read to its end or
// deleted, and an incremental transfer that is no longer wanted (too large, or asked for before
// the read was abandoned) is taken to its last piece, for the owner serves nobody else until
// then. An answer that is whole before the clipboard changed hands, as the reader's own owner
// events tell, is handed on as answered even when abandon() came meanwhile.
//
// Reads run one after the other, in the order asked, background ones last. Thread safety:
// read() and abandon() may be called from any thread; callbacks run on the reader's thread.
namespace platform {

class SelectionReader {
public:
    using Result = ClipboardReadResult;
    using Request = ClipboardReadRequest;

    // Connects to the display of DISPLAY when the first read starts.
    SelectionReader();
    ~SelectionReader();

    void read(Request request);
    // Ends the read in progress and every queued one with the status abandoned.
    void abandon();

private:
    struct Job {
        Request request;
        quint64 serial;
    };
    struct Connection;

    void run();
    Result perform(Connection& x, const Job& job);
    bool isAbandoned(const Job& job);
    bool isStopping();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    quint64 m_nextSerial { 0 };
    quint64 m_abandonedBefore { 0 }; // jobs with a lower serial are abandoned
    bool m_stopping { false };
    int m_wakeFd { -1 };             // an eventfd that interrupts the wait for the owner
    std::thread m_thread;
};

} // namespace platform
