// On a real X server (tests/e2e/with-x-session.sh): the global hot key, the synthetic paste on
// more than one keyboard layout, and the mark as the display renders it.
#include "brand/AppInfo.h"
#include "system/HotKeyManager.h"
#include "system/Paster.h"

#include "platform/desktop/DesktopPlatform.h"
#include "store/ClipboardStore.h"

#include "E2ESupport.h"
#include "InkDifference.h"
#include "TextItem.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class SystemE2ETest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (run through tests/e2e/with-x-session.sh)";
        platform = std::make_unique<platform::DesktopPlatform>();
    }

    std::unique_ptr<platform::DesktopPlatform> platform;
};

// The key code the X server reports must reach the grab: Super+Shift+V for the default preset,
// Ctrl+` for the other convention.
TEST_F(SystemE2ETest, HotKeyReachesThePressedSignal)
{
    HotKeyManager manager(*platform);
    int presses = 0;
    QObject::connect(&manager, &HotKeyManager::pressed, [&] { ++presses; });

    ASSERT_TRUE(manager.registerPreset(HotKeyPreset::cmdShiftV));
    testsupport::spin(100);
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") }));
    EXPECT_TRUE(testsupport::waitFor([&] { return presses == 1; }));

    ASSERT_TRUE(manager.registerPreset(HotKeyPreset::ctrlBacktick));
    testsupport::spin(100);
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") }));
    ASSERT_TRUE(e2e::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+grave") }));
    EXPECT_TRUE(testsupport::waitFor([&] { return presses == 2; }));
    testsupport::spin(200);
    EXPECT_EQ(presses, 2) << "the replaced hot key must no longer fire";
}

// The paste keystroke must type Ctrl+V by key symbol, so it works whatever the layout puts
// where; on Dvorak the V key sits where QWERTY has the full stop. The target is another client,
// which fetches the text from this process's clipboard as any application would.
TEST_F(SystemE2ETest, PasteArrivesInTheFrontWindowOnEveryLayout)
{
    ASSERT_TRUE(platform->accessibility().isTrusted()) << "the X server needs the XTEST extension";
    QString testWindow = qEnvironmentVariable("SORVEL_TESTWINDOW");
    if (testWindow.isEmpty()) // built beside the test folders
        testWindow = QCoreApplication::applicationDirPath() + QStringLiteral("/../sorvel-testwindow");
    ASSERT_TRUE(QFileInfo(testWindow).isExecutable()) << testWindow.toStdString();
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("text"));
    ClipboardStore store(*platform);
    Paster paster(store);

    QProcess window;
    window.start(testWindow, { QStringLiteral("--output"), output, QStringLiteral("--title"), QStringLiteral("paste target") });
    ASSERT_TRUE(testsupport::waitFor([&] { return window.canReadLine() || window.waitForReadyRead(10); }, 10000));
    ASSERT_TRUE(window.readLine().startsWith("ready"));
    // The window manager gives the new window the focus.
    ASSERT_TRUE(testsupport::waitFor([&] {
        const auto front = platform->workspace().frontmostApplication();
        return front && front->processId == window.processId();
    }));
    auto text = [&] {
        QFile file(output);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };

    struct Layout {
        QStringList setxkbmap;
        QString text;
    };
    const Layout layouts[] = {
        { { QStringLiteral("us") }, QStringLiteral("붙여넣기 시험 qwerty ") },
        { { QStringLiteral("us"), QStringLiteral("-variant"), QStringLiteral("dvorak") }, QStringLiteral("드보락 dvorak ") },
        { { QStringLiteral("fr") }, QStringLiteral("아제르티 azerty") },
    };
    QString expected;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.setxkbmap.join(' ').toStdString());
        ASSERT_TRUE(e2e::run(QStringLiteral("setxkbmap"), layout.setxkbmap).has_value());
        testsupport::spin(300); // the new key map reaches both clients
        paster.paste(textItem(layout.text), PasteForm::asCopied, 0.1);
        expected += layout.text;
        EXPECT_TRUE(testsupport::waitFor([&] { return text() == expected; })) << text().toStdString();
        testsupport::spin(150);
        EXPECT_EQ(text(), expected) << "exactly one paste";
    }
    e2e::run(QStringLiteral("setxkbmap"), { QStringLiteral("us") });
    window.terminate();
    window.waitForFinished(5000);
}

// The icon the tray shows: the mark at 36 scaled down must look like the mark at 18.
TEST_F(SystemE2ETest, MarkRendersAt18And36)
{
    const QIcon icon = AppInfo::markIcon();
    const QImage small = icon.pixmap(QSize(18, 18), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage large = icon.pixmap(QSize(36, 36), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(small.size(), QSize(18, 18));
    ASSERT_EQ(large.size(), QSize(36, 36));
    const QImage scaled = large.scaled(18, 18, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const auto [ink, difference] = inkDifference(small, scaled);
    ASSERT_GT(ink, 18 * 255) << "the mark must draw something";
    EXPECT_LT(double(difference) / double(ink), 0.15);
}
