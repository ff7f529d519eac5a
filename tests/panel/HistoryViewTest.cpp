#include "ViewFixture.h"

#include "brand/Appearance.h"
#include "panel/ClipListModel.h"
#include "panel/RelativeDate.h"
#include "platform/Keys.h"

#include <QAccessible>
#include <QCursor>
#include <QEnterEvent>
#include <QInputMethodEvent>
#include <QShortcut>
#include <QTest>

using Column = PanelController::Column;

TEST_F(ViewTest, EmptyHistoryInvitesCopying)
{
    openShown({});
    EXPECT_EQ(textOf("emptyText", column(Column::recent)), "복사한 항목이 여기에 쌓입니다");
    EXPECT_TRUE(shown("emptyState", column(Column::recent)));
    QQuickItem* mark = item("emptyMark", column(Column::recent));
    ASSERT_TRUE(mark);
    EXPECT_TRUE(testsupport::waitFor([&] { return mark->property("status").toInt() == 1; })); // Image.Ready
    EXPECT_EQ(textOf("resultCount"), "0개");
    EXPECT_FALSE(shown("recentHeader"));
    EXPECT_FALSE(shown("pinnedPane"));
    EXPECT_EQ(item("searchField")->property("placeholderText").toString(), "검색");
}

TEST_F(ViewTest, QueryWithoutMatchesSaysSoInEachColumn)
{
    openShown({ text("apple"), pinnedText("pear") });
    controller->setQuery("zzzz");
    settle();
    EXPECT_EQ(textOf("resultCount"), "0개");
    for (const Column c : { Column::recent, Column::pinned }) {
        EXPECT_TRUE(shown("emptyState", column(c)));
        EXPECT_EQ(textOf("emptyText", column(c)), "검색 결과가 없습니다");
    }
}

TEST_F(ViewTest, ResultCountCoversBothColumns)
{
    openShown({ text("apple"), pinnedText("apricot"), text("banana"), text("avocado") });
    EXPECT_EQ(textOf("resultCount"), "4개");
    controller->setQuery("ap");
    settle();
    EXPECT_EQ(textOf("resultCount"), "2개");
    // Rows are reused across queries: each must show its new entry, not the one it had (the
    // row's own preview, without the marks of the match).
    ASSERT_EQ(rows(Column::recent).size(), 1);
    EXPECT_EQ(rows(Column::recent)[0]->property("preview").toString(), "apple");
    ASSERT_EQ(rows(Column::pinned).size(), 1);
    EXPECT_EQ(rows(Column::pinned)[0]->property("preview").toString(), "apricot");
    controller->setQuery("av");
    settle();
    ASSERT_EQ(rows(Column::recent).size(), 1);
    EXPECT_EQ(rows(Column::recent)[0]->property("preview").toString(), "avocado");
    EXPECT_EQ(textOf("shortcutNumber", rows(Column::recent)[0]), "1");
}

namespace {

struct MatchCase {
    const char* name;
    const char* preview;
    const char* query;
    bool otherLayout;
    const char* markup; // with the accent colour written as ACCENT
};

class MatchedPreviewTest : public ::testing::TestWithParam<MatchCase> { };

} // namespace

// The preview marks what the query matched, escapes the text, and brings a far match into the
// two lines a row shows.
TEST_P(MatchedPreviewTest, PreviewMarksTheMatch)
{
    const MatchCase& c = GetParam();
    const QString query = QString::fromUtf8(c.query);
    const std::optional<SearchQuery> parsed = c.otherLayout ? SearchQuery::otherLayout(query)
                                                            : SearchQuery::parse(query);
    ASSERT_TRUE(parsed);
    const QColor accent(0x12, 0x34, 0x56);
    EXPECT_EQ(ClipListModel::matchedPreviewFor(QString::fromUtf8(c.preview), *parsed, accent),
              QString::fromUtf8(c.markup).replace(QStringLiteral("ACCENT"), accent.name()));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(View, MatchedPreviewTest, ::testing::Values(
    MatchCase { "literal", "a <b> & c", "b", false, "a &lt;<font color=\"ACCENT\"><b>b</b></font>&gt; &amp; c" },
    MatchCase { "initials", "회의 한국어 수업", "ㅎㄱ", false, "회의 <font color=\"ACCENT\"><b>한국</b></font>어 수업" },
    MatchCase { "otherLayout", "회의 한국어", "gksrnr", true, "회의 <font color=\"ACCENT\"><b>한국</b></font>어" },
    MatchCase { "farMatch", "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk target end", "target", false,
                "\u2026jjjj kkkk <font color=\"ACCENT\"><b>target</b></font> end" },
    MatchCase { "nearMatchKeepsStart", "one two target", "target", false, "one two <font color=\"ACCENT\"><b>target</b></font>" },
    MatchCase { "noMatchInPreview", "nothing here", "zebra", false, "" }
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The rows of a search show their matches in the accent colour of the scheme in use, switched
// while the panel is open; without a query the preview is plain text.
TEST_F(ViewTest, RowsShowTheirMatchInTheSchemeColour)
{
    openShown({ text("오늘 한국어 수업"), text("other") });
    QQuickItem* preview = item("preview", rows(Column::recent)[0]);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->property("textFormat").toInt(), 0); // Text.PlainText
    controller->setQuery("ㅎㄱ");
    settle();
    ASSERT_EQ(rows(Column::recent).size(), 1);
    preview = item("preview", rows(Column::recent)[0]);
    EXPECT_EQ(preview->property("textFormat").toInt(), 4); // Text.StyledText
    EXPECT_TRUE(preview->property("text").toString().contains(Appearance::colors(false).accent.name()
                                                              + QStringLiteral("\"><b>한국</b>")));
    Appearance::shared().setDark(true);
    settle();
    EXPECT_TRUE(preview->property("text").toString().contains(Appearance::colors(true).accent.name()));
    Appearance::shared().setDark(false);
    settle();
    controller->setQuery(QString());
    settle();
    EXPECT_EQ(item("preview", rows(Column::recent)[0])->property("textFormat").toInt(), 0);
}

TEST_F(ViewTest, LayoutHintOnlyForOtherLayoutResults)
{
    openShown({ text("안녕하세요"), text("hello") });
    EXPECT_FALSE(shown("layoutHint"));
    controller->setQuery("dkssud"); // 안녕 typed with the English layout
    settle();
    ASSERT_TRUE(controller->usedOtherLayout());
    EXPECT_TRUE(shown("layoutHint"));
    EXPECT_EQ(textOf("layoutHint"), "한/영을 바꿔 찾은 결과입니다");
    controller->setQuery("hel");
    settle();
    EXPECT_FALSE(shown("layoutHint"));
}

TEST_F(ViewTest, PauseBannerResumesWithoutClosingPanel)
{
    openShown({ text("apple") });
    EXPECT_FALSE(shown("pauseBanner"));
    store->pause(now() + 900);
    settle();
    ASSERT_TRUE(shown("pauseBanner"));
    QQuickItem* resume = item("resumeButton");
    ASSERT_TRUE(resume);
    EXPECT_EQ(resume->property("text").toString(), "다시 시작");
    QMetaObject::invokeMethod(resume, "clicked");
    settle();
    EXPECT_FALSE(store->isPaused());
    EXPECT_FALSE(shown("pauseBanner"));
    EXPECT_TRUE(controller->isPanelVisible());
}

TEST_F(ViewTest, PauseBannerText)
{
    openShown({});
    store->pause(now() + 900);
    settle();
    QStringList texts;
    for (QQuickItem* child : all(item("pauseBanner"), QString())) {
        const QString value = child->property("text").toString();
        if (!value.isEmpty() && child->isVisible())
            texts.append(value);
    }
    EXPECT_TRUE(texts.contains("기록을 멈춘 상태입니다")) << texts.join(u'|').toStdString();
}

namespace {

struct FooterCase {
    const char* name;
    bool pinned;
    bool imageSelected;
    bool empty;
    const char* footer;
};

class FooterTest : public ViewTest, public ::testing::WithParamInterface<FooterCase> { };

} // namespace

TEST_P(FooterTest, FooterNamesTheKeysThatWork)
{
    const FooterCase& c = GetParam();
    QList<ClipItem> entries;
    if (!c.empty) {
        entries.append(c.imageSelected ? image() : text("words"));
        entries.append(c.pinned ? pinnedText("more") : text("more"));
    }
    openShown(entries);
    EXPECT_EQ(textOf("footer"), QString::fromUtf8(c.footer));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Footer, FooterTest, ::testing::Values(
    FooterCase { "TextWithoutPins", false, false, false, "Enter 붙여넣기   Shift+Enter 서식 없이   Ctrl+1–9 바로   Ctrl+P 고정   Ctrl+Backspace 삭제   Esc 닫기" },
    FooterCase { "ImageWithoutPins", false, true, false, "Enter 붙여넣기   Shift+Enter 글자만   Ctrl+1–9 바로   Ctrl+P 고정   Ctrl+Backspace 삭제   Esc 닫기" },
    FooterCase { "TextWithPins", true, false, false, "Enter 붙여넣기   Shift+Enter 서식 없이   ←→ 칸 이동   Ctrl+P 고정/해제   Ctrl+Backspace 삭제   Esc 닫기" },
    FooterCase { "ImageWithPins", true, true, false, "Enter 붙여넣기   Shift+Enter 글자만   ←→ 칸 이동   Ctrl+P 고정/해제   Ctrl+Backspace 삭제   Esc 닫기" },
    FooterCase { "NothingSelected", false, false, true, "Enter 붙여넣기   Shift+Enter 서식 없이   Ctrl+1–9 바로   Ctrl+P 고정   Ctrl+Backspace 삭제   Esc 닫기" }
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(ViewTest, FooterFollowsSelection)
{
    openShown({ text("words"), image() });
    EXPECT_TRUE(textOf("footer").contains("Shift+Enter 서식 없이"));
    controller->handleKey({ platform::keys::downArrow, 0 });
    settle();
    EXPECT_TRUE(textOf("footer").contains("Shift+Enter 글자만"));
}

TEST_F(ViewTest, HeadersOnlyWithPins)
{
    openShown({ text("a"), text("b") });
    EXPECT_FALSE(shown("recentHeader"));
    EXPECT_FALSE(shown("pinnedPane"));
    controller->handleKey({ platform::keys::ansiP, platform::keys::commandFlag });
    settle();
    EXPECT_TRUE(shown("recentHeader"));
    EXPECT_TRUE(shown("pinnedPane"));
    EXPECT_EQ(item("pinnedPane")->width(), 300);
    EXPECT_EQ(item("recentHeader")->property("title").toString(), "최근");
    EXPECT_EQ(item("recentHeader")->property("shortcut").toString(), "Ctrl+1–9");
    EXPECT_EQ(item("pinnedHeader")->property("title").toString(), "고정");
    EXPECT_EQ(item("pinnedHeader")->property("shortcut").toString(), "Alt+1–9");
}

// Shortcut numbers are what Cmd/Option-digit paste: a number on the tenth row, or pinned
// numbers that continue from the recent ones, would promise a key that does something else.
TEST_F(ViewTest, ShortcutNumbersForFirstNineRowsOfEachColumn)
{
    QList<ClipItem> entries;
    for (int i = 0; i < 12; ++i)
        entries.append(text(QStringLiteral("recent %1").arg(i)));
    entries.append(pinnedText("pinned 0"));
    entries.append(pinnedText("pinned 1"));
    openShown(entries);
    controller->panel()->resize(760, 1200);
    settle();

    const QList<QQuickItem*> recent = rows(Column::recent);
    ASSERT_GE(recent.size(), 11);
    for (int i = 0; i < recent.size(); ++i) {
        const QString expected = i < 9 ? QString::number(i + 1) : QString();
        EXPECT_EQ(textOf("shortcutNumber", recent[i]), expected) << "row " << i;
    }
    const QList<QQuickItem*> pinned = rows(Column::pinned);
    ASSERT_EQ(pinned.size(), 2);
    EXPECT_EQ(textOf("shortcutNumber", pinned[0]), "1");
    EXPECT_EQ(textOf("shortcutNumber", pinned[1]), "2");
}

TEST_F(ViewTest, RowsShowPreviewDetailAndSelection)
{
    ClipItem copied = text("first line\n\n  second line  ");
    copied.sourceApp = QStringLiteral("터미널");
    copied.date = now() - 180;
    ClipItem scanned = image(QStringLiteral("영수증"));
    scanned.sourceApp = QStringLiteral("사진");
    scanned.date = now() - 86400 * 1.5;
    openShown({ copied, scanned });

    const QList<QQuickItem*> shownRows = rows(Column::recent);
    ASSERT_EQ(shownRows.size(), 2);
    EXPECT_EQ(textOf("preview", shownRows[0]), "first line ⏎ second line");
    EXPECT_EQ(textOf("detail", shownRows[0]), "터미널 · 3분 전");
    // The preview of an image with recognised text is that text, so the detail line says
    // what the entry is.
    EXPECT_EQ(textOf("preview", shownRows[1]), "영수증");
    EXPECT_EQ(textOf("detail", shownRows[1]), "이미지 640×480 · 사진 · 어제");
    EXPECT_TRUE(shownRows[0]->property("selected").toBool());
    EXPECT_FALSE(shownRows[1]->property("selected").toBool());
    controller->handleKey({ platform::keys::downArrow, 0 });
    settle();
    EXPECT_FALSE(shownRows[0]->property("selected").toBool());
    EXPECT_TRUE(shownRows[1]->property("selected").toBool());
}

TEST_F(ViewTest, KindSymbolsAndThumbnails)
{
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(qRgb(30, 140, 90));
    ClipItem rich = text("formatted");
    rich.hasRTF = true;
    ClipItem missing = image(); // no file on disk
    ClipItem broken = image();
    testsupport::writeFile(imagesDir() + u'/' + *broken.imageFile, "not a png");
    openShown({ text("plain"), rich, files({ "/tmp/a.txt", "/tmp/b.txt" }), missing, broken, image(std::nullopt, picture) },
              { { rich.id, QByteArrayLiteral("{\\rtf1 formatted}") } });
    const QList<QQuickItem*> shownRows = rows(Column::recent);
    ASSERT_EQ(shownRows.size(), 6);
    const QStringList symbols { "text.alignleft", "doc.richtext", "doc.on.doc", "photo", "photo", "photo" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(shownRows[i]->property("symbol").toString(), symbols[i]) << i;

    QQuickItem* thumbnail = item("thumbnailImage", shownRows[5]);
    ASSERT_TRUE(thumbnail);
    EXPECT_TRUE(testsupport::waitFor([&] { return thumbnail->isVisible(); }));
    EXPECT_FALSE(item("symbolImage", shownRows[5])->isVisible());
    // A missing or unreadable file shows the photo symbol instead.
    for (int i : { 3, 4 }) {
        testsupport::waitFor([&] { return item("thumbnailImage", shownRows[i])->property("status").toInt() == 3; }, 1000);
        EXPECT_FALSE(item("thumbnailImage", shownRows[i])->isVisible()) << i;
        EXPECT_TRUE(item("symbolImage", shownRows[i])->isVisible()) << i;
    }
}

namespace {

QStringList menuTexts(QObject* menu)
{
    QStringList out;
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        if (!entry || !entry->isVisible())
            continue;
        const QString value = entry->property("text").toString();
        QString shownText = value.isEmpty() ? QStringLiteral("—") : value;
        if (!entry->isEnabled())
            shownText += QStringLiteral(" (off)");
        out.append(shownText);
    }
    return out;
}

} // namespace

class RowMenuTest : public ViewTest {
protected:
    QObject* openMenu(int row, Column c = Column::recent)
    {
        QQuickItem* clipColumn = column(c);
        QQuickItem* target = rows(c).value(row);
        if (!clipColumn || !target)
            return nullptr;
        QMetaObject::invokeMethod(clipColumn, "openMenu", Q_ARG(QVariant, QVariant::fromValue<QObject*>(target)),
                                  Q_ARG(QVariant, 40), Q_ARG(QVariant, 20));
        settle();
        return clipColumn->findChild<QObject*>("rowMenu");
    }
    void choose(QObject* menu, const QString& name)
    {
        QObject* entry = menu->findChild<QObject*>(name);
        ASSERT_TRUE(entry) << name.toStdString();
        QMetaObject::invokeMethod(entry, "triggered");
        QMetaObject::invokeMethod(menu, "close");
        settle();
    }
};

// The menu is the only way to reach copy-only and plain-text copy; the wrong items for a kind,
// or plain-text items that are enabled for an image without text, offer actions that fail.
TEST_F(RowMenuTest, ItemsByKindWithDisabledTextItems)
{
    openShown({ text("words"), image(), files({ "/tmp/a.txt" }), image(QStringLiteral("글자")), pinnedText("kept") });
    QObject* menu = openMenu(0);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menuTexts(menu), (QStringList { "붙여넣기", "서식 없이 붙여넣기", "복사만 하기", "—", "고정", "삭제" }));
    menu = openMenu(1);
    EXPECT_EQ(menuTexts(menu), (QStringList { "붙여넣기", "글자만 붙여넣기 (off)", "복사만 하기", "글자만 복사하기 (off)", "—",
                                              "고정", "삭제" }));
    menu = openMenu(2);
    EXPECT_EQ(menuTexts(menu), (QStringList { "붙여넣기", "복사만 하기", "—", "고정", "삭제" }));
    menu = openMenu(3);
    EXPECT_EQ(menuTexts(menu), (QStringList { "붙여넣기", "글자만 붙여넣기", "복사만 하기", "글자만 복사하기", "—", "고정", "삭제" }));
    menu = openMenu(0, Column::pinned);
    EXPECT_EQ(menuTexts(menu), (QStringList { "붙여넣기", "서식 없이 붙여넣기", "복사만 하기", "—", "고정 해제", "삭제" }));
}

TEST_F(RowMenuTest, CopyOnlyKeepsPanelOpen)
{
    openShown({ text("words"), image(QStringLiteral("글자")) });
    QObject* menu = openMenu(1);
    ASSERT_TRUE(menu);
    choose(menu, "menuCopyText");
    EXPECT_EQ(clipboardText(), "글자");
    EXPECT_TRUE(controller->isPanelVisible());
    platform.clock().advance(1);
    EXPECT_TRUE(platform.keyEvents().posted.isEmpty());
}

TEST_F(RowMenuTest, PinAndDeleteGoToStoreAndColumnsFollow)
{
    openShown({ text("a"), text("b") });
    choose(openMenu(1), "menuPin");
    EXPECT_TRUE(testsupport::waitFor([&] { return controller->pinnedItems().size() == 1; }));
    EXPECT_EQ(controller->pinnedItems().first().text, "b");
    choose(openMenu(0), "menuDelete");
    EXPECT_TRUE(testsupport::waitFor([&] { return controller->recentItems().isEmpty(); }));
    EXPECT_EQ(store->items().size(), 1);
    EXPECT_TRUE(controller->isPanelVisible());
}

// While the row menu is open its own keys choose in it; Return must not paste the selected row
// behind it. Closing the menu gives the keyboard back to the search field.
TEST_F(RowMenuTest, OpenMenuKeepsTheKeyboard)
{
    openShown({ text("one"), text("two") });
    QObject* menu = openMenu(1);
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->property("opened").toBool() || menu->property("visible").toBool());
    QTest::keyClick(controller->panel(), Qt::Key_Down);
    EXPECT_EQ(controller->selection(), 0);
    QTest::keyClick(controller->panel(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_FALSE(menu->property("visible").toBool());
    EXPECT_FALSE(clipboardText());
    EXPECT_TRUE(testsupport::waitFor([&] { return item("searchField")->hasActiveFocus(); }));
}

TEST_F(RowMenuTest, PastePlainFromMenu)
{
    ClipItem rich = text("styled");
    rich.hasRTF = true;
    openShown({ rich }, { { rich.id, QByteArrayLiteral("{\\rtf1 styled}") } });
    choose(openMenu(0), "menuPastePlain");
    EXPECT_FALSE(controller->isPanelVisible());
    EXPECT_EQ(clipboardText(), "styled");
    EXPECT_FALSE(platform.pasteboard().data(platform::PasteboardType::rtf));
}

// Resting the pointer on a row shows its whole text; the tip goes with the pointer, never
// covers an open row menu and never outlives the query it was shown for.
TEST_F(ViewTest, PointerRestingOnRowShowsItsText)
{
    const QString longText = QStringLiteral("첫 줄\n둘째 줄 ") + QString(300, u'가');
    openShown({ text("one"), text(longText) });
    QQuickItem* clipColumn = column(Column::recent);
    ASSERT_TRUE(clipColumn);
    QObject* tip = clipColumn->findChild<QObject*>("rowToolTip");
    ASSERT_TRUE(tip);
    const QList<QQuickItem*> shownRows = rows(Column::recent);
    ASSERT_EQ(shownRows.size(), 2);

    const auto centre = [](QQuickItem* row) { return row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint(); };
    // The pointer itself goes there too: the tip is a window of its own, and which window is
    // under the pointer decides where the pointer is.
    const auto rest = [&](QPoint point) {
        QCursor::setPos(controller->panel()->mapToGlobal(point));
        QTest::mouseMove(controller->panel(), point);
    };
    const auto tipShown = [&] { return tip->property("visible").toBool(); };
    rest(centre(shownRows[1]));
    platform.clock().advance(0.699);
    EXPECT_FALSE(tipShown()) << "the tip comes only after the rest";
    platform.clock().advance(0.001);
    EXPECT_TRUE(tipShown());
    EXPECT_EQ(tip->property("text").toString(), longText);

    // The next row's rest starts from nothing.
    rest(centre(shownRows[0]));
    EXPECT_FALSE(tipShown());
    platform.clock().advance(0.7);
    EXPECT_EQ(tip->property("text").toString(), "one");
    EXPECT_TRUE(tipShown());
    QMetaObject::invokeMethod(clipColumn, "openMenu", Q_ARG(QVariant, QVariant::fromValue<QObject*>(shownRows[0])),
                              Q_ARG(QVariant, 40), Q_ARG(QVariant, 20));
    settle();
    EXPECT_FALSE(tip->property("visible").toBool());

    // A new query gives the rows other entries: the tip of the old one goes.
    QMetaObject::invokeMethod(clipColumn->findChild<QObject*>("rowMenu"), "close");
    rest(centre(shownRows[1]));
    platform.clock().advance(0.7);
    ASSERT_TRUE(tipShown());
    controller->setQuery("o");
    settle();
    EXPECT_FALSE(tipShown());
    // ... and a rest cut short by the query brings no tip later.
    rest(centre(shownRows[0]) + QPoint(2, 0));
    controller->setQuery("on");
    settle();
    platform.clock().advance(0.7);
    EXPECT_FALSE(tipShown());
    rest(QPoint(1, 1)); // off the rows

    // So does a change of the history under the resting pointer, and the new entry's tip comes.
    controller->setQuery(QString());
    rest(centre(shownRows[0]) + QPoint(1, 0));
    platform.clock().advance(0.7);
    ASSERT_TRUE(tipShown());
    platform.pasteboard().copyText("newest");
    store->poll();
    settle();
    EXPECT_FALSE(tipShown());
    platform.clock().advance(0.7);
    EXPECT_TRUE(tipShown());
    EXPECT_EQ(tip->property("text").toString(), "newest");
}

// The ages go on while the panel stays open: "9초 전" must not stay there a minute later, and
// each row's words change the second its age enters another minute, "59초 전" included.
// A panel that opens under a resting pointer shows no tip for the row beneath it; the first
// move over the row starts the rest.
TEST_F(ViewTest, NoTipUntilThePointerMoves)
{
    ClipItem resting = text("under the pointer");
    QCursor::setPos(QPoint(300, 300));
    openShown({ resting, text("two") });
    QQuickItem* clipColumn = column(Column::recent);
    QObject* tip = clipColumn->findChild<QObject*>("rowToolTip");
    ASSERT_TRUE(tip);
    // The window stands so that the first row lies under the pointer, as where a window
    // manager or the screen's edge moves the panel.
    QQuickItem* row = rows(Column::recent)[0];
    const QPoint rowCentre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    controller->panel()->setPosition(QCursor::pos() - rowCentre);
    settle();
    const QPoint under = controller->panel()->mapFromGlobal(QCursor::pos());
    ASSERT_EQ(under, rowCentre);
    // The pointer entering the window where it rests, as a window mapped under it gets.
    QEnterEvent enter { QPointF(under), QPointF(under), QPointF(QCursor::pos()) };
    QCoreApplication::sendEvent(controller->panel(), &enter);
    ASSERT_TRUE(testsupport::waitFor([&] { return row->property("hovered").toBool(); }));
    platform.clock().advance(2);
    settle();
    EXPECT_FALSE(tip->property("visible").toBool());

    QCursor::setPos(QCursor::pos() + QPoint(3, 0));
    QTest::mouseMove(controller->panel(), under + QPoint(3, 0));
    platform.clock().advance(0.7);
    EXPECT_TRUE(tip->property("visible").toBool());
    EXPECT_EQ(tip->property("text").toString(), "under the pointer");
}

namespace {

// Every accessible below the interface, depth first.
void collectAccessibles(QAccessibleInterface* node, QList<QAccessibleInterface*>& into, int depth = 0)
{
    if (!node || depth > 40)
        return;
    into.append(node);
    for (int i = 0; i < node->childCount(); ++i)
        collectAccessibles(node->child(i), into, depth + 1);
}

} // namespace

// What a screen reader finds in the open panel: the named search field with its count, each
// column as a named list of items named by number, text, source and age, the selected item
// focused, and no hidden button.
TEST_F(ViewTest, ScreenReadersFindTheSearchFieldAndTheRows)
{
    QAccessible::setActive(true);
    ClipItem meeting = text("회의 일정 공유드립니다");
    meeting.sourceApp = QStringLiteral("Thunderbird");
    meeting.date = now() - 40;
    openShown({ meeting, text("두 번째"), pinnedText("고정한 것") });
    QList<QAccessibleInterface*> all;
    collectAccessibles(QAccessible::queryAccessibleInterface(controller->panel()), all);
    const auto named = [&](QAccessible::Role role, const QString& name) -> QAccessibleInterface* {
        for (QAccessibleInterface* node : all)
            if (node->role() == role && node->text(QAccessible::Name) == name)
                return node;
        return nullptr;
    };
    QAccessibleInterface* field = named(QAccessible::EditableText, QStringLiteral("검색"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(QAccessible::Description), "3개 항목");
    QAccessibleInterface* recent = named(QAccessible::List, QStringLiteral("최근"));
    ASSERT_TRUE(recent);
    EXPECT_TRUE(named(QAccessible::List, QStringLiteral("고정")));
    QAccessibleInterface* first = named(QAccessible::ListItem,
                                        QStringLiteral("1, 회의 일정 공유드립니다, Thunderbird, 40초 전"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->state().focused);
    EXPECT_TRUE(first->state().selected);
    QAccessibleInterface* second = nullptr;
    for (QAccessibleInterface* node : all)
        if (node->role() == QAccessible::ListItem
            && node->text(QAccessible::Name).startsWith(QStringLiteral("2, 두 번째, ")))
            second = node;
    ASSERT_TRUE(second) << "the second row, named by its number";
    EXPECT_FALSE(second->state().focused);
    for (QAccessibleInterface* node : all)
        EXPECT_NE(node->text(QAccessible::Name), "다시 시작") << "the pause banner's button while not paused";

    controller->handleKey({ platform::keys::downArrow, 0 });
    settle();
    EXPECT_FALSE(first->state().focused);
    EXPECT_TRUE(second->state().focused);
    QAccessible::setActive(false);
}

TEST_F(ViewTest, AgesMoveOnWhileThePanelIsShown)
{
    ClipItem fresh = text("fresh");
    fresh.date = now() - 9;
    ClipItem older = text("older");
    older.date = now() - 5 * 60;
    openShown({ fresh, older });
    const QList<QQuickItem*> shownRows = rows(Column::recent);
    ASSERT_EQ(shownRows.size(), 2);
    EXPECT_EQ(textOf("detail", shownRows[0]), "9초 전");

    platform.clock().advance(2);
    EXPECT_EQ(textOf("detail", shownRows[0]), "11초 전");
    platform.clock().advance(60);
    EXPECT_EQ(textOf("detail", shownRows[0]), "1분 전");
    EXPECT_EQ(textOf("detail", shownRows[1]), "6분 전");

    // Only minutes on the screen: the next minute still comes.
    platform.clock().advance(60);
    EXPECT_EQ(textOf("detail", shownRows[1]), "7분 전");
}

TEST_F(ViewTest, ClickOnRowPastesIt)
{
    openShown({ text("one"), text("two") });
    const QList<QQuickItem*> shownRows = rows(Column::recent);
    ASSERT_EQ(shownRows.size(), 2);
    QMetaObject::invokeMethod(shownRows[1], "activated", Q_ARG(int, 1));
    EXPECT_FALSE(controller->isPanelVisible());
    EXPECT_EQ(clipboardText(), "two");
}

// A Korean syllable being composed is in the field's pre-edit text, not its text: the search
// must see it, or a word is not found while it is half typed.
TEST_F(ViewTest, QueryIncludesTextBeingComposed)
{
    openShown({ text("가방"), text("나무"), text("a가b") });
    QQuickItem* field = item("searchField");
    ASSERT_TRUE(field);
    field->forceActiveFocus();

    QInputMethodEvent composing(QStringLiteral("가"), {});
    QCoreApplication::sendEvent(field, &composing);
    EXPECT_EQ(controller->query(), "가");
    EXPECT_EQ(controller->resultCount(), 2);
    EXPECT_EQ(field->property("text").toString(), ""); // still only composed

    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("가"));
    QCoreApplication::sendEvent(field, &committed);
    EXPECT_EQ(controller->query(), "가");

    // Composing in the middle of committed text.
    field->setProperty("text", "ab");
    field->setProperty("cursorPosition", 1);
    QInputMethodEvent middle(QStringLiteral("가"), {});
    QCoreApplication::sendEvent(field, &middle);
    EXPECT_EQ(controller->query(), "a가b");
    EXPECT_EQ(controller->resultCount(), 1);

    // Escape clears the field, composed text included.
    controller->handleKey({ platform::keys::escape, 0 });
    settle();
    EXPECT_EQ(controller->query(), "");
    EXPECT_EQ(field->property("text").toString(), "");
    EXPECT_EQ(field->property("preeditText").toString(), "");
}

// After a paste the next opening must start clean for the input method too: were the last
// query still the text around the cursor, a Hanja conversion of a new syllable would offer the
// words of the old query and replace the wrong characters.
TEST_F(ViewTest, InputMethodStartsCleanAtEveryOpening)
{
    openShown({ text("국한문"), text("한자") });
    QQuickItem* field = item("searchField");
    ASSERT_TRUE(field);
    ASSERT_TRUE(field->hasActiveFocus());

    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("국한"));
    QCoreApplication::sendEvent(field, &committed);
    QInputMethodEvent composing(QStringLiteral("문"), {});
    QCoreApplication::sendEvent(field, &composing);
    ASSERT_EQ(controller->query(), "국한문");

    // What the input method would be told at the moment the panel hides, while the field still
    // has the keyboard: once hidden, the field is no longer the one it asks.
    struct Told {
        QString surrounding;
        int cursor { -1 };
        QString preedit;
    };
    const auto ask = [&] {
        QInputMethodQueryEvent query(Qt::ImSurroundingText | Qt::ImCursorPosition);
        QCoreApplication::sendEvent(field, &query);
        return Told { query.value(Qt::ImSurroundingText).toString(), query.value(Qt::ImCursorPosition).toInt(),
                      field->property("preeditText").toString() };
    };
    std::optional<Told> atHiding;
    QObject watching; // ends the connection with the test, before the panel goes
    QObject::connect(controller->panel(), &QWindow::visibleChanged, &watching, [&](bool visible) {
        if (!visible && !atHiding)
            atHiding = ask();
    });

    press(platform::keys::returnKey); // pastes and hides
    ASSERT_FALSE(controller->isPanelVisible());
    ASSERT_TRUE(atHiding);
    EXPECT_EQ(atHiding->surrounding, "");
    EXPECT_EQ(atHiding->cursor, 0);
    EXPECT_EQ(atHiding->preedit, "");

    controller->show();
    settle();
    ASSERT_TRUE(field->hasActiveFocus());
    const Told opened = ask();
    EXPECT_EQ(opened.surrounding, "");
    EXPECT_EQ(opened.cursor, 0);
    EXPECT_EQ(opened.preedit, "");
    EXPECT_EQ(controller->query(), "");
}

// Keys arrive at the window first: navigation works while the field has the keyboard, and the
// keys the panel does not use still edit the field.
TEST_F(ViewTest, KeysGoToPanelBeforeSearchField)
{
    openShown({ text("alpha"), text("beta"), text("gamma") });
    HistoryPanel* panel = controller->panel();
    QQuickItem* field = item("searchField");
    ASSERT_TRUE(field->hasActiveFocus());

    QTest::keyClick(panel, Qt::Key_Down);
    EXPECT_EQ(controller->selection(), 1);
    QTest::keyClick(panel, Qt::Key_A);
    EXPECT_EQ(field->property("text").toString(), "a");
    EXPECT_EQ(controller->query(), "a");
    QTest::keyClick(panel, Qt::Key_Left); // text in the field: the cursor moves
    EXPECT_EQ(field->property("cursorPosition").toInt(), 0);
    QTest::keyClick(panel, Qt::Key_A, Qt::ControlModifier); // select all, as in any field
    EXPECT_EQ(field->property("selectedText").toString(), "a");

    // Ctrl (⌘) + Q hides the panel and never reaches an application-wide Quit shortcut.
    bool quit = false;
    QShortcut quitShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), panel);
    quitShortcut.setContext(Qt::ApplicationShortcut);
    QObject::connect(&quitShortcut, &QShortcut::activated, [&] { quit = true; });
    QTest::keyClick(panel, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(quit);
    EXPECT_FALSE(controller->isPanelVisible());
}

TEST_F(ViewTest, ShowingAgainFocusesFieldAndScrollsToTop)
{
    openShown(numberedTexts(60));
    QQuickItem* list = item("list", column(Column::recent));
    ASSERT_TRUE(list);
    for (int i = 0; i < 40; ++i)
        controller->handleKey({ platform::keys::downArrow, 0 });
    settle();
    EXPECT_GT(list->property("contentY").toDouble(), 100);
    item("searchField")->setFocus(false);
    controller->hidePanel();
    controller->show();
    settle();
    EXPECT_LE(list->property("contentY").toDouble(), 0);
    EXPECT_TRUE(item("searchField")->hasActiveFocus());
}

namespace {

// One thing that moves the selection, done `times` times.
struct Move {
    enum Kind { down, up, pageDown, pageUp, tab, query, copy } kind;
    int times { 1 };
};

struct SelectionCase {
    const char* name;
    QList<Move> moves;
};
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class SelectionInSightTest : public ViewTest, public ::testing::WithParamInterface<SelectionCase> { };

} // namespace

// Return pastes the highlighted row, so after every move of the selection the row must be
// wholly inside its list's visible area, in a history as long as people's get.
TEST_P(SelectionInSightTest, SelectedRowStaysWhollyVisible)
{
    QList<ClipItem> entries = numberedTexts(10'000);
    for (int i = 0; i < 10'000; ++i) {
        entries[i].pinned = i % 100 == 0; // 100 pinned, for the column switch
        // Rows of one and of two preview lines, as real histories have.
        if (i % 3 == 1)
            entries[i].text += QStringLiteral(" — 회의록과 보고서, 다음 주 일정과 장보기 목록까지 한 줄에 다 들어가지 않는 긴 메모");
        if (i % 2 == 0)
            entries[i].sourceApp = QStringLiteral("Firefox");
    }
    openShown(entries);

    int step = 0;
    for (const Move& move : GetParam().moves) {
        for (int i = 0; i < move.times; ++i, ++step) {
            switch (move.kind) {
            case Move::down:
                press(platform::keys::downArrow);
                break;
            case Move::up:
                press(platform::keys::upArrow);
                break;
            case Move::pageDown:
                press(platform::keys::pageDown);
                break;
            case Move::pageUp:
                press(platform::keys::pageUp);
                break;
            case Move::tab:
                press(platform::keys::tab);
                break;
            case Move::query:
                controller->setQuery(controller->query() + QStringLiteral("1"));
                break;
            case Move::copy:
                platform.pasteboard().copyText(QStringLiteral("new copy %1").arg(step));
                store->poll();
                break;
            }
            settle();

            const int selection = controller->selection();
            QQuickItem* list = item("list", column(controller->column()));
            ASSERT_TRUE(list);
            QQuickItem* row = nullptr;
            for (QQuickItem* candidate : rows(controller->column()))
                if (candidate->property("index").toInt() == selection && candidate->isVisible())
                    row = candidate;
            ASSERT_TRUE(row) << "step " << step << ": row " << selection << " is not built";
            const QRectF inList = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
            EXPECT_GE(inList.top(), 0.0) << "step " << step << ", row " << selection;
            EXPECT_LE(inList.bottom(), list->height()) << "step " << step << ", row " << selection;
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Moves, SelectionInSightTest, ::testing::Values(
    SelectionCase { "PageDownPastTheRenderedRows", { { Move::pageDown, 30 } } },
    SelectionCase { "PageDownThenPageUp", { { Move::pageDown, 12 }, { Move::pageUp, 12 } } },
    SelectionCase { "ArrowsDownAndBack", { { Move::down, 40 }, { Move::up, 40 } } },
    SelectionCase { "PageDownThenArrowUp", { { Move::pageDown, 5 }, { Move::up, 12 } } },
    SelectionCase { "ColumnSwitchDeepDown", { { Move::pageDown, 6 }, { Move::tab, 2 } } },
    SelectionCase { "QueryAfterPaging", { { Move::pageDown, 6 }, { Move::query, 2 } } },
    SelectionCase { "CopyArrivesWhilePaged", { { Move::pageDown, 6 }, { Move::copy, 3 } } }
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(RelativeDateTest, KoreanAndEnglishWords)
{
    const double now = 1'767'000'000.0;
    struct Case {
        double age;
        const char* korean;
        const char* english;
    };
    const Case cases[] {
        { 0, "지금", "now" },
        { 42, "42초 전", "42 seconds ago" },
        { 180, "3분 전", "3 minutes ago" },
        { 2 * 3600 + 5, "2시간 전", "2 hours ago" },
        { 86400 * 1.5, "어제", "yesterday" },
        { 86400 * 3, "3일 전", "3 days ago" },
        { 86400 * 8, "지난주", "last week" },
        { 86400 * 40, "지난달", "last month" },
        { 86400 * 800, "2년 전", "2 years ago" },
        { -120, "2분 후", "in 2 minutes" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RelativeDate::format(now - c.age, now, "ko_KR"), QString::fromUtf8(c.korean)) << c.age;
        EXPECT_EQ(RelativeDate::format(now - c.age, now, "en_US"), QString::fromUtf8(c.english)) << c.age;
    }
}

// Without a language of the user's (LC_ALL=C.UTF-8) or with one ICU has no words for, the words
// are the interface's Korean, never ICU's root forms ("+1 minutes").
TEST(RelativeDateTest, NoLanguageOrAnUnknownOneGivesKorean)
{
    const double now = 1'767'000'000.0;
    for (const char* locale : { "C", "POSIX", "", "xx_YY" }) {
        EXPECT_EQ(RelativeDate::format(now - 60, now, locale), QStringLiteral("1분 전")) << locale;
        EXPECT_EQ(RelativeDate::format(now - 86400 * 1.5, now, locale), QStringLiteral("어제")) << locale;
    }
    EXPECT_EQ(RelativeDate::format(now - 60, now, "de_DE"), QStringLiteral("vor 1 Minute"));
}
