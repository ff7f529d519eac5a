#pragma once

#include <QString>

class QImage;

#include <functional>

namespace testsupport {

// Runs the event loop until the condition holds or the time is up; answers the condition.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs the event loop for a while, so queued calls and zero-delay timers have run.
void spin(int ms = 0);

// Writes bytes to a file, creating its folder; false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);

// The template of a temporary folder for local sockets (a D-Bus daemon's, a local server's):
// under /tmp, because the suite's own temporary folder lies below the checkout, which may be
// deeper than a socket address (107 bytes) allows.
inline constexpr const char* socketFolderTemplate = "/tmp/sorvel-test-XXXXXX";

// The image in a file format ("PNG", "BMP", …), as another program would copy or save it.
QByteArray encoded(const QImage& image, const char* format);

} // namespace testsupport
