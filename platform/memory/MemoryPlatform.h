#pragma once

#include "platform/Platform.h"
#include "platform/ValueDefaults.h"
#include "platform/memory/MemoryClock.h"
#include "platform/memory/MemoryLog.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemoryPaths.h"
#include "platform/memory/MemoryServices.h"
#include "platform/memory/MemoryWorkspace.h"

namespace platform {

// The second platform: every service in process, set up and inspected by tests. It is no mock
// of the code under test; it keeps the contracts of the desktop services.
class MemoryPlatform final : public Platform {
public:
    explicit MemoryPlatform(QString root = QDir::tempPath()) : m_paths(std::move(root)) { }
    // Every service in memory but text recognition, which goes to the given engine (the real
    // one, for its own tests and benchmark); the engine outlives the platform.
    MemoryPlatform(QString root, TextRecognitionEngine& textRecognition)
        : m_paths(std::move(root))
        , m_givenTextRecognition(&textRecognition)
    {
    }

    MemoryClock& clock() override { return m_clock; }
    // The clock a test moves drives the timers.
    MemoryClock& timers() override { return m_clock; }
    ValueDefaults& defaults() override { return m_defaults; }
    MemoryLog& log() override { return m_log; }
    MemoryPaths& paths() override { return m_paths; }
    MemoryPasteboard& pasteboard() override { return m_pasteboard; }
    MemoryWorkspace& workspace() override { return m_workspace; }
    MemoryAccessibility& accessibility() override { return m_accessibility; }
    MemoryKeyEvents& keyEvents() override { return m_keyEvents; }
    MemoryHotKeys& hotKeys() override { return m_hotKeys; }
    MemoryNotifications& notifications() override { return m_notifications; }
    MemoryLoginItem& loginItem() override { return m_loginItem; }
    MemoryDialogs& dialogs() override { return m_dialogs; }
    MemoryFileManager& fileManager() override { return m_fileManager; }
    TextRecognitionEngine& textRecognition() override
    {
        return m_givenTextRecognition ? *m_givenTextRecognition : m_textRecognition;
    }
    // The engine in memory, which tests set up and inspect; not asked when another was given.
    MemoryTextRecognition& memoryTextRecognition() { return m_textRecognition; }
    MemoryStatusArea& statusArea() override { return m_statusArea; }
    MemoryKeyTranslation& keyTranslation() override { return m_keyTranslation; }
    MemoryWindowHints& windowHints() override { return m_windowHints; }

private:
    MemoryClock m_clock;
    ValueDefaults m_defaults;
    MemoryLog m_log;
    MemoryPaths m_paths;
    MemoryPasteboard m_pasteboard;
    MemoryWorkspace m_workspace;
    MemoryAccessibility m_accessibility;
    MemoryKeyEvents m_keyEvents;
    MemoryHotKeys m_hotKeys;
    MemoryNotifications m_notifications;
    MemoryLoginItem m_loginItem;
    MemoryDialogs m_dialogs;
    MemoryFileManager m_fileManager;
    MemoryTextRecognition m_textRecognition;
    TextRecognitionEngine* m_givenTextRecognition { nullptr };
    MemoryStatusArea m_statusArea;
    MemoryKeyTranslation m_keyTranslation;
    MemoryWindowHints m_windowHints;
};

} // namespace platform
