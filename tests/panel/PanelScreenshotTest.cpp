#include "ViewFixture.h"

#include "brand/Appearance.h"
#include "platform/Keys.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

// Pictures of the panel for a person to look at, in the build folder's "screenshots" (or the
// folder SORVEL_SCREENSHOTS names). Each is checked only for having been drawn: the look is for
// the eye.
class ScreenshotTest : public ViewTest {
protected:
    static QString folder()
    {
        const QString configured = qEnvironmentVariable("SORVEL_SCREENSHOTS");
        const QString path = configured.isEmpty() ? QStringLiteral(SORVEL_SCREENSHOTS_DIR) : configured;
        QDir().mkpath(path);
        return path;
    }

    // The panel over a plain desktop-coloured backdrop, as it appears over other windows.
    void capture(const QString& name)
    {
        settle();
        testsupport::spin(150); // thumbnails load on the image loader's thread
        settle();
        const QImage panel = controller->panel()->grabWindow();
        ASSERT_FALSE(panel.isNull());
        // Tool tips are windows of their own, drawn where they stand beside the panel.
        const QPoint origin = controller->panel()->position();
        QRect area(QPoint(0, 0), panel.size());
        QList<std::pair<QPoint, QImage>> tips;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            auto* tip = qobject_cast<QQuickWindow*>(window);
            if (!tip || !tip->isVisible() || tip->type() != Qt::ToolTip)
                continue;
            const QPoint at = tip->position() - origin;
            tips.append({ at, tip->grabWindow() });
            area |= QRect(at, tip->size());
        }
        QImage shot(area.size() + QSize(48, 48), QImage::Format_ARGB32);
        shot.fill(QColor(76, 86, 106));
        QPainter painter(&shot);
        const QPoint offset = QPoint(24, 24) - area.topLeft();
        painter.drawImage(offset, panel);
        for (const auto& [at, image] : tips)
            painter.drawImage(offset + at, image);
        painter.end();
        const QString path = folder() + u'/' + name + QStringLiteral(".png");
        ASSERT_TRUE(shot.save(path)) << path.toStdString();
        // Something besides the backdrop and the background was drawn.
        QSet<QRgb> colours;
        for (int y = 0; y < panel.height(); y += 3)
            for (int x = 0; x < panel.width(); x += 3)
                colours.insert(panel.pixel(x, y));
        EXPECT_GT(colours.size(), 20) << name.toStdString();
    }

    // The rich-text forms of the sample entries that have one.
    QList<std::pair<QUuid, QByteArray>> rtf;

    // Whether three of the sample entries are pinned.
    enum class Pins { none, some };
    QList<ClipItem> sampleHistory(Pins pins)
    {
        const auto entry = [pins](const QString& value) {
            return pins == Pins::some ? pinnedText(value) : text(value);
        };
        QImage photo(640, 400, QImage::Format_RGB32);
        QPainter painter(&photo);
        QLinearGradient sky(0, 0, 0, 400);
        sky.setColorAt(0, QColor(90, 160, 230));
        sky.setColorAt(1, QColor(250, 210, 150));
        painter.fillRect(photo.rect(), sky);
        painter.setBrush(QColor(40, 110, 70));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(200, 470), 360, 200);
        painter.end();

        QList<ClipItem> entries;
        ClipItem mail = text(QStringLiteral("안녕하세요, 다음 주 회의 일정 공유드립니다.\n화요일 오후 3시, 3층 대회의실입니다."));
        mail.sourceApp = QStringLiteral("Thunderbird");
        mail.date = now() - 40;
        entries.append(mail);
        ClipItem link = text(QStringLiteral("https://www.example.com/docs/getting-started?lang=ko"));
        link.sourceApp = QStringLiteral("Firefox");
        link.date = now() - 60 * 7;
        entries.append(link);
        ClipItem shot = image(std::nullopt, photo);
        shot.sourceApp = QStringLiteral("스크린샷");
        shot.date = now() - 60 * 25;
        entries.append(shot);
        ClipItem report = entry(QStringLiteral("2025년 4분기 매출 보고서 요약"));
        report.hasRTF = true;
        rtf.append({ report.id, QByteArrayLiteral("{\\rtf1 report}") });
        report.sourceApp = QStringLiteral("LibreOffice Writer");
        report.date = now() - 3600 * 2;
        entries.append(report);
        ClipItem docs = files({ QStringLiteral("/home/user/문서/계약서.pdf"), QStringLiteral("/home/user/문서/견적서.xlsx") });
        docs.sourceApp = QStringLiteral("파일");
        docs.date = now() - 3600 * 5;
        entries.append(docs);
        ClipItem receipt = image(QStringLiteral("영수증 합계 12,500원"), photo.scaled(300, 400));
        receipt.date = now() - 86400 * 1.2;
        entries.append(receipt);
        ClipItem command = entry(QStringLiteral("git log --oneline --graph --decorate"));
        command.sourceApp = QStringLiteral("터미널");
        command.date = now() - 86400 * 3;
        entries.append(command);
        ClipItem address = entry(QStringLiteral("서울특별시 중구 세종대로 110"));
        address.date = now() - 86400 * 9;
        entries.append(address);
        for (int i = 0; i < 6; ++i) {
            ClipItem older = text(QStringLiteral("메모 %1: 장보기 목록 — 우유, 달걀, 사과").arg(i + 1));
            older.date = now() - 86400 * (12 + i * 5);
            entries.append(older);
        }
        return entries;
    }
};

TEST_F(ScreenshotTest, Empty)
{
    openShown({});
    capture("panel-empty");
}

TEST_F(ScreenshotTest, TextImageAndFileEntries)
{
    openShown(sampleHistory(Pins::none), rtf);
    controller->handleKey({ platform::keys::downArrow, 0 });
    capture("panel-entries");
}

TEST_F(ScreenshotTest, PinnedColumn)
{
    openShown(sampleHistory(Pins::some), rtf);
    capture("panel-pinned");
}

TEST_F(ScreenshotTest, LayoutHint)
{
    openShown(sampleHistory(Pins::none), rtf);
    controller->setQuery("ghldml"); // 회의 typed with the English layout
    capture("panel-layout-hint");
}

TEST_F(ScreenshotTest, PausedWithoutResults)
{
    openShown(sampleHistory(Pins::some), rtf);
    store->pause(now() + 900);
    controller->setQuery("없는 말");
    capture("panel-paused-no-results");
}

TEST_F(ScreenshotTest, RowMenu)
{
    openShown(sampleHistory(Pins::none), rtf);
    QQuickItem* clipColumn = column(PanelController::Column::recent);
    QQuickItem* target = rows(PanelController::Column::recent).value(2);
    ASSERT_TRUE(target);
    QMetaObject::invokeMethod(clipColumn, "openMenu", Q_ARG(QVariant, QVariant::fromValue<QObject*>(target)),
                              Q_ARG(QVariant, 120), Q_ARG(QVariant, 30));
    capture("panel-row-menu");
}

TEST_F(ScreenshotTest, RowToolTip)
{
    openShown(sampleHistory(Pins::none), rtf);
    QQuickItem* target = rows(PanelController::Column::recent).value(0);
    ASSERT_TRUE(target);
    const QPoint point = target->mapToScene(QPointF(200, target->height() / 2)).toPoint();
    QCursor::setPos(controller->panel()->mapToGlobal(point)); // the tip is a window: the pointer must be there
    QTest::mouseMove(controller->panel(), point);
    QObject* tip = column(PanelController::Column::recent)->findChild<QObject*>("rowToolTip");
    ASSERT_TRUE(tip);
    platform.clock().advance(0.7);
    ASSERT_TRUE(testsupport::waitFor([&] { return tip->property("opened").toBool(); }, 3000));
    capture("panel-row-tooltip");
}

namespace {

class SchemeScreenshotTest : public ScreenshotTest, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override
    {
        Appearance::shared().setDark(false);
        ScreenshotTest::TearDown();
    }
    // The picture's name, with its scheme and the scale it was drawn at.
    QString shotName(const char* what) const
    {
        const int scale = qRound(controller->panel()->devicePixelRatio());
        return QStringLiteral("panel-%1-%2-%3x")
            .arg(QLatin1String(what), GetParam() ? QStringLiteral("dark") : QStringLiteral("light"))
            .arg(scale);
    }
    // The panel lies inside the work area of its screen, and its text stands out from its
    // background by the figure body text needs.
    void checkContrastAndFit()
    {
        QScreen* screen = controller->panel()->screen();
        ASSERT_TRUE(screen);
        EXPECT_TRUE(screen->availableGeometry().contains(controller->panel()->geometry()));
        const QImage panel = controller->panel()->grabWindow();
        const auto [background, contrast] = testsupport::backgroundAndTextContrast(panel, &Appearance::contrast);
        EXPECT_GE(contrast, 7.0);
        EXPECT_EQ(qGray(background) < 128, GetParam()) << "a dark panel in the dark scheme, a light one in the light";
    }
};

} // namespace

// The panel in either scheme and at the scale the test runs at (also run at 2x), with and
// without a query whose match the rows show.
TEST_P(SchemeScreenshotTest, EntriesAndMatch)
{
    Appearance::shared().setDark(GetParam());
    openShown(sampleHistory(Pins::some), rtf);
    checkContrastAndFit();
    capture(shotName("entries"));
    controller->setQuery(QStringLiteral("ㅎㅇ")); // 회의 by its initials
    settle();
    checkContrastAndFit();
    capture(shotName("match"));
}

INSTANTIATE_TEST_SUITE_P(Scheme, SchemeScreenshotTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "dark" : "light"); });
