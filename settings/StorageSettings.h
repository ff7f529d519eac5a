#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class ClipboardStore;

namespace platform {
class Platform;
}

// The saved history as the settings show it: how many entries and how much room the data
// folder takes, opening that folder, and clearing what is not pinned.
//
// Main thread only, except the folder walk: measure() counts the entries at once and walks the
// data folder on a pool thread, which only reads the file system and hands its total back to
// the main thread through the application object; the total is taken only while this object
// still exists, and only from the latest walk.
class StorageSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings model.")
    // "2개, 1.2 kB": the entries and the folder's size, the size as of the last finished walk.
    Q_PROPERTY(QString usage READ usage NOTIFY usageChanged)

public:
    StorageSettings(ClipboardStore& store, platform::Platform& platform, QObject* parent = nullptr);

    const QString& usage() const { return m_usage; }

    // Counts the entries now and the folder's bytes soon; usageChanged() follows each.
    void measure();
    // The bytes of the files below folder; links are not followed. Blocks: a pool thread's work.
    static qint64 folderSize(const QString& folder);

    Q_INVOKABLE void openHistoryFolder();
    Q_INVOKABLE void clearHistory();

signals:
    void usageChanged();

private:
    void sized(quint64 walk, qint64 bytes);
    void updateUsage();

    ClipboardStore& m_store;
    platform::Platform& m_platform;
    quint64 m_walks { 0 };
    std::optional<qint64> m_bytes;
    QString m_usage;
};
