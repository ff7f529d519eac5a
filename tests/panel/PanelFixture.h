#pragma once

#include "panel/HistoryPanel.h"
#include "panel/PanelController.h"
#include "platform/memory/MemoryPlatform.h"
#include "store/ClipboardStore.h"
#include "store/HistoryDatabase.h"
#include "store/TextRecognizer.h"
#include "system/Paster.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& value, std::ostream* os) { *os << '"' << value.toStdString() << '"'; }

// A panel over a history that the test writes straight into the database, so every entry's
// kind, date, pin and image file is exactly as the test says, on the memory platform with every
// file below one temporary folder.
class PanelTest : public ::testing::Test {
public:
    PanelTest() : platform(dir.path())
    {
        platform::RunningApplication editor;
        editor.processId = 77;
        editor.bundleIdentifier = QStringLiteral("org.gnome.TextEditor");
        editor.localizedName = QStringLiteral("텍스트 편집기");
        editor.window = 0x4400001;
        platform.workspace().front = editor;
        platform.workspace().active = true;
    }
    ~PanelTest() override
    {
        controller.reset();
        paster.reset();
        store.reset();
        TextRecognizer::waitForIdle();
    }

    QString dataDir() const { return dir.path() + QStringLiteral("/data/Tavrilo"); }
    QString imagesDir() const { return dataDir() + QStringLiteral("/images"); }
    double now() { return platform.clock().now(); }

    // Entries newest first, one minute apart, unless they carry their own date.
    void open(QList<ClipItem> entries, const QList<std::pair<QUuid, QByteArray>>& rtf = {})
    {
        QDir().mkpath(imagesDir());
        {
            HistoryDatabase database(dataDir() + QStringLiteral("/history.sqlite"));
            database.transaction([&] { // one commit: long histories are written in moments
                for (qsizetype i = 0; i < entries.size(); ++i) {
                    if (entries[i].date == 0)
                        entries[i].date = now() - 60.0 * double(i + 1);
                    std::optional<QByteArray> bytes;
                    for (const auto& [id, data] : rtf) {
                        if (id == entries[i].id)
                            bytes = data;
                    }
                    database.insert(entries[i], bytes);
                }
            });
        }
        store = std::make_unique<ClipboardStore>(platform);
        paster = std::make_unique<Paster>(*store);
        controller = std::make_unique<PanelController>(*store, *paster);
    }

    static ClipItem text(const QString& value)
    {
        ClipItem item;
        item.id = QUuid::createUuid();
        item.kind = ClipItem::Kind::text;
        item.text = value;
        return item;
    }
    static ClipItem pinnedText(const QString& value)
    {
        ClipItem item = text(value);
        item.pinned = true;
        return item;
    }
    // Text entries "entry 0", "entry 1", …, for histories longer than a column renders.
    static QList<ClipItem> numberedTexts(int count)
    {
        QList<ClipItem> entries;
        for (int i = 0; i < count; ++i)
            entries.append(text(QStringLiteral("entry %1").arg(i)));
        return entries;
    }
    // An image entry; with a picture its PNG is written into the images folder.
    ClipItem image(std::optional<QString> recognised = std::nullopt, const QImage& picture = {})
    {
        ClipItem item;
        item.id = QUuid::createUuid();
        item.kind = ClipItem::Kind::image;
        const QSize size = picture.isNull() ? QSize(640, 480) : picture.size();
        item.text = QStringLiteral("이미지 %1×%2").arg(size.width()).arg(size.height());
        item.imageFile = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
        item.imageHash = QString(64, u'a');
        item.imageText = recognised;
        if (!picture.isNull()) {
            QDir().mkpath(imagesDir());
            picture.save(imagesDir() + u'/' + *item.imageFile, "PNG");
        }
        return item;
    }
    static ClipItem files(const QStringList& paths)
    {
        ClipItem item;
        item.id = QUuid::createUuid();
        item.kind = ClipItem::Kind::files;
        item.filePaths = paths;
        QStringList names;
        for (const QString& path : paths)
            names.append(path.section(u'/', -1));
        item.text = names.join(u'\n');
        return item;
    }

    bool press(int keyCode, quint64 flags = 0)
    {
        return controller->handleKey(platform::KeyEvent { .keyCode = keyCode, .flags = flags });
    }

    // What the last paste or copy put on the clipboard as text.
    std::optional<QString> clipboardText() { return platform.pasteboard().string(platform::PasteboardType::string); }

    QStringList texts(PanelController::Column column) const
    {
        QStringList out;
        for (const ClipItem& item : controller->items(column))
            out.append(item.text);
        return out;
    }

    QTemporaryDir dir;
    platform::MemoryPlatform platform;
    std::unique_ptr<ClipboardStore> store;
    std::unique_ptr<Paster> paster;
    std::unique_ptr<PanelController> controller;
};
