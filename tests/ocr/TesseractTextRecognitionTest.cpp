#include "platform/desktop/tesseract/TesseractTextRecognition.h"
#include "platform/memory/MemoryPlatform.h"
#include "store/TextRecognizer.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QFont hangulFont(int pixelSize, const QString& family = QStringLiteral("Noto Sans CJK KR"))
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}

// Black text on the given background, written as a PNG and decoded again as the store's files are.
QImage renderedPng(const QStringList& lines, QColor background, const QString& path)
{
    QImage image(900, 120 + 110 * int(lines.size()), QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(hangulFont(64));
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(60, 110 + 110 * i, lines[i]);
    painter.end();
    EXPECT_TRUE(image.save(path, "PNG"));
    return QImageReader(path).read();
}

// The lines as one readable string ("a | b"), so that a failure shows what was read.
std::string linesOf(const std::variant<QStringList, QString>& result)
{
    if (const QString* error = std::get_if<QString>(&result))
        return "engine error: " + error->toStdString();
    return std::get<QStringList>(result).join(QStringLiteral(" | ")).toStdString();
}

class TesseractTextRecognitionTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    platform::TesseractTextRecognition engine;
};

// Korean and English on separate lines come back as two lines in reading order, also from a
// screenshot with a transparent background (which must not turn into black on black).
TEST_F(TesseractTextRecognitionTest, FindsKoreanAndEnglishLines)
{
    ASSERT_TRUE(QFontInfo(hangulFont(64)).family().contains(QStringLiteral("Noto"))) << "fonts-noto-cjk is missing";
    const QStringList lines { QStringLiteral("안녕하세요"), QStringLiteral("Invoice 2024") };
    for (const QColor background : { QColor(Qt::white), QColor(Qt::transparent) }) {
        SCOPED_TRACE(qPrintable(background.name(QColor::HexArgb)));
        const QImage image = renderedPng(lines, background, dir.filePath(QStringLiteral("text.png")));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(linesOf(engine.recognize(image)), "안녕하세요 | Invoice 2024");
    }
}

// Plain and smoothly shaded pictures hold no text: no lines, rather than a line of noise.
TEST_F(TesseractTextRecognitionTest, PicturesWithoutTextGiveNoLines)
{
    QImage white(640, 480, QImage::Format_RGB32);
    white.fill(Qt::white);
    QImage shaded(640, 480, QImage::Format_RGB32);
    {
        QPainter painter(&shaded);
        QLinearGradient gradient(0, 0, 640, 480);
        gradient.setColorAt(0, Qt::darkBlue);
        gradient.setColorAt(1, Qt::yellow);
        painter.fillRect(shaded.rect(), gradient);
        painter.setBrush(Qt::red);
        painter.drawEllipse(100, 100, 200, 150);
    }
    for (const QImage& image : { white, shaded })
        EXPECT_EQ(linesOf(engine.recognize(image)), "");
}

// One line drawn as a screenshot shows it: its colours, font and size, with a margin of half a
// line around it.
struct LineCase {
    const char* name;
    const char* text;
    const char* fontFile;
    int pixelSize;
    QColor ink;
    QColor paper;
};

constexpr const char* notoSans = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

class ReadsOneLine : public TesseractTextRecognitionTest, public ::testing::WithParamInterface<LineCase> { };

TEST_P(ReadsOneLine, AsDrawn)
{
    const LineCase& line = GetParam();
    // By its file, as the family names are translated under a Korean locale.
    const QStringList families = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(QString::fromUtf8(line.fontFile)));
    ASSERT_FALSE(families.isEmpty()) << line.fontFile << " is missing (fonts-nanum, fonts-noto-cjk)";
    const auto korean = std::find_if(families.begin(), families.end(), [](const QString& f) { return f.contains(QLatin1String("KR")); });
    const QFont font = hangulFont(line.pixelSize, korean != families.end() ? *korean : families.front());
    const QString text = QString::fromUtf8(line.text);
    const QFontMetrics metrics(font);
    const int margin = line.pixelSize / 2 + 4;
    QImage image(metrics.horizontalAdvance(text) + 2 * margin, metrics.height() + 2 * margin, QImage::Format_RGB32);
    image.fill(line.paper);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(line.ink);
    painter.drawText(margin, margin + metrics.ascent(), text);
    painter.end();
    EXPECT_EQ(linesOf(engine.recognize(image)), line.text);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ReadsOneLine,
    ::testing::Values(
        // Light text on a dark title bar, Korean and English together.
        LineCase { "LightOnDark", "알림 설정 Notifications", notoSans, 20, QColor(235, 235, 235), QColor(32, 33, 36) },
        // The size of the labels of a dense window.
        LineCase { "SmallFont", "주문 번호를 확인해 주세요", notoSans, 14, QColor(30, 30, 30), Qt::white },
        // A banner in a large size, whose separate strokes Tesseract's own page analysis took
        // for a picture and dropped.
        LineCase { "LargeFont", "회의실 예약 완료", "/usr/share/fonts/truetype/nanum/NanumGothic.ttf", 75, Qt::black, Qt::white }),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// A settings row: an icon beside a bold title set closely over its smaller explanation. The two
// are two lines; the icon holds them together in one box and is no text.
TEST_F(TesseractTextRecognitionTest, TitleOverItsExplanationBesideAnIconIsTwoLines)
{
    const QStringList families = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(QString::fromUtf8(notoSans)));
    const auto korean = std::find_if(families.begin(), families.end(), [](const QString& f) { return f.contains(QLatin1String("KR")); });
    ASSERT_NE(korean, families.end()) << "fonts-noto-cjk is missing";
    QImage image(420, 64, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    QPainter painter(&image);
    painter.fillRect(10, 10, 42, 42, Qt::white);
    painter.setPen(QColor(200, 200, 200));
    painter.drawRect(10, 10, 42, 42);
    painter.fillRect(23, 18, 16, 26, QColor(40, 50, 60));
    painter.setPen(QColor(30, 30, 30));
    painter.setFont(hangulFont(15, *korean));
    painter.drawText(66, 28, QStringLiteral("이미지 보관 기간"));
    painter.setPen(QColor(100, 100, 100));
    painter.setFont(hangulFont(12, *korean));
    painter.drawText(66, 45, QStringLiteral("이미지 속 글자도 검색할 수 있습니다."));
    painter.end();
    EXPECT_EQ(linesOf(engine.recognize(image)), "이미지 보관 기간 | 이미지 속 글자도 검색할 수 있습니다.");
}

// Noise and icons hold no text: the file counts as read, with the empty text (not as a failed
// reading, which would be tried again at every start), and no line of noise reaches the entry.
TEST_F(TesseractTextRecognitionTest, NoiseReadsAsEmptyText)
{
    // The memory platform with the real engine.
    platform::MemoryPlatform platform(dir.filePath(QStringLiteral("platform")), engine);
    QRandomGenerator random(19);
    QImage grain(480, 360, QImage::Format_RGB32);
    QImage specks(480, 120, QImage::Format_RGB32);
    specks.fill(Qt::white);
    for (int y = 0; y < grain.height(); ++y)
        for (int x = 0; x < grain.width(); ++x)
            grain.setPixel(x, y, qRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
    for (int i = 0; i < 1500; ++i)
        specks.setPixel(random.bounded(specks.width()), random.bounded(specks.height()), qRgb(0, 0, 0));
    // Circled plus signs on a sky, which Tesseract reads as "@", one by one.
    QImage icons(1000, 300, QImage::Format_RGB32);
    {
        QPainter painter(&icons);
        QLinearGradient sky(0, -350, 0, 350);
        sky.setColorAt(0, QColor(70, 130, 200));
        sky.setColorAt(1, QColor(250, 200, 150));
        painter.fillRect(icons.rect(), sky);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 3));
        for (int i = 0; i < 12; ++i) {
            const QPoint centre(80 + 75 * i, 60 + (i % 3) * 90);
            painter.drawEllipse(centre, 22, 22);
            painter.drawLine(centre - QPoint(10, 0), centre + QPoint(10, 0));
            painter.drawLine(centre - QPoint(0, 10), centre + QPoint(0, 10));
        }
    }
    for (const auto& [name, image] : { std::pair { "grain", grain }, std::pair { "specks", specks }, std::pair { "icons", icons } }) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QStringLiteral("%1.png").arg(QLatin1String(name)));
        ASSERT_TRUE(image.save(path, "PNG"));
        const TextRecognizer::Reading reading = TextRecognizer::recognize(platform, path);
        ASSERT_TRUE(reading.text.has_value()) << reading.error.toStdString();
        EXPECT_EQ(reading.text->toStdString(), "");
    }
}

} // namespace
