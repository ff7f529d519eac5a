/*
 * Lines of both levels go into one public list, so their order across levels is kept.
 */
#pragma once

#include "platform/Log.h"

#include <QList>

namespace platform {

// Keeps every line so a test can check what was logged.
class MemoryLog final : public Log {
public:
    enum class Level { info, error };
    struct Line {
        Level level;
        QString text;
        bool operator==(const Line&) const = default;
    };

    void info(const QString& line) override { lines.append({ Level::info, line }); }
    void error(const QString& line) override { lines.append({ Level::error, line }); }

    QStringList texts() const
    {
        QStringList out;
        for (const Line& line : lines)
            out.append(line.text);
        return out;
    }
    // Looks for a whole line equal to the text, of either level; a mere part of a line does not
    // match.
    bool contains(const QString& text) const { return texts().contains(text); }

    QList<Line> lines;
};

} // namespace platform
