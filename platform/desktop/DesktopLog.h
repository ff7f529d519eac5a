#pragma once

#include "platform/Log.h"

namespace platform {

// Writes each line through the logging category com.tavrilo.app: standard error, which the
// journal collects when the program runs as a systemd unit (JOURNAL_STREAM), so one path serves
// both. The default level is Qt's info level, the error level its critical level.
class DesktopLog final : public Log {
public:
    void info(const QString& line) override;
    void error(const QString& line) override;
};

} // namespace platform
