#pragma once

#include "platform/memory/MemoryPlatform.h"
#include "store/ClipboardStore.h"
#include "store/TextRecognizer.h"
#include "TestSupport.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A store on the memory platform, every file below one temporary folder. Several stores can be
// made one after the other on the same platform, which is how a restart looks to the store.
class StoreTest : public ::testing::Test {
protected:
    StoreTest() : platform(dir.path()) { }
    // Text recognition of captured images may still be running on its worker with this
    // platform's engine, which must outlive it.
    ~StoreTest() override { TextRecognizer::waitForIdle(); }

    ClipboardStore& open()
    {
        store.reset();
        // A lock that a test holds on the database on purpose fails the store's statement at
        // once, instead of after the program's wait for another connection to let go.
        store = std::make_unique<ClipboardStore>(platform, std::chrono::milliseconds(0));
        return *store;
    }
    ClipboardStore& started()
    {
        open().start();
        return *store;
    }

    QString dataDir() const { return dir.path() + QStringLiteral("/data/Tavrilo"); }
    QString databasePath() const { return dataDir() + QStringLiteral("/history.sqlite"); }
    QString imagesDir() const { return dataDir() + QStringLiteral("/images"); }
    QStringList imageFiles() const { return QDir(imagesDir()).entryList(QDir::Files); }

    // Another application copies, and the next timer tick sees it.
    void copyText(const QString& text)
    {
        platform.pasteboard().copyText(text);
        store->poll();
    }
    void copy(const QMap<QString, QByteArray>& content)
    {
        platform.pasteboard().copy(content);
        store->poll();
    }
    // Records an entry last used `age` seconds before m_now, with the clock set back for the copy.
    void copyAged(double age, const std::function<void()>& copy)
    {
        platform.clock().set(m_now - age);
        copy();
        platform.clock().set(m_now);
    }
    void textAged(double age, const QString& text)
    {
        copyAged(age, [&] { copyText(text); });
    }
    void setFront(const QString& identifier, const QString& name = QStringLiteral("앱"))
    {
        platform::RunningApplication application;
        application.processId = 100;
        application.bundleIdentifier = identifier;
        application.localizedName = name;
        platform.workspace().front = application;
    }

    QStringList texts() const
    {
        QStringList out;
        for (const ClipItem& item : store->items())
            out.append(item.text);
        return out;
    }

    static QByteArray encoded(const QImage& image, const char* format) { return testsupport::encoded(image, format); }
    static QImage picture(int width, int height, QRgb colour = qRgb(20, 120, 220))
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        for (int x = 0; x < width; x += 3)
            image.setPixel(x, x % height, qRgb(250, 10, 10));
        return image;
    }

    static constexpr double day = 86'400;

    QTemporaryDir dir;
    platform::MemoryPlatform platform;
    double m_now { platform.clock().now() }; // the clock when the test began
    std::unique_ptr<ClipboardStore> store;
};
