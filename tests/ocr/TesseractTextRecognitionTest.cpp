#include "platform/desktop/TesseractTextRecognition.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QFont hangulFont(int pixelSize)
{
    QFont font(QStringLiteral("Noto Sans CJK KR"));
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

} // namespace
