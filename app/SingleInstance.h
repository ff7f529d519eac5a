#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running copy per user and display session. A second start hands a "reopen" to the copy
// that runs (which then shows its settings, as reopening an application does) and ends; two
// copies would otherwise both record every copy.
//
// The socket lives in the user's private runtime folder, so only the user's own processes can
// reach it; the only message understood is the reopen request.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another copy took the reopen request: this one should end.
    bool handOverToRunningCopy();
    // Starts answering later starts; false when the socket cannot be made (then every start runs).
    bool listen();

    static QString defaultSocketPath();

signals:
    void reopenRequested();

private:
    QString m_socketPath;
    QLocalServer* m_server { nullptr };
};
