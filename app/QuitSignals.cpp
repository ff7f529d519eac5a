/*
 * Turns termination signals into a normal quit through a pipe that the handler and a socket
 * notifier share. install() makes the pipe before it sets the handlers, so that no signal finds it
 * missing, and a second call changes nothing.
 */
#include "app/QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace QuitSignals {

namespace {

int pipeEnds[2] = { -1, -1 };

void handle(int signal)
{
    const int saved = errno; // the interrupted code may be about to read it
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

} // namespace

bool install()
{
    if (pipeEnds[0] >= 0)
        return true;
    // Non-blocking, so that a full pipe cannot hang the handler and the draining loop below ends
    // once the pipe is empty.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto* notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) { }
        QCoreApplication::quit();
    });

    struct sigaction action {};
    action.sa_handler = handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(signal, &action, nullptr);
    return true;
}

} // namespace QuitSignals
