#pragma once

// What the tests of the program in a Wayland session share: the history as another program
// reads it (StoredHistory.h), and a native Wayland text field to paste into.
#include "E2ESupport.h"
#include "StoredHistory.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <memory>

namespace waylandsession {

using storedhistory::databasePath;
using storedhistory::storedSources;
using storedhistory::storedTexts;

// The project's test window as a native Wayland client: a text area whose text is mirrored to
// a file.
class WaylandTextWindow {
public:
    // A window of the application with this id, else of the test window's own.
    explicit WaylandTextWindow(const QString& appId = {})
    {
        QTemporaryFile output(QDir::tempPath() + QStringLiteral("/wayland-window-XXXXXX.txt"));
        output.setAutoRemove(false);
        output.open();
        m_outputPath = output.fileName();
        output.close();
        const bool hadPlatform = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        qputenv("QT_QPA_PLATFORM", "wayland");
        QStringList arguments { QStringLiteral("--output"), m_outputPath };
        if (!appId.isEmpty())
            arguments << QStringLiteral("--class") << appId;
        m_process = std::make_unique<e2e::Process>(e2e::TestWindow::program(), arguments, QByteArray {},
                                                   e2e::Process::Errors::merge);
        if (hadPlatform)
            qputenv("QT_QPA_PLATFORM", platform);
        else
            qunsetenv("QT_QPA_PLATFORM");
        m_ready = m_process->waitForOutput("ready", 20000);
    }
    bool isReady() const { return m_ready; }
    QString text() const
    {
        QFile file(m_outputPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString {};
    }
    bool waitForText(const QString& expected, int timeoutMs = 8000) const
    {
        return testsupport::waitFor([&] { return text() == expected; }, timeoutMs);
    }
    e2e::Process& process() { return *m_process; }

private:
    std::unique_ptr<e2e::Process> m_process;
    QString m_outputPath;
    bool m_ready { false };
};

} // namespace waylandsession
