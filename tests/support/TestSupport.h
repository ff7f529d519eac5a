#pragma once

#include <QString>

#include <functional>

namespace testsupport {

// Runs the event loop until the condition holds or the time is up; answers the condition.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs the event loop for a while, so queued calls and zero-delay timers have run.
void spin(int ms = 0);

// Writes bytes to a file, creating its folder; false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace testsupport
