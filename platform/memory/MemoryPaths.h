#pragma once

#include "platform/Paths.h"

#include <QDir>

#include <optional>

namespace platform {

// Every folder below one root that the test owns (normally a QTemporaryDir).
class MemoryPaths final : public Paths {
public:
    explicit MemoryPaths(QString root = QDir::tempPath()) : m_root(std::move(root)) { }

    QString applicationSupport() const override { return m_root + "/data"; }
    QString desktop() const override { return m_desktop.value_or(m_root + "/Desktop"); }
    QString config() const override { return m_root + "/config"; }
    QString home() const override { return m_root; }

    // An empty string stands for a user without a Desktop folder.
    void setDesktop(const QString& path) { m_desktop = path; }

private:
    QString m_root;
    std::optional<QString> m_desktop;
};

} // namespace platform
