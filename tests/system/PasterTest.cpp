#include "system/Paster.h"
#include "brand/AppInfo.h"

#include "platform/Keys.h"
#include "platform/memory/MemoryPlatform.h"
#include "store/ClipboardStore.h"

#include "TextItem.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::KeyEvent;
using platform::keys::ansiV;
using platform::keys::commandFlag;

namespace {

const QUrl accessibilitySettings(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));

// A files entry that lost its paths: nothing can be written for it.
ClipItem unwritableItem()
{
    ClipItem item;
    item.id = QUuid::createUuid();
    item.kind = ClipItem::Kind::files;
    item.date = 1'767'000'000.0;
    return item;
}

} // namespace

// Each case has a paster of its own, so the once-per-run alert starts unasked in every case,
// in whatever order they run.
class PasterTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    platform::MemoryPlatform platform { root.path() };
    ClipboardStore store { platform };
    Paster paster { store };
};

TEST_F(PasterTest, FailedCopyBeepsAndDoesNothingElse)
{
    for (bool trusted : { true, false }) {
        platform.accessibility().trusted = trusted;
        const qint64 before = platform.pasteboard().changeCount();
        paster.paste(unwritableItem(), PasteForm::asCopied, 0.0);
        platform.clock().advance(1);
        EXPECT_EQ(platform.pasteboard().changeCount(), before);
    }
    EXPECT_EQ(platform.workspace().beeps, 2);
    EXPECT_TRUE(platform.keyEvents().posted.isEmpty());
    EXPECT_TRUE(platform.dialogs().alerts.isEmpty());
}

TEST_F(PasterTest, TrustedPastePostsOneCommandVAfterTheDelay)
{
    platform.accessibility().trusted = true;
    paster.paste(textItem(QStringLiteral("안녕하세요")), PasteForm::asCopied, 0.15);
    EXPECT_EQ(platform.pasteboard().string(platform::PasteboardType::string), QStringLiteral("안녕하세요"));
    platform.clock().advance(0.149);
    EXPECT_TRUE(platform.keyEvents().posted.isEmpty()) << "the keys must wait for the delay";

    platform.clock().advance(0.001);
    const QList<KeyEvent> expected { { .keyCode = ansiV, .flags = commandFlag },
                                     { .keyCode = ansiV, .flags = commandFlag, .down = false } };
    EXPECT_EQ(platform.keyEvents().posted, expected);
    EXPECT_TRUE(platform.dialogs().alerts.isEmpty());
    EXPECT_EQ(platform.workspace().beeps, 0);
}

// A session in which no program may type (a Wayland compositor without key injection): the entry
// stays on the clipboard and one notification in the run, never an alert, says to paste by hand.
TEST_F(PasterTest, KeysThatCannotBePostedLeaveTheEntryAndOneNotice)
{
    platform.accessibility().trusted = true;
    platform.keyEvents().refusePost = true;
    paster.paste(textItem(QStringLiteral("손으로 붙여넣기")), PasteForm::asCopied, 0.05);
    platform.clock().advance(0.05);
    ASSERT_EQ(platform.notifications().posts, 1);
    EXPECT_EQ(platform.pasteboard().string(platform::PasteboardType::string), QStringLiteral("손으로 붙여넣기"));
    const platform::Notification& notice = platform.notifications().delivered.first();
    EXPECT_EQ(notice.title, QStringLiteral("클립보드에 복사했습니다"));
    EXPECT_EQ(notice.body, QStringLiteral("Ctrl + V로 붙여넣으십시오. 이 세션에서는 고른 항목을 바로 붙여넣을 수 없습니다."));
    EXPECT_FALSE(notice.sound);

    paster.paste(textItem(QStringLiteral("두 번째")), PasteForm::asCopied, 0.05);
    platform.clock().advance(1);
    EXPECT_EQ(platform.notifications().posts, 1);
    EXPECT_EQ(platform.pasteboard().string(platform::PasteboardType::string), QStringLiteral("두 번째"));
    EXPECT_TRUE(platform.keyEvents().posted.isEmpty());
    EXPECT_TRUE(platform.dialogs().alerts.isEmpty());
    EXPECT_EQ(platform.workspace().beeps, 0);
}

// Two quick pastes must each post their own pair, in the order they were asked for.
TEST_F(PasterTest, QuickSuccessiveTrustedPastesPostTwoPairsInOrder)
{
    paster.paste(textItem(QStringLiteral("one")), PasteForm::asCopied, 0.1);
    paster.paste(textItem(QStringLiteral("two")), PasteForm::plainText, 0.1);
    platform.clock().advance(0.1);
    const QList<KeyEvent> posted = platform.keyEvents().posted;
    ASSERT_EQ(posted.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(posted[i], (KeyEvent { .keyCode = ansiV, .flags = commandFlag, .down = i % 2 == 0 })) << i;
}

TEST_F(PasterTest, UntrustedPasteAsksOncePerRunAndPostsNothing)
{
    platform.accessibility().trusted = false;
    platform.dialogs().answers = { platform::alertFirstButton + 1 }; // "나중에"

    paster.paste(textItem(QStringLiteral("first")), PasteForm::asCopied, 0.0);
    ASSERT_EQ(platform.dialogs().alerts.size(), 1);
    const platform::Alert& alert = platform.dialogs().alerts.first();
    EXPECT_EQ(alert.message, QStringLiteral("클립보드에 복사했습니다"));
    EXPECT_EQ(alert.informative,
              QStringLiteral("Ctrl + V로 붙여넣을 수 있습니다.\n\n고르자마자 바로 붙여넣으려면 X 서버의 XTEST 확장을 켜십시오."));
    EXPECT_EQ(alert.buttons, (QStringList { QStringLiteral("설정 열기"), QStringLiteral("나중에") }));
    EXPECT_EQ(platform.workspace().selfActivations, 1);
    EXPECT_TRUE(platform.workspace().openedURLs.isEmpty());
    EXPECT_EQ(platform.accessibility().prompts, 0);

    // Choosing "나중에" must not reset the flag: the next paste only copies.
    EXPECT_TRUE(paster.askedThisSession());
    paster.paste(textItem(QStringLiteral("second")), PasteForm::asCopied, 0.0);
    platform.clock().advance(1);
    EXPECT_EQ(platform.dialogs().alerts.size(), 1);
    EXPECT_EQ(platform.pasteboard().string(platform::PasteboardType::string), QStringLiteral("second"));
    EXPECT_TRUE(platform.keyEvents().posted.isEmpty());
    EXPECT_EQ(platform.workspace().beeps, 0);
}

TEST_F(PasterTest, OpeningSettingsFromTheAlertPromptsAndOpensTheAccessibilityPane)
{
    platform.accessibility().trusted = false;
    paster.paste(textItem(QStringLiteral("x")), PasteForm::asCopied, 0.1);
    ASSERT_EQ(platform.dialogs().alerts.size(), 1);
    EXPECT_EQ(platform.accessibility().prompts, 1);
    EXPECT_EQ(platform.workspace().openedURLs, QList<QUrl> { accessibilitySettings });

    // Granted during the run: the next paste posts the keys and asks nothing.
    platform.accessibility().trusted = true;
    paster.paste(textItem(QStringLiteral("y")), PasteForm::asCopied, 0.0);
    platform.clock().advance(0);
    EXPECT_EQ(platform.keyEvents().posted.size(), 2);
    EXPECT_EQ(platform.dialogs().alerts.size(), 1);
}

// A keystroke still pending when its paster and store go away must not touch the platform
// afterwards.
TEST(PasterLifetimeTest, PendingKeysAreDroppedWithThePaster)
{
    QTemporaryDir root;
    platform::MemoryPlatform platform { root.path() };
    {
        ClipboardStore store { platform };
        Paster paster { store };
        paster.paste(textItem(QStringLiteral("x")), PasteForm::asCopied, 0.05);
    }
    EXPECT_EQ(platform.clock().activeTimers(), 0);
    platform.clock().advance(1);
    EXPECT_TRUE(platform.keyEvents().posted.isEmpty());
}
