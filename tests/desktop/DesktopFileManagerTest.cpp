#include "PrivateBus.h"
#include "TestSupport.h"
#include "XdgEnvironment.h"
#include "platform/desktop/DesktopFileManager.h"

#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDir>
#include <QMap>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>

using platform::DesktopFileManager;
using platform::FolderLookupError;
using testsupport::FakeService;
using testsupport::PrivateBus;
using testsupport::writeFile;

namespace {

using Windows = QMap<QString, QStringList>;

class DesktopFileManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qDBusRegisterMetaType<Windows>();
        ASSERT_TRUE(root.isValid());
        env.set("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
        env.set("XDG_CONFIG_DIRS", root.filePath(QStringLiteral("etc")).toUtf8());
        env.set("XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toUtf8());
        env.set("XDG_DATA_DIRS", root.filePath(QStringLiteral("system")).toUtf8());
        env.set("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    }

    void entry(const QString& folder, const QString& id, const QByteArray& extra = {})
    {
        writeFile(root.filePath(folder + QStringLiteral("/applications/") + id + QStringLiteral(".desktop")),
                  "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\nExec=x\n" + extra);
    }

    QTemporaryDir root;
    testsupport::ScopedEnvironment env;
};

std::optional<QString> folderOf(const std::variant<QString, FolderLookupError>& answer)
{
    if (auto* folder = std::get_if<QString>(&answer))
        return *folder;
    return std::nullopt;
}

} // namespace

TEST_F(DesktopFileManagerTest, IdentifierIsTheDefaultHandlerOfFolders)
{
    entry(QStringLiteral("system"), QStringLiteral("org.gnome.Nautilus"), "MimeType=inode/directory;\nCategories=System;FileManager;\n");
    entry(QStringLiteral("system"), QStringLiteral("pcmanfm"), "MimeType=inode/directory;\nCategories=System;FileManager;\n");
    entry(QStringLiteral("system"), QStringLiteral("code"), "MimeType=inode/directory;\n");

    // Without any list: an installed file manager.
    QString fallback = DesktopFileManager::identifier();
    EXPECT_TRUE(fallback == QStringLiteral("org.gnome.Nautilus") || fallback == QStringLiteral("pcmanfm")) << qPrintable(fallback);

    // The system's desktop-specific list, then the user's list above it; an id that is not
    // installed is passed over.
    writeFile(root.filePath(QStringLiteral("system/applications/gnome-mimeapps.list")),
              "[Default Applications]\ninode/directory=org.gnome.Nautilus.desktop\n");
    EXPECT_EQ(DesktopFileManager::identifier(), QStringLiteral("org.gnome.Nautilus"));
    writeFile(root.filePath(QStringLiteral("config/mimeapps.list")),
              "[Added Associations]\ninode/directory=code.desktop;\n[Default Applications]\n"
              "inode/directory=gone.desktop;pcmanfm.desktop;\n");
    EXPECT_EQ(DesktopFileManager::identifier(), QStringLiteral("pcmanfm"));

    DesktopFileManager manager(QDBusConnection(QStringLiteral("none")));
    EXPECT_TRUE(manager.isFileManager(QStringLiteral("pcmanfm")));
    EXPECT_FALSE(manager.isFileManager(QStringLiteral("org.gnome.Nautilus")));
    EXPECT_FALSE(manager.isFileManager(QStringLiteral("PCManFM")));
    EXPECT_FALSE(manager.isFileManager(QString()));
}

// A table of what the file manager answers and the folder or error that must come of it.
// Guards against a paste going into a folder the user is not looking at.
TEST_F(DesktopFileManagerTest, InsertionFolderOnlyFromAnUnambiguousLocalWindow)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    const QString shown = root.filePath(QStringLiteral("보이는 폴더"));
    const QString other = root.filePath(QStringLiteral("other"));
    QDir().mkpath(shown);
    QDir().mkpath(other);
    const QString shownUri = QUrl::fromLocalFile(shown).toString(QUrl::FullyEncoded);

    struct Case {
        const char* name;
        std::optional<Windows> windows; // none: the property is refused with the error below
        QString error;
        std::optional<QString> folder;
        FolderLookupError::Kind kind { FolderLookupError::Kind::other };
    };
    const QList<Case> cases {
        { "one window", Windows { { "/w/1", { shownUri, QUrl::fromLocalFile(other).toString() } } }, {}, shown },
        { "two windows on the same folder", Windows { { "/w/1", { shownUri } }, { "/w/2", { shownUri } } }, {}, shown },
        { "two windows on different folders", Windows { { "/w/1", { shownUri } }, { "/w/2", { QUrl::fromLocalFile(other).toString() } } }, {}, {} },
        { "no window", Windows {}, {}, {} },
        { "remote folder", Windows { { "/w/1", { QStringLiteral("sftp://host/home") } } }, {}, {} },
        { "missing folder", Windows { { "/w/1", { QUrl::fromLocalFile(root.filePath(QStringLiteral("gone"))).toString() } } }, {}, {} },
        { "property unknown", std::nullopt, QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), {} },
        { "refused", std::nullopt, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), {}, FolderLookupError::Kind::notAllowed },
    };
    DesktopFileManager manager(bus.connect(QStringLiteral("client")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeService fileManager(bus, QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                                [&](const QDBusMessage& call) {
                                    if (!c.windows)
                                        return call.createErrorReply(c.error, QStringLiteral("no"));
                                    return call.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(*c.windows))));
                                });
        auto answer = manager.insertionFolder();
        EXPECT_EQ(folderOf(answer), c.folder);
        if (auto* error = std::get_if<FolderLookupError>(&answer)) {
            EXPECT_EQ(error->kind, c.kind);
            EXPECT_FALSE(error->description.isEmpty());
        }
        ASSERT_EQ(fileManager.calls().size(), 1);
        EXPECT_EQ(fileManager.calls().constFirst().arguments(),
                  (QList<QVariant> { QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("OpenWindowsWithLocations") }));
    }

    // Nobody owns the name: an error, not a hang and not a started file manager.
    auto none = manager.insertionFolder();
    ASSERT_TRUE(std::holds_alternative<FolderLookupError>(none));
    EXPECT_EQ(std::get<FolderLookupError>(none).kind, FolderLookupError::Kind::other);
}

// Guards against a path with spaces, quotes or non-ASCII letters reaching the file manager as a
// different file.
TEST_F(DesktopFileManagerTest, SelectSendsTheFileUri)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeService fileManager(bus, QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                            [](const QDBusMessage& call) { return call.createReply(); });
    DesktopFileManager manager(bus.connect(QStringLiteral("client")));
    const QString file = root.filePath(QStringLiteral("붙여넣은 이미지 \"1\" #2.png"));
    manager.select(file);
    ASSERT_TRUE(testsupport::waitFor([&] { return !fileManager.calls(QStringLiteral("ShowItems")).isEmpty(); }));
    const QList<QVariant> arguments = fileManager.calls(QStringLiteral("ShowItems")).constFirst().arguments();
    ASSERT_EQ(arguments.size(), 2);
    const QStringList uris = arguments[0].toStringList();
    ASSERT_EQ(uris.size(), 1);
    EXPECT_TRUE(uris[0].startsWith(QStringLiteral("file:///")));
    EXPECT_EQ(QUrl(uris[0]).toLocalFile(), file);
    EXPECT_EQ(arguments[1].toString(), QString());
}

// Only the [Default Applications] group counts, its first line for the type, read as a list of
// the desktop-entry format.
TEST(MimeAppsListTest, DefaultApplicationsOfAType)
{
    const QByteArray list = "[Added Associations]\ninode/directory=code.desktop;\n"
                            "[Default Applications]\n# inode/directory=commented.desktop\n"
                            " inode/directory = a.desktop; b.desktop;;c\\;d.desktop\n"
                            "inode/directory=second.desktop\n"
                            "[Removed Associations]\ninode/directory=a.desktop\n";
    EXPECT_EQ(DesktopFileManager::defaultApplications(list, QStringLiteral("inode/directory")),
              (QStringList { "a.desktop", "b.desktop", "c;d.desktop" }));
    EXPECT_TRUE(DesktopFileManager::defaultApplications(list, QStringLiteral("text/plain")).isEmpty());
    EXPECT_TRUE(DesktopFileManager::defaultApplications("inode/directory=a.desktop\n", QStringLiteral("inode/directory")).isEmpty());
}
