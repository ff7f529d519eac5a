/*
 * Builds the status menu from a real store and the test platform, then checks the resulting lines
 * as a user would read them. A test prepares the store, clock, settings or permission state, calls
 * the fixture's build(), and reads the menu back through lines(), titles() or entryActions().
 * Triggered actions do nothing but record their arguments in the fixture, so a test compares those
 * records afterwards. State changes show up only after another build(), which fills the same menu
 * again.
 */
#include "app/StatusMenu.h"

#include "brand/AppInfo.h"
#include "store/RecordingRules.h"
#include "store/StoreFixture.h"
#include "system/FinderImagePaster.h"
#include "system/HotKeyManager.h"
#include "system/PermissionMonitor.h"

#include <QDateTime>
#include <QLocale>
#include <QMenu>
#include <QTextDocumentFragment>

namespace {

// What one menu line shows, as the user reads it.
struct Line {
    QString title; // mnemonic escapes removed; "---" for a separator
    bool enabled { true };
    bool checked { false };
    bool hasSubmenu { false };
};

class StatusMenuTest : public StoreTest {
protected:
    // The store has to be open before any test body runs, because build() dereferences it.
    void SetUp() override { open(); }

    // May be called repeatedly in one test. Action pointers taken from the menu belong to the
    // build that made them, so the tests fetch them again after each rebuild.
    QMenu& build()
    {
        StatusMenu::Actions actions;
        actions.pauseRecording = [this](int minutes) { pauses.append(minutes); };
        actions.pasteFromMenu = [this](const QUuid& id) { pasted.append(id); };
        actions.grantAccessibility = [this] { ++grants; };
        StatusMenu::build(menu, *store, monitor, platform, actions);
        return menu;
    }
    QList<Line> lines() const
    {
        QList<Line> out;
        for (QAction* action : menu.actions()) {
            Line line;
            // A literal ampersand is stored doubled in an action's text, so "Tom && Jerry" reads
            // here as "Tom & Jerry". Tests of the escaping itself must look at text() directly.
            line.title = action->isSeparator() ? QStringLiteral("---") : action->text().replace("&&", "&");
            line.enabled = action->isEnabled();
            line.checked = action->isChecked();
            line.hasSubmenu = action->menu() != nullptr;
            out.append(line);
        }
        return out;
    }
    QStringList titles() const
    {
        QStringList out;
        for (const Line& line : lines())
            out.append(line.title);
        return out;
    }
    // The entry lines: those between the first and the second separator after the pause control.
    QList<QAction*> entryActions() const
    {
        QList<QAction*> out;
        // Entries are recognised by the id in their data, not by their position. canConvert alone
        // is not enough: a string also converts, but gives a null id unless it holds a valid one.
        for (QAction* action : menu.actions())
            if (action->data().canConvert<QUuid>() && !action->data().toUuid().isNull())
                out.append(action);
        return out;
    }
    static QString plainToolTip(const QAction* action)
    {
        // Tooltips are rich text, so escaped markup is decoded back to the characters a reader
        // sees before it is compared.
        return QTextDocumentFragment::fromHtml(action->toolTip()).toPlainText();
    }
    // The flag is set first and check() follows, so that the monitor has taken up the new value
    // when the next build() is handed it.
    void setTrusted(bool trusted)
    {
        platform.accessibility().trusted = trusted;
        monitor.check();
    }

    // Declared before the monitor, which is constructed with a reference to it; members are
    // initialised in declaration order and destroyed in reverse.
    FinderImagePaster paster { platform };
    PermissionMonitor monitor { platform, paster };
    QMenu menu;
    // The records add up over all builds within one test and start empty in the next, since each
    // test gets a fresh fixture.
    QList<int> pauses;
    QList<QUuid> pasted;
    int grants { 0 };
};

const QString openPanelTitle = QStringLiteral("클립보드 기록 열기: Shift+Super+V");
const QString quitTitle = AppInfo::name() + QStringLiteral(" 종료");

TEST_F(StatusMenuTest, EmptyHistoryShowsTheDisabledNoticeBetweenSeparators)
{
    build();
    // Other tests rely on these positions: the pause control is at index 1, the settings line at
    // 5, and the login line third from the end.
    EXPECT_EQ(titles(), (QStringList { openPanelTitle, "기록 잠깐 멈춤", "---", "아직 복사한 항목이 없습니다", "---",
                                       "설정 열기…", "로그인할 때 자동 실행", "---", quitTitle }));
    EXPECT_FALSE(lines()[3].enabled);
    EXPECT_TRUE(lines()[1].hasSubmenu);
    EXPECT_EQ(menu.actions()[5]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(menu.actions().last()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

// Pinned entries come first whatever their age, and the twelve-entry cap applies after that.
TEST_F(StatusMenuTest, PinnedFirstThenNewestUpToTwelve)
{
    for (int i = 0; i < 23; ++i)
        copyText(QStringLiteral("entry %1").arg(i)); // entry 22 is the newest
    for (int i : { 0, 5, 10 })
        for (const ClipItem& item : store->items())
            if (item.text == QStringLiteral("entry %1").arg(i))
                store->togglePin(item.id);
    build();
    QStringList shown;
    for (QAction* action : entryActions())
        shown.append(action->text());
    QStringList expected { "📌 entry 10", "📌 entry 5", "📌 entry 0" };
    // Three pins leave nine places, which entries 22 down to 14 fill; entry 13 and the older
    // unpinned ones are left out.
    for (int i = 22; expected.size() < 12; --i)
        if (i != 10 && i != 5 && i != 0)
            expected.append(QStringLiteral("entry %1").arg(i));
    EXPECT_EQ(shown, expected);

    // Choosing an entry hands over the id of that very entry.
    entryActions()[4]->trigger();
    // Index 4 lies past the three pins and entry 22, so the chosen entry is 21.
    ASSERT_EQ(pasted.size(), 1);
    const auto it = std::find_if(store->items().begin(), store->items().end(),
                                 [&](const ClipItem& item) { return item.id == pasted.first(); });
    ASSERT_NE(it, store->items().end());
    EXPECT_EQ(it->text, QStringLiteral("entry 21"));
}

// Titles are cut by user-perceived characters, so a syllable or an emoji is never split.
TEST_F(StatusMenuTest, TitlesAreCutAtFortyEightCharacters)
{
    // In a QString each family takes eight UTF-16 units, so 49 of them are 392 units but only one
    // character over the limit.
    const QString family = QStringLiteral("👨‍👩‍👧");       // one character of five code points
    // Repeated 48 times this is 96 UTF-16 units, yet it must stay uncut.
    const QString decomposed = QStringLiteral("\u1100\u1161"); // 가 as two jamo: one character
    // The first two rows sit on either side of the limit: 48 characters stay whole, 49 lose one
    // and gain the ellipsis. The pinned row shows that neither the pin mark nor the ellipsis
    // counts towards the 48.
    const struct {
        QString preview;
        bool pinned;
        QString title;
    } cases[] = {
        { QString(48, 'a'), false, QString(48, 'a') },
        { QString(49, 'b'), false, QString(48, 'b') + "…" },
        { QString(60, 'c'), true, "📌 " + QString(48, 'c') + "…" },
        { family.repeated(49), false, family.repeated(48) + "…" },
        { decomposed.repeated(48), false, decomposed.repeated(48) },
        { QStringLiteral("한").repeated(50), false, QStringLiteral("한").repeated(48) + "…" },
    };
    for (const auto& c : cases) {
        ClipItem item;
        item.text = c.preview;
        item.pinned = c.pinned;
        // The expected titles are worked out from the preview, so the row means nothing if
        // preview() has already changed the text.
        ASSERT_EQ(item.preview(), c.preview);
        EXPECT_EQ(StatusMenu::entryTitle(item), c.title) << c.preview.toStdString();
    }

    // A title with '&' must read as typed, not lose the character to a keyboard mnemonic.
    copyText(QStringLiteral("Tom & Jerry"));
    build();
    ASSERT_EQ(entryActions().size(), 1);
    EXPECT_EQ(entryActions().first()->text(), QStringLiteral("Tom && Jerry"));
}

TEST_F(StatusMenuTest, ToolTipsAndThumbnails)
{
    // The marked-up prefix is 9 characters long, so a 500-character limit leaves room for 491 of
    // the 600 letters.
    copyText(QStringLiteral("<b>x</b> ") + QString(600, 'z'));
    copy({ { platform::PasteboardType::png, encoded(picture(40, 10), "png") } });
    copy({ { platform::PasteboardType::png, encoded(picture(9, 30, qRgb(9, 9, 9)), "png") } });
    build();
    // Newest first: index 0 is the 9x30 picture, 1 the 40x10 picture and 2 the text.
    const QList<QAction*> entries = entryActions();
    ASSERT_EQ(entries.size(), 3);

    // Markup in a copy is shown as text, and only its first 500 characters.
    EXPECT_EQ(plainToolTip(entries[2]), QStringLiteral("<b>x</b> ") + QString(491, 'z'));
    EXPECT_TRUE(entries[2]->icon().isNull());

    // An image without recognised text falls back to its text.
    const ClipItem& tall = store->items()[0];
    EXPECT_EQ(plainToolTip(entries[0]), tall.text);
    const QList<QSize> tallSizes = entries[0]->icon().availableSizes();
    ASSERT_EQ(tallSizes.size(), 1);
    // Both thumbnails come out 18 wide with their proportions kept: 9x30 doubles to 18x60, while
    // 40x10 gives a height of 4.5, rounded to 5.
    EXPECT_EQ(tallSizes.first(), QSize(18, 60));
    EXPECT_EQ(entries[1]->icon().availableSizes().value(0), QSize(18, 5));

    // A missing image file leaves the item without an image, nothing worse.
    ASSERT_TRUE(tall.imageFile);
    QFile::remove(QDir(store->imagesDir()).filePath(*tall.imageFile));
    // The icon has to come from the file at each build; a thumbnail kept from the first build
    // would still show here.
    build();
    EXPECT_TRUE(entryActions()[0]->icon().isNull());
    EXPECT_FALSE(entryActions()[1]->icon().isNull());
}

TEST_F(StatusMenuTest, PauseControlsFollowThePause)
{
    build();
    QMenu* submenu = menu.actions()[1]->menu();
    ASSERT_NE(submenu, nullptr);
    QStringList choices;
    for (QAction* action : submenu->actions())
        choices.append(action->text());
    EXPECT_EQ(choices, (QStringList { "15분 동안", "1시간 동안", "다시 켤 때까지" }));
    // The callback only records the minutes, so triggering all three leaves the store unpaused.
    // The open-ended choice is passed as 0.
    for (QAction* action : submenu->actions())
        action->trigger();
    EXPECT_EQ(pauses, (QList<int> { 15, 60, 0 }));

    const double end = platform.clock().now() + 15 * 60;
    store->pause(end);
    build();
    const QTime time = QDateTime::fromSecsSinceEpoch(qint64(end)).time();
    EXPECT_EQ(titles()[1], QStringLiteral("기록 다시 시작: ") + QLocale().toString(time, QStringLiteral("a h:mm"))
                               + QStringLiteral("까지 멈춤"));
    EXPECT_FALSE(lines()[1].hasSubmenu);

    // One second beyond the 900-second pause. Nothing resumes the store explicitly, so the build
    // itself must compare the pause end with the clock.
    platform.clock().advance(15 * 60 + 1); // the end has passed
    build();
    EXPECT_EQ(titles()[1], QStringLiteral("기록 잠깐 멈춤"));
    EXPECT_TRUE(lines()[1].hasSubmenu);

    // A pause without a real end must show no time in its title.
    store->pause(platform::distantFuture);
    build();
    EXPECT_EQ(titles()[1], QStringLiteral("기록 다시 시작"));
}

TEST_F(StatusMenuTest, UntrustedPutsTheWarningFirst)
{
    setTrusted(false);
    build();
    ASSERT_GE(titles().size(), 3);
    // The warning and its separator push every later line down by two, so the fixed positions used
    // elsewhere hold only while access is granted.
    EXPECT_EQ(titles().mid(0, 3), (QStringList { "⚠︎ 손쉬운 사용 권한 켜기…", "---", openPanelTitle }));
    menu.actions().first()->trigger();
    EXPECT_EQ(grants, 1);

    setTrusted(true);
    build();
    EXPECT_EQ(titles().first(), openPanelTitle);
}

TEST_F(StatusMenuTest, ShortcutTitleAndLoginCheckMark)
{
    platform.defaults().setString(QStringLiteral("hotKey"), QStringLiteral("ctrlBacktick"));
    const struct {
        platform::LoginItemStatus status;
        bool checked;
    } cases[] = {
        { platform::LoginItemStatus::enabled, true },
        { platform::LoginItemStatus::requiresApproval, false },
        { platform::LoginItemStatus::notRegistered, false },
        { platform::LoginItemStatus::notFound, false },
    };
    // Only the enabled status earns the check mark; a login item still waiting for approval is
    // shown unchecked.
    for (const auto& c : cases) {
        platform.loginItem().current = c.status;
        build();
        EXPECT_EQ(titles().first(), QStringLiteral("클립보드 기록 열기: ") + HotKeyPresets::title(HotKeyPreset::ctrlBacktick));
        // Kept in a local because the reference below points into this list, and lines() returns a
        // temporary.
        const QList<Line> all = lines();
        const Line& login = all[all.size() - 3];
        EXPECT_EQ(login.title, QStringLiteral("로그인할 때 자동 실행"));
        EXPECT_EQ(login.checked, c.checked) << int(c.status);
    }
    // Rebuilding leaves nothing behind from earlier openings.
    EXPECT_EQ(menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 1);
}

} // namespace

namespace {

// The pause end is a time of day to the minute in every language, also in "C", whose short
// form carries the seconds.
TEST(StatusMenuTimeTest, TimeOfDayHasNoSeconds)
{
    // An afternoon hour tells 12-hour from 24-hour formats, and 42 seconds shows that they are
    // dropped rather than rounded up to 9:14.
    const QTime time(21, 13, 42);
    EXPECT_EQ(StatusMenu::timeOfDay(time, QLocale(QLocale::Korean, QLocale::SouthKorea)), QStringLiteral("오후 9:13"));
    EXPECT_EQ(StatusMenu::timeOfDay(time, QLocale::c()), QStringLiteral("21:13"));
    EXPECT_EQ(StatusMenu::timeOfDay(time, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("21:13"));
    EXPECT_EQ(StatusMenu::timeOfDay(time, QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("9:13 PM"));
}

} // namespace
