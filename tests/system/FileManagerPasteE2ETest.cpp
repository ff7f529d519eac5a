// The image paste in real file managers, each test on its own X server and D-Bus session
// (tests/e2e/with-x-session.sh) with the file manager set as the handler of folders: the PNG
// lands in the folder the front window shows, and Ctrl+V in a text field of the file manager
// stays a text paste. The file managers start slowly on a loaded machine: every wait is long
// and ends as soon as its condition holds.
#include "system/FinderImagePaster.h"

#include "platform/desktop/DesktopPlatform.h"
#include "platform/desktop/freedesktop/DesktopAccessibility.h"
#include "platform/desktop/x11/DesktopKeyEvents.h"

#include "E2ESupport.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

struct FileManager {
    const char* name;
    const char* desktopId;
    const char* program;
    QStringList arguments;  // before the folder
    const char* windowClass; // WM_CLASS class, for counting its windows
    // Qt programs expose their accessibility tree when the bus ran before they started, which a
    // loaded machine does not always arrange in time; the setting users are told about does.
    bool qt { false };
    // The keys that give its search the keyboard: a search field, a filter bar, a dialog.
    QStringList searchKeys { QStringLiteral("ctrl+f") };
    // Whether it tells the folder of its front window wherever that is (Dolphin's is found
    // through its title: outside home or deep below it, the image goes to the Desktop, told).
    bool tellsEveryFolder { true };
    // Whether its tree still tells the search field after the window was left and entered
    // again (Dolphin's names only the field's containers then, and not at every key).
    bool tellsFieldAfterComingBack { true };
};

void PrintTo(const FileManager& fileManager, std::ostream* out) { *out << fileManager.name; }

constexpr int startMs = 45000;  // a file manager's first window on a loaded machine
constexpr int answerMs = 15000; // a file manager's answer to a key
constexpr int settleMs = 1500;  // long enough for a wrongly taken paste to have written its file
constexpr int pasteMs = 1000;   // the file manager fetching the pasted text from the clipboard

QStringList lines(const std::optional<QByteArray>& output)
{
    QStringList out;
    if (output)
        for (const QByteArray& line : output->trimmed().split('\n'))
            if (!line.isEmpty())
                out.append(QString::fromUtf8(line));
    return out;
}

QString windowTitle(const QString& window)
{
    const auto title = e2e::run(QStringLiteral("xdotool"), { QStringLiteral("getwindowname"), window });
    return title ? QString::fromUtf8(title->trimmed()) : QString();
}

// The desktop's notification service, on a connection of its own: what it was asked to show.
class NotificationServer final : public QDBusVirtualObject {
public:
    NotificationServer()
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("notifications")))
    {
        registered = bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this)
            && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~NotificationServer() override
    {
        bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("notifications"));
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QLatin1String("Notify") && message.arguments().size() >= 5)
            texts.append(message.arguments().at(3).toString() + QLatin1Char('\n')
                         + message.arguments().at(4).toString());
        connection.send(message.createReply(QVariantList { QVariant::fromValue(uint(texts.size())) }));
        return true;
    }

    QDBusConnection bus;
    bool registered { false };
    QStringList texts;
};

class FileManagerPasteE2ETest : public ::testing::TestWithParam<FileManager> {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (run through tests/e2e/with-x-session.sh)";
        if (QStandardPaths::findExecutable(QLatin1String(GetParam().program)).isEmpty())
            GTEST_SKIP() << GetParam().program << " is not installed ('make test-desktops' installs it)";
        home = QDir::homePath();
        ASSERT_TRUE(QDir().mkpath(folder("alpha")));
        ASSERT_TRUE(QDir().mkpath(folder("beta")));
        ASSERT_TRUE(QDir().mkpath(folder("Desktop")));
        // The handler of folders, as the desktop's settings write it.
        ASSERT_TRUE(testsupport::writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"),
                                           QByteArray("[Default Applications]\ninode/directory=") + GetParam().desktopId
                                               + ".desktop\n"));
        qunsetenv("XDG_CURRENT_DESKTOP");
        // A desktop session runs the accessibility bus before its applications start.
        e2e::run(QStringLiteral("dbus-send"), { QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                QStringLiteral("org.a11y.Bus.GetAddress") });

        QImage image(48, 32, QImage::Format_RGB32);
        image.fill(QColor(20, 140, 220));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");

        platform = std::make_unique<platform::DesktopPlatform>();
        paster = std::make_unique<FinderImagePaster>(*platform);
        paster->sync(true);
        ASSERT_TRUE(paster->isActive());
        QObject::connect(paster.get(), &FinderImagePaster::pasteDecided,
                         [this](bool saving) { decisions.append(saving); });
        QObject::connect(paster.get(), &FinderImagePaster::imageSaved, [this](const QString& path, bool fallback) {
            saved.append({ path, fallback });
        });
        QObject::connect(paster.get(), &FinderImagePaster::selectionAsked,
                         [this](const QString& path) { selections.append(path); });
    }

    void TearDown() override
    {
        paster.reset();
        processes.clear();
    }

    QString folder(const char* name) const { return home + QLatin1Char('/') + QLatin1String(name); }
    QStringList pngsIn(const QString& path) const
    {
        return QDir(path).entryList({ QStringLiteral("*.png") }, QDir::Files);
    }
    QStringList pngs(const char* name) const { return QDir(folder(name)).entryList({ QStringLiteral("*.png") }, QDir::Files); }

    // Opens a window of the file manager on the folder; answers its window once it is the
    // active one, or empty.
    QString openWindow(const char* name) { return openWindowOn(folder(name)); }
    QString openWindowOn(const QString& path)
    {
        const QStringList before = windows();
        QStringList command { QLatin1String(GetParam().program) };
        if (GetParam().qt)
            command.prepend(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"));
        processes.push_back(std::make_unique<e2e::Process>(QStringLiteral("env"),
                                                           command + GetParam().arguments + QStringList { path }));
        QString window;
        // Its title names the folder: "alpha", "alpha - Thunar", "alpha — Dolphin".
        const QString title = QFileInfo(path).fileName();
        testsupport::waitFor([&] {
            for (const QString& candidate : windows()) {
                const QString shown = windowTitle(candidate);
                if (!before.contains(candidate) && (shown == title || shown.startsWith(title + QLatin1Char(' '))))
                    window = candidate;
            }
            return !window.isEmpty();
        }, startMs);
        if (window.isEmpty() || !activate(window))
            return {};
        return window;
    }

    QStringList windows() const
    {
        return lines(e2e::run(QStringLiteral("xdotool"), { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                           QStringLiteral("--class"), QLatin1String(GetParam().windowClass) }));
    }

    bool activate(const QString& window)
    {
        return testsupport::waitFor([&] {
            if (e2e::activeWindow() == window)
                return true;
            e2e::xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), window });
            testsupport::spin(200);
            return e2e::activeWindow() == window;
        }, answerMs);
    }

    // The grab is on and the file manager's focus is followed: a Ctrl+V now reaches the paster.
    bool readyForPaste()
    {
        auto& keyEvents = static_cast<platform::DesktopKeyEvents&>(platform->keyEvents());
        auto& accessibility = static_cast<platform::DesktopAccessibility&>(platform->accessibility());
        return testsupport::waitFor([&] {
            const auto front = platform->workspace().frontmostApplication();
            return keyEvents.isGrabbing() && front && accessibility.followedProcess() == front->processId;
        }, answerMs);
    }

    // Waits until the file manager reports a text field focused, as a user waits to see the
    // field. Every file manager tells it on the accessibility bus, the Qt ones sometimes only
    // after a while on a loaded machine.
    bool waitForTextField()
    {
        const bool told = testsupport::waitFor(
            [&] {
                const auto front = platform->workspace().frontmostApplication();
                const auto role = front ? platform->accessibility().focusedElementRole(front->processId) : std::nullopt;
                return role && FinderImagePaster::isTextEntryRole(*role);
            },
            answerMs);
        testsupport::spin(300);
        return told;
    }
    // Whether the Ctrl+V may go now: only once a field is reported. A file manager that reports
    // none has not opened it yet, or (a Qt one on a loaded machine) still reports the file view
    // it had before: the key would go to the file view as far as anyone can tell and rightly
    // paste the image there, so the steps are tried again instead.
    static bool mayPaste(bool told) { return told; }

    bool key(const char* keys) { return e2e::xdotool({ QStringLiteral("key"), QLatin1String(keys) }); }
    bool key(const QString& keys) { return e2e::xdotool({ QStringLiteral("key"), keys }); }

    // Ctrl+V with the file manager ready for it; answers the decision the paster took.
    std::optional<bool> paste()
    {
        if (!readyForPaste())
            return std::nullopt;
        const qsizetype before = decisions.size();
        key("ctrl+v");
        if (!testsupport::waitFor([&] { return decisions.size() > before; }, answerMs))
            return std::nullopt;
        return decisions.last();
    }

    // The image went into the folder shown, or, where the file manager cannot tell it, onto the
    // Desktop with the user told where it is.
    void expectSavedInto(const QString& shown, bool told)
    {
        const qsizetype before = saved.size();
        ASSERT_EQ(paste(), std::optional<bool>(true)) << "the paste was not taken";
        ASSERT_TRUE(testsupport::waitFor([&] { return saved.size() > before; }, answerMs)) << "nothing written";
        const auto [path, fallback] = saved.last();
        if (told) {
            EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(shown).absolutePath());
            EXPECT_FALSE(fallback);
        } else {
            EXPECT_EQ(QFileInfo(path).absolutePath(), folder("Desktop"));
            EXPECT_TRUE(fallback);
            EXPECT_TRUE(testsupport::waitFor(
                [&] {
                    return !notifications.texts.isEmpty()
                        && notifications.texts.last().contains(QFileInfo(path).fileName());
                },
                answerMs))
                << "the user is not told where the image went";
        }
        // The selection follows and may bring the window showing the file to the front: the
        // file manager has taken it once it answers a later call on the same bus.
        ASSERT_TRUE(testsupport::waitFor([&] { return selections.contains(path); }, answerMs));
        QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                           QStringLiteral("/org/freedesktop/FileManager1"),
                                           QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")),
            QDBus::Block, answerMs);
    }

    // Typing into a busy file manager may lose a key (one typed before its field was there, an
    // Enter before the pasted text arrived): the steps are tried again, after an Escape, until
    // they had their effect. A wrongly written file stays and is found by the checks after.
    bool attempt(const std::function<void()>& steps, const std::function<bool()>& done)
    {
        for (int i = 0; i < 3; ++i) {
            steps();
            if (testsupport::waitFor(done, answerMs / 2))
                return true;
            key("Escape");
            testsupport::spin(500);
        }
        return false;
    }

    QString home;
    QByteArray png;
    NotificationServer notifications;
    QList<bool> decisions;
    QList<std::pair<QString, bool>> saved;
    QStringList selections;
    std::unique_ptr<platform::DesktopPlatform> platform;
    std::unique_ptr<FinderImagePaster> paster;
    std::vector<std::unique_ptr<e2e::Process>> processes;
};

// Guards against the file landing on the Desktop, in a window behind the front one, or the
// selection opening a second window: with one window, then two on two folders, each paste goes
// into the folder of the window in front.
TEST_P(FileManagerPasteE2ETest, PngLandsInTheFolderOfTheFrontWindow)
{
    const QString alpha = openWindow("alpha");
    ASSERT_FALSE(alpha.isEmpty()) << "no window on alpha";
    auto owner = e2e::offerClipboard({ { QStringLiteral("image/png"), png } });
    ASSERT_TRUE(owner);
    ASSERT_TRUE(readyForPaste());
    ASSERT_TRUE(key("ctrl+v"));
    ASSERT_TRUE(testsupport::waitFor([&] { return pngs("alpha").size() == 1; }, answerMs)) << "nothing written into alpha";
    QFile file(folder("alpha") + QLatin1Char('/') + pngs("alpha").constFirst());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), png);
    EXPECT_TRUE(file.fileName().contains(QStringLiteral("붙여넣은 이미지 ")));
    // The selection follows 0.3 s later; it brings the window showing the new file to the front
    // (Dolphin activates it), so the next window is opened after that.
    testsupport::spin(settleMs);
    EXPECT_EQ(windows().size(), 1) << "the file is shown in the user's window, not a new one";

    const QString beta = openWindow("beta");
    ASSERT_FALSE(beta.isEmpty()) << "no window on beta";
    ASSERT_TRUE(readyForPaste());
    ASSERT_TRUE(key("ctrl+v"));
    ASSERT_TRUE(testsupport::waitFor([&] { return pngs("beta").size() == 1; }, answerMs)) << "nothing written into beta";
    testsupport::spin(settleMs);

    ASSERT_TRUE(activate(alpha));
    ASSERT_TRUE(readyForPaste());
    ASSERT_TRUE(key("ctrl+v"));
    ASSERT_TRUE(testsupport::waitFor([&] { return pngs("alpha").size() == 2; }, answerMs)) << "nothing more written into alpha";
    testsupport::spin(settleMs);
    EXPECT_EQ(pngs("beta").size(), 1);
    EXPECT_TRUE(pngs("Desktop").isEmpty());
}

// A browser copies an image with a text; Ctrl+V while renaming pastes the text.
TEST_P(FileManagerPasteE2ETest, RenameFieldPastesTheText)
{
    ASSERT_TRUE(testsupport::writeFile(folder("alpha") + QStringLiteral("/old.txt"), "x"));
    const QString window = openWindow("alpha");
    ASSERT_FALSE(window.isEmpty()) << "no window on alpha";
    auto owner = e2e::offerClipboard({ { QStringLiteral("image/png"), png }, { QStringLiteral("text/plain"), "renamed" } });
    ASSERT_TRUE(owner);
    ASSERT_TRUE(readyForPaste());

    // The only file selected, then its name edited (the name without the extension selected),
    // the text pasted over it and the name taken. A click on the empty part of the file view
    // gives it the keyboard first.
    const QString renamed = folder("alpha") + QStringLiteral("/renamed.txt");
    bool told = false;
    const bool done = attempt([&] {
        e2e::xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("500"),
                       QStringLiteral("420"), QStringLiteral("click"), QStringLiteral("1") });
        testsupport::spin(300);
        key("ctrl+a");
        testsupport::spin(300);
        key("F2");
        const bool field = waitForTextField();
        told = field || told;
        if (!mayPaste(field))
            return;
        key("ctrl+v");
        testsupport::spin(pasteMs);
        key("Return");
    }, [&] { return QFile::exists(renamed); });
    EXPECT_TRUE(done) << QDir(folder("alpha")).entryList(QDir::Files).join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(told || GetParam().qt) << "the rename field is not reported focused";
    testsupport::spin(settleMs);
    EXPECT_TRUE(pngs("alpha").isEmpty());
    EXPECT_TRUE(pngs("Desktop").isEmpty());
}

// Ctrl+V in the location bar pastes the text, which then takes the window to that folder.
TEST_P(FileManagerPasteE2ETest, LocationBarPastesTheText)
{
    const QString window = openWindow("alpha");
    ASSERT_FALSE(window.isEmpty()) << "no window on alpha";
    auto owner = e2e::offerClipboard({ { QStringLiteral("image/png"), png }, { QStringLiteral("text/plain"), folder("beta").toUtf8() } });
    ASSERT_TRUE(owner);
    ASSERT_TRUE(readyForPaste());

    bool told = false;
    const bool done = attempt([&] {
        key("ctrl+l");
        const bool field = waitForTextField();
        told = field || told;
        if (!mayPaste(field))
            return;
        key("ctrl+a");
        key("ctrl+v");
        testsupport::spin(pasteMs);
        key("Return");
    }, [&] { return windowTitle(window).startsWith(QStringLiteral("beta")); });
    EXPECT_TRUE(done) << windowTitle(window).toStdString();
    EXPECT_TRUE(told || GetParam().qt) << "the location bar is not reported focused";
    testsupport::spin(settleMs);
    EXPECT_TRUE(pngs("alpha").isEmpty());
    EXPECT_TRUE(pngs("beta").isEmpty());
    EXPECT_TRUE(pngs("Desktop").isEmpty());
}

// Two windows on folders of the same name, the front one outside home: the image goes into the
// front window's folder, never the other window's; then the other way round.
TEST_P(FileManagerPasteE2ETest, SameNamedFoldersGoToTheFrontWindowsOne)
{
    ASSERT_TRUE(notifications.registered);
    const QString inHome = folder("a/reports");
    const QString outside = qEnvironmentVariable("SORVEL_E2E_ROOT") + QStringLiteral("/x/reports");
    ASSERT_TRUE(QDir().mkpath(inHome));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_FALSE(outside.startsWith(home + QLatin1Char('/')));
    const QString first = openWindowOn(inHome);
    ASSERT_FALSE(first.isEmpty()) << "no window on ~/a/reports";
    const QString second = openWindowOn(outside);
    ASSERT_FALSE(second.isEmpty()) << "no window on the folder outside home";
    auto owner = e2e::offerClipboard({ { QStringLiteral("image/png"), png } });
    ASSERT_TRUE(owner);

    expectSavedInto(outside, GetParam().tellsEveryFolder);
    ASSERT_TRUE(activate(first));
    // A file manager that tells its folder only by a title both windows share may not be sure
    // which one is in front yet: the Desktop, with the user told, is right then too; the other
    // window's folder never is.
    const qsizetype before = saved.size();
    ASSERT_EQ(paste(), std::optional<bool>(true)) << "the paste was not taken";
    ASSERT_TRUE(testsupport::waitFor([&] { return saved.size() > before; }, answerMs)) << "nothing written";
    const auto [path, fallback] = saved.last();
    const bool intoShown = !fallback && QFileInfo(path).absolutePath() == QDir(inHome).absolutePath();
    const bool toDesktop = fallback && QFileInfo(path).absolutePath() == folder("Desktop");
    EXPECT_TRUE(intoShown || (!GetParam().tellsEveryFolder && toDesktop)) << path.toStdString();
    EXPECT_EQ(pngsIn(inHome).size(), intoShown ? 1 : 0);
    EXPECT_EQ(pngsIn(outside).size(), GetParam().tellsEveryFolder ? 1 : 0);
}

// A folder seven levels below home, beside a folder of the same name higher up.
TEST_P(FileManagerPasteE2ETest, DeepFolderBesideOneOfTheSameName)
{
    ASSERT_TRUE(notifications.registered);
    const QString deep = folder("d1/d2/d3/d4/d5/d6/d7/deep");
    ASSERT_TRUE(QDir().mkpath(deep));
    ASSERT_TRUE(QDir().mkpath(folder("other/deep")));
    ASSERT_FALSE(openWindowOn(deep).isEmpty()) << "no window on the deep folder";
    auto owner = e2e::offerClipboard({ { QStringLiteral("image/png"), png } });
    ASSERT_TRUE(owner);
    expectSavedInto(deep, GetParam().tellsEveryFolder);
    EXPECT_TRUE(pngsIn(folder("other/deep")).isEmpty());
}

// Two tabs: the image goes into the tab shown, after each switch. The second tab is taken to
// its folder through the location bar (Dolphin then keeps its address with a slash at the end).
TEST_P(FileManagerPasteE2ETest, PngLandsInTheShownTab)
{
    const QString window = openWindow("alpha");
    ASSERT_FALSE(window.isEmpty()) << "no window on alpha";
    auto owner = e2e::offerClipboard(
        { { QStringLiteral("image/png"), png }, { QStringLiteral("text/plain"), folder("beta").toUtf8() } });
    ASSERT_TRUE(owner);
    const auto shows = [&](const char* name) { return windowTitle(window).startsWith(QLatin1String(name)); };
    ASSERT_TRUE(attempt(
        [&] {
            key("ctrl+t");
            testsupport::spin(1000);
            key("ctrl+l");
            waitForTextField();
            key("ctrl+a");
            key("ctrl+v");
            testsupport::spin(pasteMs);
            key("Return");
        },
        [&] { return shows("beta"); }))
        << windowTitle(window).toStdString();
    owner = e2e::offerClipboard({ { QStringLiteral("image/png"), png } });
    ASSERT_TRUE(owner);
    expectSavedInto(folder("beta"), true);

    ASSERT_TRUE(attempt([&] { key("ctrl+Prior"); }, [&] { return shows("alpha"); }))
        << windowTitle(window).toStdString();
    expectSavedInto(folder("alpha"), true);
    ASSERT_TRUE(attempt([&] { key("ctrl+Next"); }, [&] { return shows("beta"); })) << windowTitle(window).toStdString();
    expectSavedInto(folder("beta"), true);
    EXPECT_EQ(pngs("alpha").size(), 1);
    EXPECT_EQ(pngs("beta").size(), 2);
    EXPECT_TRUE(pngs("Desktop").isEmpty());
}

// With only an image on the clipboard, Ctrl+V while the search (a field, a filter bar, a
// dialog) has the keyboard writes no file, also after the user left the window and came back.
TEST_P(FileManagerPasteE2ETest, SearchWritesNoFile)
{
    const QString other = openWindow("beta");
    ASSERT_FALSE(other.isEmpty()) << "no window on beta";
    const QString window = openWindow("alpha");
    ASSERT_FALSE(window.isEmpty()) << "no window on alpha";
    auto owner = e2e::offerClipboard({ { QStringLiteral("image/png"), png } });
    ASSERT_TRUE(owner);
    for (const QString& keys : GetParam().searchKeys) {
        SCOPED_TRACE(keys.toStdString());
        ASSERT_TRUE(activate(window));
        ASSERT_TRUE(readyForPaste());
        bool told = false;
        attempt(
            [&] {
                key(keys);
                told = waitForTextField();
            },
            [&] { return told; });
        ASSERT_TRUE(told) << "the search is not reported to have the keyboard";
        // A word typed, as the user does: an empty filter bar closes when the window is left.
        e2e::xdotool({ QStringLiteral("type"), QStringLiteral("q") });
        const QString searching = e2e::activeWindow(); // the window, or its search dialog
        EXPECT_EQ(paste(), std::optional<bool>(false));
        if (GetParam().tellsFieldAfterComingBack) {
            ASSERT_TRUE(activate(other));
            ASSERT_TRUE(activate(searching));
            ASSERT_TRUE(waitForTextField());
            EXPECT_EQ(paste(), std::optional<bool>(false)) << "after coming back";
        }
        key("Escape");
        testsupport::waitFor([&] { return e2e::activeWindow() == window; }, answerMs);
    }
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(pngs("alpha").isEmpty());
    EXPECT_TRUE(pngs("beta").isEmpty());
    EXPECT_TRUE(pngs("Desktop").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    FileManagers, FileManagerPasteE2ETest,
    ::testing::Values(
        FileManager {
            "Nautilus", "org.gnome.Nautilus", "nautilus", { QStringLiteral("--new-window") }, "org.gnome.Nautilus" },
        FileManager { "Thunar", "thunar", "thunar", {}, "thunar" },
        FileManager { "Dolphin",
                      "org.kde.dolphin",
                      "dolphin",
                      { QStringLiteral("--new-window") },
                      "dolphin",
                      true,
                      { QStringLiteral("ctrl+f") },
                      false,
                      false },
        // MATE's handler entry, whose windows belong to the caja entry.
        FileManager { "Caja", "caja-folder-handler", "caja", { QStringLiteral("--no-desktop") }, "caja" },
        FileManager { "Nemo", "nemo", "nemo", {}, "nemo" },
        FileManager { "PCManFMQt",
                      "pcmanfm-qt",
                      "pcmanfm-qt",
                      {},
                      "pcmanfm-qt",
                      true,
                      { QStringLiteral("ctrl+f"), QStringLiteral("ctrl+i") } }),
    [](const ::testing::TestParamInfo<FileManager>& info) { return std::string(info.param.name); });

} // namespace
