// The older JSON history, as any bytes: the store is built over a data folder holding them as
// "history.json", so decoding, the date adjustment, duplicate skipping, widening and the
// transaction all run. Nothing may crash, and an entry the database already held is never lost.

#include "platform/memory/MemoryPlatform.h"
#include "store/ClipboardStore.h"
#include "store/HistoryDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

const QUuid kept = QUuid::fromString(QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}"));

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTemporaryDir root;
    platform::MemoryPlatform platform(root.path());
    const QString baseDir = platform.paths().applicationSupport() + "/Tavrilo";
    QDir().mkpath(baseDir);
    {
        ClipItem item;
        item.id = kept;
        item.text = QStringLiteral("이미 있던 항목");
        item.date = platform.clock().now() - 10;
        HistoryDatabase database(baseDir + "/history.sqlite");
        database.insert(item, std::nullopt);
    }
    writeFile(baseDir + "/history.json", QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    ClipboardStore store(platform);
    bool found = false;
    for (const ClipItem& item : store.items())
        found = found || item.id == kept;
    if (!found)
        std::abort();
    return 0;
}
