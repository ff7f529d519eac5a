#pragma once

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(appLogCategory)

// The program's one logger (subsystem com.tavrilo.app, category app). Callers pass the line
// with its arguments already filled in. Lines never hold clipboard content.
namespace platform {

class Log {
public:
    virtual ~Log() = default;
    virtual void info(const QString& line) = 0;  // the default level
    virtual void error(const QString& line) = 0;
};

// "true" or "false", as the log prints a Boolean argument.
inline QString logBool(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace platform
