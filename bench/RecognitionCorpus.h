/*
 * Renders text images and text-free pictures in memory and pairs each with the exact strings
 * drawn, so that a recogniser's output can be compared with them. build() is the entry point: it
 * walks through fonts, sizes and colour schemes and collects the samples in one vector. Plain
 * lines come from lineImage(), while the windows, the terminal, the screenshot and the receipts
 * are drawn on a Canvas that gathers the truth along the way. Each image passes through
 * roundTrip() last, after any blur or grain. Random choices start from fixed seeds, so an added or
 * removed draw changes everything drawn after it from the same generator.
 */
#pragma once

// The images of the recognition benchmark, drawn from known texts so that the truth is exact:
// lines in three fonts from 10 to 80 pixels, light on dark and coloured backgrounds, application
// windows with many short labels, a full-HD screenshot, receipts, and blurred JPEG copies.

#include "BenchRandom.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <vector>

namespace corpus {

// The scene functions fill this by position, in the order group, name, font, pixelSize, image,
// truth. A field moved or inserted here has to be followed in each of those initialisers.
struct Sample {
    QString group;      // the row of the table it counts in
    QString name;       // one image, for the detail table and saved copies
    // The family asked for, not the one Qt may have substituted; empty for pictures without text.
    QString font;
    // The nominal size. A window also holds labels a little smaller or larger, and pictures
    // without text have 0.
    int pixelSize { 0 };
    QImage image;       // decoded again from PNG or JPEG, as the store's files are
    // Kept in drawing order and with repeats: the mail window draws one subject both in its list
    // and above the reading pane, so it stands here twice. Empty for pictures without text.
    QStringList truth;  // the lines drawn
};

// This list and the two below hold ten entries each, and callers index them with at(pick % 10) or
// at(random.below(10)). A list may grow, though those callers would not reach the new entries, but
// it must not shrink below ten. The static is built on the first call and shared by reference.
inline const QStringList& koreanLines()
{
    static const QStringList lines {
        QStringLiteral("회의실 예약 완료"),
        QStringLiteral("오늘 오후 세 시에 회의가 있습니다"),
        QStringLiteral("주문 번호를 확인해 주세요"),
        QStringLiteral("서울특별시 강남구 테헤란로"),
        QStringLiteral("새 비밀번호를 입력하세요"),
        QStringLiteral("파일을 저장하지 못했습니다"),
        QStringLiteral("다음 주 월요일까지 보내 드릴게요"),
        QStringLiteral("영수증 사진을 첨부합니다"),
        QStringLiteral("배송 준비 중입니다"),
        QStringLiteral("비밀번호 변경 안내"),
    };
    return lines;
}

inline const QStringList& englishLines()
{
    static const QStringList lines {
        QStringLiteral("The quick brown fox jumps over the lazy dog"),
        QStringLiteral("Meeting room booked for Friday"),
        QStringLiteral("Please confirm your order"),
        QStringLiteral("Invoice number 2024-0117"),
        QStringLiteral("Your package has been shipped"),
        QStringLiteral("Save changes before closing"),
        QStringLiteral("Download the latest version"),
        QStringLiteral("Total amount due 128.40"),
        QStringLiteral("Reset your password"),
        QStringLiteral("Weekly report attached"),
    };
    return lines;
}

inline const QStringList& mixedLines()
{
    static const QStringList lines {
        QStringLiteral("Zoom 회의 링크를 보냈습니다"),
        QStringLiteral("총 금액 12,500원 카드 결제"),
        QStringLiteral("macOS 업데이트 14.2 설치 완료"),
        QStringLiteral("GitHub 저장소에 push 했어요"),
        QStringLiteral("오늘 standup 미팅은 10시"),
        QStringLiteral("PDF 파일 3개를 첨부합니다"),
        QStringLiteral("Wi-Fi 비밀번호는 sorvel2024"),
        QStringLiteral("서버 CPU 사용률 85% 경고"),
        QStringLiteral("Slack 채널 공지 확인"),
        QStringLiteral("SSD 교체 후 재부팅 필요"),
    };
    return lines;
}

// The families must be installed for the figures to mean what their names say, because Qt
// substitutes another font for a missing one without an error.
inline const QStringList& fonts()
{
    static const QStringList names { QStringLiteral("NanumGothic"), QStringLiteral("NanumMyeongjo"),
                                     QStringLiteral("Noto Sans CJK KR") };
    return names;
}

inline QFont font(const QString& family, int pixelSize)
{
    QFont f(family);
    // Pixels rather than points, so that the size of the glyphs does not depend on the resolution
    // of the screen or platform plugin.
    f.setPixelSize(pixelSize);
    return f;
}

// Written as the program's files are written and decoded again.
inline QImage roundTrip(const QImage& image, const char* format = "PNG", int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    // Closing and opening again puts the read position back at the first byte; the reader would
    // otherwise start behind the data just written.
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    // The reader recognises the format from the bytes and chooses the pixel format of the result,
    // so code that edits pixels as QRgb has to run before this function. A failed decode gives a
    // null image.
    return QImageReader(&buffer).read();
}

// A 3×3 binomial blur: the softness of a scaled or photographed screen.
inline QImage blurred(const QImage& source)
{
    // The loops read and write whole 32-bit pixels, which needs this format whatever the source
    // had.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    QImage out(image.size(), QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    static const int k[3] = { 1, 2, 1 };
    for (int y = 0; y < h; ++y) {
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int r = 0, g = 0, b = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                // Rows and columns outside the image are replaced by the nearest one inside. At y
                // = 0 the top row therefore counts for dy = -1 as well as dy = 0, and the border
                // does not darken.
                const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(std::clamp(y + dy, 0, h - 1)));
                for (int dx = -1; dx <= 1; ++dx) {
                    const QRgb p = row[std::clamp(x + dx, 0, w - 1)];
                    // The centre weighs 2 × 2 = 4, the four direct neighbours 2 each and the four
                    // corners 1 each, 16 in total.
                    const int weight = k[dy + 1] * k[dx + 1];
                    r += qRed(p) * weight;
                    g += qGreen(p) * weight;
                    b += qBlue(p) * weight;
                }
            }
            // Dividing by the sum of the weights keeps a flat area unchanged and each channel
            // within 0 to 255. A single white pixel on black becomes 255 × 4 / 16 = 63.
            o[x] = qRgb(r / 16, g / 16, b / 16);
        }
    }
    return out;
}

// Lines of one font and size, with the margins of a cropped screenshot.
inline QImage lineImage(const QStringList& lines, const QString& family, int pixelSize, QColor ink, QColor paper)
{
    const QFont f = font(family, pixelSize);
    const QFontMetrics metrics(f);
    int width = 0;
    // The longest line sets the width, so no line is cut off at the right.
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // Half the glyph size, but at least 8: text of 10 pixels gets a margin of 8 and text of 80
    // pixels one of 40.
    const int margin = std::max(8, pixelSize / 2);
    // One and a half times the font's own spacing. With a line spacing of 20 the step is 30, and
    // two lines with margins of 8 make an image 76 pixels high.
    const int step = metrics.lineSpacing() * 3 / 2;
    QImage image(width + 2 * margin, step * int(lines.size()) + 2 * margin, QImage::Format_RGB32);
    image.fill(paper);
    QPainter painter(&image);
    painter.setFont(f);
    painter.setPen(ink);
    // drawText() takes the baseline, so the ascent is added to bring the top of the first line to
    // the margin instead of above it.
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(margin, margin + step * i + metrics.ascent(), lines[i]);
    return image;
}

struct Label {
    QRect box;
    QString text;
};

// Draws each label at its place and records it as a true line.
class Canvas {
public:
    // The painter is created idle and begins only after the fill, when the image has its final
    // buffer. It keeps a pointer to the image member, so a canvas must stay where it was built.
    Canvas(int width, int height, QColor paper) : image(width, height, QImage::Format_RGB32), painter()
    {
        image.fill(paper);
        painter.begin(&image);
    }
    void fill(const QRect& box, QColor colour) { painter.fillRect(box, colour); }
    // Clears the brush first, because drawRect() also fills with the current brush and the
    // settings window leaves a white one behind after drawing a switch.
    void frame(const QRect& box, QColor colour)
    {
        painter.setPen(colour);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
    }
    // With AlignRight, x is the right edge of the text instead of the left: at x = 1260 a date 60
    // pixels wide starts at 1200. Text drawn with the painter directly does not reach the truth
    // and has to be appended by the caller.
    void text(int x, int baseline, const QString& line, const QString& family, int pixelSize, QColor ink,
              Qt::Alignment align = Qt::AlignLeft)
    {
        const QFont f = font(family, pixelSize);
        painter.setFont(f);
        painter.setPen(ink);
        if (align & Qt::AlignRight)
            x -= QFontMetrics(f).horizontalAdvance(line);
        painter.drawText(x, baseline, line);
        truth.append(line);
    }
    QImage finish()
    {
        // Ends painting before the image is handed out, so nothing can be drawn on the canvas
        // after this call. The truth is left in place and can still be read.
        painter.end();
        return image;
    }

    QImage image;
    QPainter painter;
    QStringList truth;
};

// A mail program: menu bar, tool bar with labelled buttons, folder list, message list with
// columns, a reading pane and a status bar: many short labels at 13 to 15 pixels.
inline Sample applicationWindow(const QString& family, bool dark)
{
    const QColor paper = dark ? QColor(32, 33, 36) : QColor(250, 250, 250);
    const QColor ink = dark ? QColor(232, 234, 237) : QColor(32, 33, 36);
    const QColor side = dark ? QColor(41, 42, 45) : QColor(236, 239, 243);
    const QColor dim = dark ? QColor(154, 160, 166) : QColor(95, 99, 104);
    Canvas c(1280, 800, paper);
    c.fill({ 0, 0, 1280, 28 }, dark ? QColor(24, 24, 26) : QColor(222, 225, 230));
    int x = 12;
    for (const char* item : { "파일", "편집", "보기", "메시지", "도구", "도움말" }) {
        c.text(x, 19, QString::fromUtf8(item), family, 14, ink);
        x += 70;
    }
    int bx = 12;
    for (const char* item : { "새 메일", "답장", "전달", "삭제", "Archive", "Spam" }) {
        const QString label = QString::fromUtf8(item);
        // The button is as wide as its label plus 12 pixels on either side, so it must be measured
        // with the same family and size as the label is drawn with, 14 here.
        const int w = QFontMetrics(font(family, 14)).horizontalAdvance(label) + 24;
        c.fill({ bx, 38, w, 30 }, dark ? QColor(60, 64, 67) : QColor(255, 255, 255));
        c.frame({ bx, 38, w, 30 }, dark ? QColor(95, 99, 104) : QColor(200, 204, 208));
        c.text(bx + 12, 58, label, family, 14, ink);
        bx += w + 10;
    }
    c.fill({ 0, 78, 220, 700 }, side);
    int y = 104;
    for (const char* item : { "받은 편지함", "보낸 편지함", "임시 보관함", "Drafts", "스팸", "휴지통", "Projects", "가족", "Receipts" }) {
        c.text(20, y, QString::fromUtf8(item), family, 14, ink);
        y += 30;
    }
    // The three arrays are parallel: entry i of each belongs to row i, and the loop below expects
    // ten of each.
    const char* senders[] = { "김민수", "Amazon", "이지은", "GitHub", "박서준", "Slack", "최유나", "Google", "정하늘", "Notion" };
    const char* subjects[] = { "회의 자료 공유드립니다", "Your order has shipped", "점심 약속 변경", "New pull request opened",
                               "견적서 검토 부탁드립니다", "New message in general", "휴가 신청 승인", "Security alert for your account",
                               "프로젝트 일정 안내", "Weekly digest" };
    const char* dates[] = { "오전 9:12", "오전 8:40", "어제", "어제", "3월 11일", "3월 11일", "3월 10일", "3월 9일", "3월 8일", "3월 7일" };
    c.text(240, 100, QStringLiteral("보낸 사람"), family, 13, dim);
    c.text(420, 100, QStringLiteral("제목"), family, 13, dim);
    c.text(1260, 100, QStringLiteral("날짜"), family, 13, dim, Qt::AlignRight);
    for (int i = 0; i < 10; ++i) {
        // Baselines run from 132 to 132 + 32 × 9 = 420, which leaves the last row clear of the
        // separator at 460.
        const int row = 132 + 32 * i;
        c.text(240, row, QString::fromUtf8(senders[i]), family, 14, ink);
        c.text(420, row, QString::fromUtf8(subjects[i]), family, 14, ink);
        c.text(1260, row, QString::fromUtf8(dates[i]), family, 13, dim, Qt::AlignRight);
    }
    c.fill({ 230, 460, 1040, 1 }, dim);
    c.text(240, 500, QStringLiteral("회의 자료 공유드립니다"), family, 20, ink);
    const char* body[] = { "안녕하세요, 다음 주 회의 자료를 첨부합니다.", "The slides cover the budget and the new schedule.",
                           "검토하신 뒤 의견 부탁드립니다.", "감사합니다." };
    for (int i = 0; i < 4; ++i)
        c.text(240, 540 + 26 * i, QString::fromUtf8(body[i]), family, 15, ink);
    c.fill({ 0, 778, 1280, 22 }, side);
    c.text(12, 794, QStringLiteral("읽지 않은 메일 12개"), family, 13, dim);
    c.text(1268, 794, QStringLiteral("Online"), family, 13, dim, Qt::AlignRight);
    // The initialiser is evaluated from left to right, so painting has ended by the time the truth
    // is copied.
    return { QStringLiteral("window labels"), QStringLiteral("window %1 %2").arg(family, dark ? "dark" : "light"), family, 14,
             roundTrip(c.finish()), c.truth };
}

// A settings window: an icon beside the program's name and a line about it, then groups of
// settings, each a bold title over a smaller line of explanation set closely below it, with
// drop-down boxes and switches on the right.
inline Sample settingsWindow(const QString& family)
{
    const QColor ink(30, 30, 30), dim(100, 100, 100), panel(228, 228, 228);
    Canvas c(520, 640, QColor(240, 240, 240));
    c.fill({ 20, 20, 42, 42 }, Qt::white);
    c.frame({ 20, 20, 42, 42 }, QColor(200, 200, 200));
    // Two plain rectangles stand for the picture in the icon. They carry no text and add nothing
    // to the truth, so anything read from them counts as extra.
    c.fill({ 33, 28, 16, 26 }, QColor(40, 50, 60));
    c.fill({ 36, 32, 10, 4 }, Qt::white);
    c.text(76, 38, QStringLiteral("클립보드 도우미"), family, 20, ink);
    c.text(76, 58, QStringLiteral("복사한 것을 한데 담아 두고 다시 꺼내 씁니다."), family, 12, dim);
    struct Setting {
        const char* title;
        const char* detail;
        const char* value;
    };
    const Setting settings[] = { { "기록 창 열기", "어느 앱에서든 누르면 기록 창이 열립니다.", "Shift+Super+V" },
                                 { "글과 파일 보관 기간", "마지막으로 쓴 날부터 셉니다.", "1년" },
                                 { "이미지 보관 기간", "이미지 속 글자도 검색할 수 있습니다.", "30일" },
                                 { "기록하지 않을 앱", "org.keepassxc.KeePassXC 외 7개", "9개" },
                                 { "Launch at login", "Starts when you sign in to the computer.", "" },
                                 { "저장된 기록", "이 컴퓨터에만 저장됩니다. 지금 12.3 kB입니다.", "폴더 열기" } };
    int y = 96;
    for (const Setting& setting : settings) {
        // Panels are 52 high and follow each other every 64 pixels, leaving gaps of 12. The title
        // and its detail have baselines only 17 apart, so their lines nearly touch.
        c.fill({ 20, y, 480, 52 }, panel);
        c.text(34, y + 20, QString::fromUtf8(setting.title), family, 15, ink);
        c.text(34, y + 37, QString::fromUtf8(setting.detail), family, 12, dim);
        // A setting with a value gets a box with text in it; one whose value is an empty string
        // gets a switch instead, which adds no line to the truth.
        if (*setting.value) {
            c.fill({ 360, y + 12, 126, 26 }, Qt::white);
            c.frame({ 360, y + 12, 126, 26 }, QColor(170, 170, 170));
            c.text(368, y + 30, QString::fromUtf8(setting.value), family, 14, ink);
        } else {
            // Drawn with the painter itself, since the canvas offers only rectangles and text. The
            // switch spans 446 to 486, so its right edge meets that of the value boxes at 360 +
            // 126.
            c.painter.setRenderHint(QPainter::Antialiasing);
            c.painter.setPen(Qt::NoPen);
            c.painter.setBrush(QColor(40, 120, 200));
            c.painter.drawRoundedRect(QRectF(446, y + 16, 40, 20), 10, 10);
            c.painter.setBrush(Qt::white);
            c.painter.drawEllipse(QRectF(467, y + 18, 16, 16));
        }
        y += 64;
    }
    return { QStringLiteral("window labels"), QStringLiteral("settings %1").arg(family), family, 15, roundTrip(c.finish()), c.truth };
}

// A terminal: light monospace text on black, dense lines of commands, paths and Korean commit
// messages.
inline Sample terminal()
{
    // A generic name that the font system resolves, so the actual face depends on the machine.
    const QString family = QStringLiteral("Monospace");
    Canvas c(1280, 720, QColor(30, 30, 30));
    const char* lines[] = { "$ git status", "On branch main", "Changes not staged for commit:", "modified: src/login.cpp",
                            "modified: src/session.cpp", "$ git commit -m \"로그인 오류 수정\"", "[main 4f2a91c] 로그인 오류 수정",
                            "2 files changed, 14 insertions", "$ ls -l", "drwxr-xr-x 2 user user 4096 보고서",
                            "-rw-r--r-- 1 user user 1832 회의록.txt", "$ make test", "100% tests passed, 0 tests failed",
                            "$ echo 완료", "완료" };
    int y = 24;
    // One truth entry per terminal line, prompt and punctuation included; the fifteen baselines
    // run from 24 to 24 + 22 × 14 = 332.
    for (const char* line : lines) {
        c.text(12, y, QString::fromUtf8(line), family, 15, QColor(220, 220, 220));
        y += 22;
    }
    return { QStringLiteral("window labels"), QStringLiteral("terminal"), family, 15, roundTrip(c.finish()), c.truth };
}

// A 1920×1080 document editor: a dark title bar, a side bar of short entries and about 45 lines
// of mixed Korean and English body text at 14 pixels.
inline Sample screenshot()
{
    const QString family = QStringLiteral("Noto Sans CJK KR");
    Canvas c(1920, 1080, QColor(246, 246, 246));
    c.fill({ 0, 0, 300, 1080 }, QColor(230, 232, 236));
    // Filled after the side bar, because it covers the top 40 rows of that bar as well.
    c.fill({ 0, 0, 1920, 40 }, QColor(50, 54, 60));
    c.text(20, 27, QStringLiteral("문서 편집기 분기 보고서.txt"), family, 14, Qt::white);
    const char* words[] = { "회의록", "Invoice", "프로젝트", "일정", "budget", "검토", "요청", "deadline", "서울",
                            "2024년", "결제", "완료", "meeting", "보고서", "확인", "고객", "주문", "번호", "update" };
    // A fixed seed gives the same page on each run. The side bar draws its words first, so
    // changing its number of entries also changes the whole body text.
    BenchRandom random { 7 };
    for (int i = 0, y = 80; i < 12; ++i, y += 31)
        c.text(20, y, QString::fromUtf8(random.pick(words)), family, 14, QColor(30, 30, 30));
    // Baselines go from 80 to 1026 in steps of 22, which makes 44 lines.
    for (int y = 80; y < 1040; y += 22) {
        QStringList line;
        // The count is drawn once, before the first word, and gives lines of 6 to 13 words.
        for (int k = 6 + random.below(8); k > 0; --k)
            line.append(QString::fromUtf8(random.pick(words)));
        // A whole line is drawn and recorded as one string with single spaces, so its words belong
        // to one truth entry.
        c.text(340, y, line.join(' '), family, 14, QColor(30, 30, 30));
    }
    return { QStringLiteral("screenshot 1920×1080"), QStringLiteral("screenshot"), family, 14, roundTrip(c.finish()), c.truth };
}

// A shop receipt: a narrow column, item names on the left, counts and prices right-aligned.
inline Sample receipt(const QString& family, int pixelSize)
{
    struct Row {
        const char* name;
        const char* count;
        const char* price;
    };
    // The prices add up to the total written out below: 9,000 + 5,000 + 6,500 + 7,000 + 3,000 =
    // 30,500. They are plain strings, so a changed price needs a changed total.
    const Row rows[] = { { "아메리카노", "2", "9,000" }, { "카페라떼", "1", "5,000" }, { "치즈케이크", "1", "6,500" },
                         { "Bagel", "2", "7,000" },     { "생수", "3", "3,000" } };
    // All measures follow from the glyph size: at 16 pixels the receipt is 352 wide, the step is
    // 32 and the height is 14 × 32 = 448.
    const int width = pixelSize * 22;
    const int step = pixelSize * 2;
    Canvas c(width, step * 14, QColor(252, 252, 248));
    const QColor ink(40, 40, 40);
    int y = step;
    // Measures with the same font it draws with, then moves y on by one normal step, also for the
    // larger heading. It captures y by reference and so shares the running position with the code
    // below.
    const auto centred = [&](const QString& line, int size) {
        c.text((width - QFontMetrics(font(family, size)).horizontalAdvance(line)) / 2, y, line, family, size, ink);
        y += step;
    };
    centred(QStringLiteral("서울 카페"), pixelSize * 3 / 2);
    centred(QStringLiteral("사업자 123-45-67890"), pixelSize);
    centred(QStringLiteral("2024-03-12 14:32"), pixelSize);
    y += step / 2;
    for (const Row& row : rows) {
        // One true line per row: its words are read left to right.
        const QString name = QString::fromUtf8(row.name);
        const QString count = QString::fromUtf8(row.count);
        const QString price = QString::fromUtf8(row.price);
        // The painter is used directly because text() would record the name, the count and the
        // price as three separate lines.
        QPainter& p = c.painter;
        p.setFont(font(family, pixelSize));
        p.setPen(ink);
        p.drawText(pixelSize, y, name);
        // The count begins at three fifths of the width, 211 at 16 pixels, while the price ends
        // one glyph size before the right edge.
        p.drawText(width * 3 / 5, y, count);
        p.drawText(width - pixelSize - QFontMetrics(p.font()).horizontalAdvance(price), y, price);
        c.truth.append(name + ' ' + count + ' ' + price);
        y += step;
    }
    // y already stands on the next baseline, so half a step back puts the rule between the last
    // item and the total.
    c.fill({ pixelSize, y - step / 2, width - 2 * pixelSize, 1 }, ink);
    y += step / 2;
    c.text(pixelSize, y, QStringLiteral("합계"), family, pixelSize, ink);
    // Label and amount go through text(), so unlike an item row they become two truth entries.
    c.text(width - pixelSize, y, QStringLiteral("30,500"), family, pixelSize, ink, Qt::AlignRight);
    y += step;
    c.text(pixelSize, y, QStringLiteral("카드 결제"), family, pixelSize, ink);
    c.text(width - pixelSize, y, QStringLiteral("30,500"), family, pixelSize, ink, Qt::AlignRight);
    // At 16 pixels the closing line lands on baseline 400 of 448, so the fixed 14 steps of height
    // have to grow if rows are added.
    y += step * 3 / 2;
    centred(QStringLiteral("감사합니다"), pixelSize);
    return { QStringLiteral("receipt"), QStringLiteral("receipt %1 %2").arg(family).arg(pixelSize), family, pixelSize,
             roundTrip(c.finish()), c.truth };
}

// A page photographed with a phone: turned a little, lit unevenly, grainy, soft and saved as
// JPEG.
inline QImage photographed(const QImage& page, double angle, BenchRandom& random)
{
    // Leaves 80 pixels of table on each side for the turned corners. A page 1200 wide turned by 3°
    // moves its ends up or down by about 600 × 0.052 = 31 pixels, which still fits.
    QImage image(page.width() + 160, page.height() + 160, QImage::Format_RGB32);
    image.fill(QColor(90, 80, 70));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving the origin to the centre before rotating makes the page turn about its own middle;
    // drawn at minus half its size, it ends up centred.
    painter.translate(image.width() / 2.0, image.height() / 2.0);
    painter.rotate(angle);
    painter.drawImage(-page.width() / 2, -page.height() / 2, page);
    // The light must fall on the whole upright image, so the page's rotation is dropped before the
    // fill.
    painter.resetTransform();
    // Brightest at 30% from the top left corner and darkening outwards, up to black at 90 of 255,
    // about 35% cover.
    QRadialGradient light(image.width() * 0.3, image.height() * 0.3, image.width() * 0.9);
    light.setColorAt(0, QColor(255, 255, 255, 0));
    light.setColorAt(1, QColor(0, 0, 0, 90));
    painter.fillRect(image.rect(), light);
    // Painting has to end before the pixels are edited through scanLine().
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // One value from -12 to 12 is added to all three channels, so the grain changes the
            // brightness and not the hue; the clamp stops it from wrapping at 0 and 255.
            const int grain = random.below(25) - 12;
            const QRgb p = row[x];
            row[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255), std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    // The blur comes after the grain, so it softens both the noise and the glyph edges before JPEG
    // adds its own artefacts.
    return roundTrip(blurred(image), "JPEG", 75);
}

inline Sample photo(const QString& family, int pixelSize, double angle, int seed)
{
    // Each seed gives its own texts and grain: seed 1 starts at 7920, seed 2 at 15839. The
    // generator goes on from the choice of lines into the grain, so both depend on the order of
    // calls.
    BenchRandom random { quint64(seed) * 7919 + 1 };
    QStringList lines;
    // Two rounds of Korean, English and mixed make six lines. The rounds are drawn independently,
    // so a line may occur twice on the page and in the truth.
    for (int i = 0; i < 2; ++i) {
        lines.append(koreanLines().at(random.below(10)));
        lines.append(englishLines().at(random.below(10)));
        lines.append(mixedLines().at(random.below(10)));
    }
    const QImage page = lineImage(lines, family, pixelSize, QColor(35, 35, 40), QColor(238, 236, 228));
    return { QStringLiteral("photo"),
             QStringLiteral("photo %1 %2px %3°").arg(family).arg(pixelSize).arg(angle),
             family,
             pixelSize,
             photographed(page, angle, random),
             lines };
}

// Pictures without any text, where every word read is junk: a busy graphic of shapes, foliage
// (soft blotches and grain) and a smooth gradient with a few icons.
inline std::vector<Sample> pictures()
{
    std::vector<Sample> samples;
    // One generator serves the pictures in turn, so changing the number of shapes in one changes
    // the random ones after it.
    BenchRandom random { 4242 };
    const auto colour = [&] { return QColor(random.below(256), random.below(256), random.below(256)); };
    {
        QImage image(1200, 800, QImage::Format_RGB32);
        image.fill(colour());
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 120; ++i) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour());
            const int size = 10 + random.below(190);
            // Positions start at -50, so some shapes are cut by the border. The height is 0.5 to
            // 1.4 times the width: size 100 with a draw of 7 gives 100 × 12 / 10 = 120.
            const QRect box(random.below(1200) - 50, random.below(800) - 50, size, size * (5 + random.below(10)) / 10);
            if (i % 2)
                painter.drawEllipse(box);
            else
                painter.drawRect(box);
        }
        painter.end();
        samples.push_back({ QStringLiteral("no text"), QStringLiteral("shapes"), QString(), 0, roundTrip(image), {} });
    }
    {
        // Each of these 40 × 30 pixels grows to a blotch of about 30 × 30; green has the highest
        // range, which makes the leaves.
        QImage coarse(40, 30, QImage::Format_RGB32);
        for (int y = 0; y < coarse.height(); ++y)
            for (int x = 0; x < coarse.width(); ++x)
                coarse.setPixel(x, y, qRgb(30 + random.below(60), 70 + random.below(120), 20 + random.below(50)));
        // Smooth scaling may return another pixel format, so the image is converted before its
        // rows are read as QRgb.
        QImage image = coarse.scaled(1200, 900, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int grain = random.below(61) - 30;
                const QRgb p = row[x];
                row[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255), std::clamp(qBlue(p) + grain, 0, 255));
            }
        }
        samples.push_back({ QStringLiteral("no text"), QStringLiteral("foliage"), QString(), 0, roundTrip(blurred(image), "JPEG", 80), {} });
    }
    {
        QImage image(1000, 700, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 0, 700);
        sky.setColorAt(0, QColor(70, 130, 200));
        sky.setColorAt(1, QColor(250, 200, 150));
        painter.fillRect(image.rect(), sky);
        painter.setRenderHint(QPainter::Antialiasing);
        // A ring with a cross in it, close in shape to a letter or sign. The centres run from 80
        // to 80 + 75 × 11 = 905 and cycle through three heights.
        for (int i = 0; i < 12; ++i) {
            const QPoint centre(80 + 75 * i, 350 + (i % 3) * 90);
            painter.setPen(QPen(Qt::white, 3));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, 22, 22);
            painter.drawLine(centre - QPoint(10, 0), centre + QPoint(10, 0));
            painter.drawLine(centre - QPoint(0, 10), centre + QPoint(0, 10));
        }
        painter.end();
        samples.push_back({ QStringLiteral("no text"), QStringLiteral("gradient and icons"), QString(), 0, roundTrip(image), {} });
    }
    {
        // Confetti: thousands of small shapes of the size of glyphs, the worst case for the time.
        QImage image(1920, 1080, QImage::Format_RGB32);
        image.fill(QColor(245, 245, 240));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 4000; ++i) {
            painter.setBrush(colour());
            // Sides of 4 to 23 pixels, in the range of small print; two of three shapes are
            // ellipses.
            const QRect box(random.below(1920), random.below(1080), 4 + random.below(20), 4 + random.below(20));
            if (i % 3)
                painter.drawEllipse(box);
            else
                painter.drawRect(box);
        }
        painter.end();
        samples.push_back({ QStringLiteral("no text"), QStringLiteral("confetti"), QString(), 0, roundTrip(image), {} });
    }
    return samples;
}

// Every sample of the benchmark, in a fixed order.
inline std::vector<Sample> build()
{
    std::vector<Sample> samples;
    const int sizes[] = { 10, 12, 14, 18, 24, 32, 48, 64, 80 };
    // Two lines of each kind (Korean, English, mixed) per font and size, each pair different.
    int pick = 0;
    // Three fonts, nine sizes and three kinds of text give 81 samples, so pick leaves this loop at
    // 81 and the later loops continue from there.
    for (const QString& family : fonts()) {
        for (const int size : sizes) {
            for (const QStringList* pool : { &koreanLines(), &englishLines(), &mixedLines() }) {
                // A kind of text comes round again after three picks, so the Korean pairs are
                // entries 0 and 3, then 3 and 6, 6 and 9, 9 and 2. The offset of 3 keeps the two
                // lines of one image different.
                const QStringList lines { pool->at(pick % pool->size()), pool->at((pick + 3) % pool->size()) };
                ++pick;
                const QString group = size >= 14 ? QStringLiteral("clean 14–80 px") : QStringLiteral("clean 10–12 px");
                samples.push_back({ group, QStringLiteral("clean %1 %2px").arg(family).arg(size), family, size,
                                    roundTrip(lineImage(lines, family, size, QColor(20, 20, 20), Qt::white)), lines });
            }
        }
    }
    // Light on dark and coloured pairs, as themes, buttons and banners show them.
    struct Colours {
        const char* name;
        QColor ink;
        QColor paper;
        // Chosen by hand rather than computed from the colours; it only decides the group the
        // sample counts in.
        bool light;
    };
    const Colours schemes[] = {
        { "white on black", QColor(240, 240, 240), QColor(24, 24, 24), true },
        { "grey on dark blue", QColor(200, 210, 230), QColor(22, 32, 60), true },
        { "white on blue", Qt::white, QColor(26, 115, 232), true },
        { "dark blue on yellow", QColor(20, 40, 110), QColor(255, 244, 190), false },
        { "red on pink", QColor(180, 20, 30), QColor(253, 226, 228), false },
        { "white on green", Qt::white, QColor(30, 140, 80), true },
    };
    for (const Colours& scheme : schemes) {
        for (const QString& family : fonts()) {
            for (const int size : { 14, 24, 48 }) {
                // One index for the three lists: the first image here has pick 81 and takes entry
                // 1 of each.
                const QStringList lines { koreanLines().at(pick % 10), englishLines().at(pick % 10), mixedLines().at(pick % 10) };
                ++pick;
                samples.push_back({ scheme.light ? QStringLiteral("light on dark") : QStringLiteral("coloured"),
                                    QStringLiteral("%1 %2 %3px").arg(QLatin1String(scheme.name), family).arg(size), family, size,
                                    roundTrip(lineImage(lines, family, size, scheme.ink, scheme.paper)), lines });
            }
        }
    }
    // Blurred and saved as JPEG: a scaled screen shared through a chat program.
    for (const QString& family : fonts()) {
        for (const int size : { 16, 24, 36 }) {
            const QStringList lines { koreanLines().at(pick % 10), englishLines().at(pick % 10), mixedLines().at(pick % 10) };
            ++pick;
            // Drawn sharp at its final size first, so the blur is the same 3 × 3 pixels at each
            // size and hurts the 16-pixel text most.
            const QImage sharp = lineImage(lines, family, size, QColor(20, 20, 20), QColor(250, 250, 250));
            samples.push_back({ QStringLiteral("blur + JPEG"), QStringLiteral("blur+jpeg %1 %2px").arg(family).arg(size), family,
                                size, roundTrip(blurred(sharp), "JPEG", 70), lines });
        }
    }
    for (const QString& family : fonts())
        for (const bool dark : { false, true })
            samples.push_back(applicationWindow(family, dark));
    samples.push_back(terminal());
    for (const QString& family : fonts())
        samples.push_back(settingsWindow(family));
    for (const QString& family : fonts())
        samples.push_back(receipt(family, 16));
    samples.push_back(receipt(QStringLiteral("NanumGothic"), 22));
    // Counts on across fonts and angles, so the six photographs use seeds 1 to 6 and no two share
    // their random sequence.
    int seed = 0;
    for (const QString& family : fonts())
        for (const auto& [size, angle] : { std::pair { 28, 1.5 }, std::pair { 40, -3.0 } })
            samples.push_back(photo(family, size, angle, ++seed));
    // The temporary vector lives until the loop ends, so its samples can be moved out instead of
    // copied.
    for (Sample& picture : pictures())
        samples.push_back(std::move(picture));
    samples.push_back(screenshot());
    return samples;
}

} // namespace corpus
