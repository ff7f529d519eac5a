#pragma once

#include "app/AppRoot.h"
#include "platform/memory/MemoryPlatform.h"
#include "store/ClipboardStore.h"
#include "store/TextRecognizer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The whole program put together as the entry point does, on the memory platform, every file
// below one temporary folder.
class AppTest : public ::testing::Test {
protected:
    AppTest() : platform(dir.path()) { }
    // Text recognition of captured images may still be running with this platform's engine.
    ~AppTest() override { TextRecognizer::waitForIdle(); }

    AppRoot& build()
    {
        root.reset();
        root = std::make_unique<AppRoot>(platform);
        return *root;
    }
    // What the entry point does once the event loop runs; the session bus is left alone.
    AppRoot& launched()
    {
        build().launch({ .showPanel = false, .publishOnBus = false });
        return *root;
    }
    ClipboardStore& store() { return root->store(); }

    // Another application copies, and the next timer tick sees it.
    void copyText(const QString& text)
    {
        platform.pasteboard().copyText(text);
        store().poll();
    }
    QStringList texts() const
    {
        QStringList out;
        for (const ClipItem& item : root->store().items())
            out.append(item.text);
        return out;
    }

    QTemporaryDir dir;
    platform::MemoryPlatform platform;
    std::unique_ptr<AppRoot> root;
};
