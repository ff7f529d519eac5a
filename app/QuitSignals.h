#pragma once

// SIGTERM, SIGINT and SIGHUP (a session that ends, a service manager, Ctrl+C in a terminal) end
// the program as its quit command does. The handler itself only writes to a pipe; the event loop
// reads it on its next turn and quits, so whatever the main thread is doing at that moment (a
// database write, an image file being written) finishes first.
namespace QuitSignals {

// Installs the handlers; false when the pipe cannot be made (the signals then end the process
// at once, as without handlers). Call once the application object exists.
bool install();

} // namespace QuitSignals
