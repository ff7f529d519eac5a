// The whole program as its user meets it, on its own X server with a window manager, a tray and
// a session bus: other clients copy Korean text, English text with its RTF form, a PNG with
// words in it and a file list; the hot key opens the panel near the pointer; queries typed into
// the panel pick the right entry and Return pastes it into another window; the panel's keys pin,
// delete and close; the tray menu pauses recording. Everything is driven from outside, through
// xdotool, xclip and other clients, and checked where a user or another program would see it:
// the test window's text, the clipboard, the panel window's geometry and history.sqlite.
#include "E2ESupport.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <sqlite3.h>

#include <iostream>

#include <gtest/gtest.h>

using testsupport::spin;
using testsupport::waitFor;

namespace {

QString dataDir() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tavrilo"); }
QString databasePath() { return dataDir() + QStringLiteral("/history.sqlite"); }
QString settingsPath() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/com.tavrilo.app.conf"); }

// One row of history.sqlite, as another program reads it.
struct Row {
    QString id;
    QString kind;
    QString text;
    bool hasRTF { false };
    QString imageFile;
    QString filePaths;
    bool pinned { false };
    QString imageText;
};

QString columnText(sqlite3_stmt* statement, int column)
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(statement, column)) : QString();
}

// Newest first; empty while the file cannot be read.
QList<Row> storedRows()
{
    QList<Row> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt* statement = nullptr;
        const char* sql = "SELECT id, kind, text, rtf IS NOT NULL, imageFile, filePaths, pinned, imageText "
                          "FROM items ORDER BY date DESC";
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                rows.append({ columnText(statement, 0), columnText(statement, 1), columnText(statement, 2),
                              sqlite3_column_int(statement, 3) != 0, columnText(statement, 4), columnText(statement, 5),
                              sqlite3_column_int(statement, 6) != 0, columnText(statement, 7) });
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

std::optional<Row> rowWithText(const QString& text)
{
    for (const Row& row : storedRows())
        if (row.text == text)
            return row;
    return std::nullopt;
}

std::optional<Row> rowOfKind(const QString& kind)
{
    for (const Row& row : storedRows())
        if (row.kind == kind)
            return row;
    return std::nullopt;
}

QStringList storedTexts()
{
    QStringList texts;
    for (const Row& row : storedRows())
        texts.append(row.text);
    return texts;
}

std::string describe(const QList<Row>& rows)
{
    QStringList out;
    for (const Row& row : rows)
        out.append(QStringLiteral("[%1 %2 pinned=%3 ocr=%4]").arg(row.kind, row.text.left(60)).arg(row.pinned).arg(row.imageText.left(40)));
    return out.join(u' ').toStdString();
}

// The program's mapped window of some size: the panel (the tray icon is far smaller).
std::optional<std::pair<QString, QRect>> panelWindow()
{
    const auto ids = e2e::run(QStringLiteral("xdotool"), { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                           QStringLiteral("--class"), QStringLiteral("sorvel") });
    if (!ids)
        return std::nullopt;
    for (const QByteArray& id : ids->trimmed().split('\n')) {
        if (id.isEmpty())
            continue;
        const auto rect = e2e::windowRect(QString::fromUtf8(id));
        if (rect && rect->width() > 200 && rect->height() > 200)
            return std::pair { QString::fromUtf8(id), *rect };
    }
    return std::nullopt;
}

std::optional<QRect> panelRect()
{
    const auto window = panelWindow();
    return window ? std::optional<QRect>(window->second) : std::nullopt;
}

bool panelVisible() { return panelRect().has_value(); }

// A PNG with printed words, as a screenshot of a document would be.
QByteArray invoicePng()
{
    QImage image(720, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(72);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Invoice 2024"));
    painter.end();
    return testsupport::encoded(image, "PNG");
}

const QString korean = QStringLiteral("한국 여행 계획");
const QString meeting = QStringLiteral("회의록 정리");
const QString english = QStringLiteral("Quarterly report draft");
const QByteArray englishRtf = "{\\rtf1\\ansi Quarterly {\\b report} draft}";

class RoadE2ETest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tray host first, as on a desktop where the panel is up before any program starts.
        tray = std::make_unique<e2e::Process>(
            QStringLiteral("trayer"),
            QStringList { "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "28",
                          "--SetDockType", "true", "--SetPartialStrut", "true", "--transparent", "false", "--expand", "true" });
        ASSERT_TRUE(waitFor([] { return treeLines().contains(QStringLiteral("(\"panel\" \"trayer\")")); }, 10000));
        sorvel = std::make_unique<e2e::Process>(QStringLiteral(SORVEL_EXECUTABLE), QStringList {}, QByteArray {},
                                                e2e::Process::Errors::merge);
        ASSERT_TRUE(sorvel->waitForOutput("start: accessibility trusted=true", 30000))
            << sorvel->output().toStdString();
        ASSERT_TRUE(waitFor([] { return trayIcon().has_value(); }, 20000)) << treeLines().toStdString();
        ASSERT_TRUE(sorvel->waitForOutput("start: panel ready", 30000)) << sorvel->output().toStdString();
    }

    void TearDown() override
    {
        if (HasFailure() && sorvel)
            std::cerr << "sorvel output:\n" << sorvel->output().toStdString() << "\nrows: " << describe(storedRows()) << "\n";
        owners.clear();
        sorvel.reset();
        tray.reset();
    }

    static QString treeLines()
    {
        const auto out = e2e::run(QStringLiteral("xwininfo"), { QStringLiteral("-root"), QStringLiteral("-tree") });
        return out ? QString::fromUtf8(*out) : QString();
    }

    // The program's icon window embedded in trayer's panel.
    static std::optional<QRect> trayIcon()
    {
        bool inside = false;
        for (const QString& line : treeLines().split(u'\n')) {
            if (line.contains(QStringLiteral("(\"panel\" \"trayer\")"))) {
                inside = true;
                continue;
            }
            if (inside && line.contains(QStringLiteral("(\"sorvel\" \"sorvel\")"))) {
                const QString id = line.trimmed().section(u' ', 0, 0);
                return e2e::windowRect(id);
            }
        }
        return std::nullopt;
    }

    // Another client copies text and keeps the clipboard; the program records it. On a loaded
    // machine the synced writes of the copy before may hold it up for seconds; the wait ends as
    // soon as the row is there.
    void copyText(const QString& text)
    {
        owners.push_back(e2e::xclipCopy(text.toUtf8()));
        ASSERT_TRUE(waitFor([&] { return rowWithText(text).has_value(); }, 30000))
            << text.toStdString() << describe(storedRows());
    }

    // Korean text, English text with RTF, a PNG with words in it, a file list: oldest first.
    void copyEveryKind()
    {
        ASSERT_NO_FATAL_FAILURE(copyText(korean));
        ASSERT_NO_FATAL_FAILURE(copyText(meeting));

        auto rich = std::make_unique<e2e::Process>(
            QStringLiteral(SORVEL_CLIP_OWNER),
            QStringList { "--data", QStringLiteral("text/plain:") + english, "--data", QStringLiteral("text/rtf:") + QString::fromUtf8(englishRtf) });
        ASSERT_TRUE(rich->waitForOutput("owned 1"));
        owners.push_back(std::move(rich));
        ASSERT_TRUE(waitFor([] { return rowWithText(english).has_value(); }, 8000)) << describe(storedRows());

        owners.push_back(e2e::xclipCopy(invoicePng(), QStringLiteral("image/png")));
        ASSERT_TRUE(waitFor([] { return rowOfKind(QStringLiteral("image")).has_value(); }, 8000)) << describe(storedRows());

        reportFile = QDir::homePath() + QStringLiteral("/문서/분기보고서.txt");
        testsupport::writeFile(reportFile, QByteArray("3분기 실적\n"));
        const QByteArray uris = QUrl::fromLocalFile(reportFile).toEncoded() + "\r\n";
        owners.push_back(e2e::xclipCopy(uris, QStringLiteral("text/uri-list")));
        ASSERT_TRUE(waitFor([] { return rowOfKind(QStringLiteral("files")).has_value(); }, 8000)) << describe(storedRows());
    }

    // Opens the panel with the hot key with the pointer at a place; waits until it is mapped.
    void openPanel(QPoint pointer = QPoint(400, 200))
    {
        ASSERT_FALSE(panelVisible());
        ASSERT_TRUE(e2e::xdotool({ "mousemove", QString::number(pointer.x()), QString::number(pointer.y()) }));
        ASSERT_TRUE(e2e::xdotool({ "key", "--clearmodifiers", "super+shift+v" }));
        ASSERT_TRUE(waitFor(panelVisible, 15000)) << "the hot key did not open the panel";
        // Typing goes where the keyboard focus is: wait until the panel has it.
        ASSERT_TRUE(waitFor([] {
            const auto focus = e2e::run(QStringLiteral("xdotool"), { QStringLiteral("getwindowfocus") });
            const auto panel = panelWindow();
            return focus && panel && QString::fromUtf8(focus->trimmed()) == panel->first;
        }, 15000)) << "the open panel did not take the keyboard";
        spin(200); // the search field takes the focus with the first frame
    }

    void type(const QString& text)
    {
        ASSERT_TRUE(e2e::xdotool({ "type", "--delay", "100", text }));
        spin(300);
    }

    void key(const QString& name) { ASSERT_TRUE(e2e::xdotool({ "key", name })); }

    std::unique_ptr<e2e::Process> tray;
    std::unique_ptr<e2e::Process> sorvel;
    std::vector<std::unique_ptr<e2e::Process>> owners;
    QString reportFile;
};

// Guards the capture of every kind another client can copy: the text, the RTF beside it, the
// image file with the words read from it, and the file list with its path.
TEST_F(RoadE2ETest, CopiesOfEveryKindReachTheHistory)
{
    ASSERT_NO_FATAL_FAILURE(copyEveryKind());
    ASSERT_TRUE(waitFor([] { return rowOfKind(QStringLiteral("image"))->imageText.contains(QStringLiteral("Invoice")); }, 30000))
        << describe(storedRows());

    const QList<Row> rows = storedRows();
    ASSERT_EQ(rows.size(), 5) << describe(rows);
    EXPECT_EQ(rows[0].kind, QStringLiteral("files"));
    EXPECT_TRUE(rows[0].filePaths.contains(reportFile)) << rows[0].filePaths.toStdString();
    EXPECT_EQ(rows[1].kind, QStringLiteral("image"));
    EXPECT_TRUE(QFileInfo(dataDir() + QStringLiteral("/images/") + rows[1].imageFile).isFile()) << rows[1].imageFile.toStdString();
    EXPECT_TRUE(rows[1].imageText.contains(QStringLiteral("2024"))) << rows[1].imageText.toStdString();
    EXPECT_EQ(rows[2].text, english);
    EXPECT_TRUE(rows[2].hasRTF);
    EXPECT_EQ(rows[3].text, meeting);
    EXPECT_EQ(rows[4].text, korean);
    EXPECT_EQ(rows[4].kind, QStringLiteral("text"));
    EXPECT_FALSE(rows[4].hasRTF);
}

// Guards the road of one paste: the panel opens where the pointer is (kept inside the screen),
// each kind of query picks its entry, Return puts it on the clipboard and into the window that
// was in front, and the program's own clipboard write is not recorded as a new copy.
TEST_F(RoadE2ETest, QueriesTypedIntoThePanelPasteTheRightEntry)
{
    ASSERT_NO_FATAL_FAILURE(copyEveryKind());
    ASSERT_TRUE(waitFor([] { return rowOfKind(QStringLiteral("image"))->imageText.contains(QStringLiteral("Invoice")); }, 30000))
        << describe(storedRows());
    e2e::TestWindow window;
    ASSERT_TRUE(window.isReady());

    enum class Check { windowText, imageOnClipboard, rtfOnClipboard, filesOnClipboard };
    struct Case {
        const char* what;
        QString query;
        Check check;
        QString pasted; // what the test window gains
        QPoint pointer;
    };
    // Every target is an older entry than the newest one, so the first row alone would not do.
    const QList<Case> cases {
        { "initial consonants", QStringLiteral("ㅎㄱ"), Check::windowText, korean, { 400, 200 } },
        { "word inside the image", QStringLiteral("invoice"), Check::imageOnClipboard, {}, { 700, 120 } },
        { "wrong keyboard layout", QStringLiteral("gksrnr"), Check::windowText, korean, { 120, 260 } },
        { "English with its RTF", QStringLiteral("quarterly"), Check::rtfOnClipboard, english, { 600, 240 } },
        { "half-typed syllable", QStringLiteral("계회"), Check::windowText, korean, { 1270, 790 } },
        { "file name", QStringLiteral("분기보고서"), Check::filesOnClipboard, {}, { 300, 100 } },
    };
    const QRect screen(0, 0, 1280, 800);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(window.activate());
        const QString before = window.text();
        ASSERT_NO_FATAL_FAILURE(openPanel(c.pointer));

        // 20 left of and above the pointer, or pushed back to 8 inside the screen.
        const QRect panel = *panelRect();
        const int x = std::min(c.pointer.x() - 20, screen.right() + 1 - panel.width() - 8);
        const int y = std::min(c.pointer.y() - 20, screen.bottom() + 1 - panel.height() - 8);
        EXPECT_NEAR(panel.x(), x, 2) << c.pointer.x() << "," << c.pointer.y() << " " << panel.width() << "x" << panel.height();
        EXPECT_NEAR(panel.y(), y, 2) << c.pointer.x() << "," << c.pointer.y() << " " << panel.width() << "x" << panel.height();

        ASSERT_NO_FATAL_FAILURE(type(c.query));
        ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("Return")));
        ASSERT_TRUE(waitFor([] { return !panelVisible(); }, 15000)) << "Return did not close the panel";
        switch (c.check) {
        case Check::windowText:
        case Check::rtfOnClipboard:
            EXPECT_TRUE(window.waitForText(before + c.pasted, 20000)) << window.text().toStdString();
            if (c.check == Check::rtfOnClipboard) {
                const auto rtf = e2e::xclipRead(QStringLiteral("text/rtf"));
                ASSERT_TRUE(rtf.has_value());
                EXPECT_EQ(*rtf, englishRtf);
            }
            break;
        case Check::imageOnClipboard: {
            std::optional<QByteArray> png;
            ASSERT_TRUE(waitFor([&] { png = e2e::xclipRead(QStringLiteral("image/png")); return png && !png->isEmpty(); }, 15000));
            const QImage image = QImage::fromData(*png, "PNG");
            EXPECT_EQ(image.size(), QSize(720, 200));
            break;
        }
        case Check::filesOnClipboard: {
            std::optional<QByteArray> uris;
            ASSERT_TRUE(waitFor([&] { uris = e2e::xclipRead(QStringLiteral("text/uri-list")); return uris.has_value(); }, 15000));
            EXPECT_TRUE(uris->contains(QUrl::fromLocalFile(reportFile).toEncoded())) << uris->toStdString();
            break;
        }
        }
        // The pasted entry goes to the top, and its own write is no new entry.
        ASSERT_TRUE(waitFor([&] {
            const QList<Row> rows = storedRows();
            return !rows.isEmpty() && (c.pasted.isEmpty() ? rows[0].kind != QStringLiteral("text") : rows[0].text == c.pasted);
        }, 15000)) << describe(storedRows());
        ASSERT_TRUE(waitFor([] { return e2e::handledClipboardOwner(settingsPath()); }, 15000))
            << "the write was never handled";
        EXPECT_EQ(storedRows().size(), 5) << describe(storedRows());
    }
}

// Guards the panel's own keys: Ctrl+P pins the chosen entry (and the panel widens for the pinned
// column), Ctrl+BackSpace deletes it, Escape first empties the query and then closes the panel.
TEST_F(RoadE2ETest, PinDeleteAndEscapeFromTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(copyText(korean));
    ASSERT_NO_FATAL_FAILURE(copyText(meeting));
    ASSERT_NO_FATAL_FAILURE(copyText(english));

    ASSERT_NO_FATAL_FAILURE(openPanel());
    const int width = panelRect()->width();
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("ㅎㅇ")));
    ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("ctrl+p")));
    ASSERT_TRUE(waitFor([] { return rowWithText(meeting)->pinned; }, 15000)) << describe(storedRows());
    EXPECT_FALSE(rowWithText(korean)->pinned);
    EXPECT_FALSE(rowWithText(english)->pinned);
    ASSERT_TRUE(waitFor([&] { return panelRect() && panelRect()->width() == width + 300; }, 15000))
        << width << " → " << (panelRect() ? panelRect()->width() : -1);

    // The first Escape only empties the query; the second one closes.
    ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("Escape")));
    spin(500);
    EXPECT_TRUE(panelVisible());
    ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("Escape")));
    ASSERT_TRUE(waitFor([] { return !panelVisible(); }, 15000));

    ASSERT_NO_FATAL_FAILURE(openPanel());
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("한국")));
    ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("ctrl+BackSpace")));
    ASSERT_TRUE(waitFor([] { return !rowWithText(korean).has_value(); }, 15000)) << describe(storedRows());
    EXPECT_EQ(storedTexts(), (QStringList { english, meeting }));
    EXPECT_TRUE(panelVisible());
    ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("Escape")));
    ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("Escape")));
    ASSERT_TRUE(waitFor([] { return !panelVisible(); }, 15000));

    // What was deleted stays deleted and the pin stays when the program starts again.
    sorvel.reset();
    sorvel = std::make_unique<e2e::Process>(QStringLiteral(SORVEL_EXECUTABLE), QStringList {}, QByteArray {},
                                            e2e::Process::Errors::merge);
    ASSERT_TRUE(sorvel->waitForOutput("start: accessibility trusted=true", 30000));
    ASSERT_TRUE(sorvel->waitForOutput("start: panel ready", 30000));
    spin(1000);
    EXPECT_EQ(storedTexts(), (QStringList { english, meeting }));
    EXPECT_TRUE(rowWithText(meeting)->pinned);
}

// Guards the pause chosen in the tray menu: after "기록 잠깐 멈춤" → "15분 동안" a copy is
// not recorded, and the pause ends a quarter of an hour from now.
TEST_F(RoadE2ETest, PauseFromTheTrayMenuStopsRecording)
{
    ASSERT_NO_FATAL_FAILURE(copyText(korean));

    const QRect icon = *trayIcon();
    ASSERT_TRUE(e2e::xdotool({ "mousemove", QString::number(icon.center().x()), QString::number(icon.center().y()) }));
    spin(200);
    ASSERT_TRUE(e2e::xdotool({ "click", "1" }));
    spin(800); // the menu is built when it opens
    // The menu: the panel's item, then the pause submenu with "15분 동안" first.
    for (const char* name : { "Down", "Down", "Right" }) {
        ASSERT_NO_FATAL_FAILURE(key(QString::fromLatin1(name)));
        spin(300);
    }
    const double chosen = QDateTime::currentSecsSinceEpoch();
    ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("Return")));

    // The preferences file holds one "key"=type:value line per preference.
    std::optional<double> until;
    ASSERT_TRUE(waitFor([&] {
        QFile file(settingsPath());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const auto match = QRegularExpression(QStringLiteral("^\"pausedUntil\"=date:(\\S+)$"), QRegularExpression::MultilineOption)
                               .match(QString::fromUtf8(file.readAll()));
        if (match.hasMatch())
            until = match.captured(1).toDouble();
        return match.hasMatch();
    }, 15000)) << "no pause was stored in " << settingsPath().toStdString();
    EXPECT_NEAR(*until - chosen, 15 * 60, 10);

    // A copy while paused is not recorded: once the program has handled it (it keeps the copy's
    // change count), the history is as it was.
    const std::optional<qint64> before = e2e::handledChangeCount(settingsPath());
    owners.push_back(e2e::xclipCopy(QByteArray("copied while paused")));
    ASSERT_TRUE(waitFor(
        [&] { return e2e::handledClipboardOwner(settingsPath()) && e2e::handledChangeCount(settingsPath()) != before; },
        30000))
        << "the copy was never handled";
    EXPECT_EQ(storedTexts(), QStringList { korean });
}

} // namespace

// Guards against waiting on another program: while a clipboard owner that never answers holds
// the clipboard (a hung application), the panel opens for the first time, searches and closes
// on Escape before the copy is given up; the copy is then given up with one log line. With
// another hung owner's copy being read, the panel pastes.
TEST_F(RoadE2ETest, PanelServesTheUserWhileTheClipboardsOwnerHangs)
{
    ASSERT_NO_FATAL_FAILURE(copyText(korean));
    ASSERT_NO_FATAL_FAILURE(copyText(meeting));
    const QByteArray skipped = "did not answer in time";

    auto silent = std::make_unique<e2e::Process>(QStringLiteral(SORVEL_SILENT_OWNER), QStringList {});
    ASSERT_TRUE(silent->waitForOutput("owned 1"));
    ASSERT_NO_FATAL_FAILURE(openPanel());
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("한국")));
    ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("Escape")));
    ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("Escape")));
    ASSERT_TRUE(waitFor([] { return !panelVisible(); }, 15000)) << "Escape did not close the panel";
    EXPECT_FALSE(sorvel->output().contains(skipped)) << "the panel waited for the owner";

    ASSERT_TRUE(waitFor([&] { return sorvel->output().contains(skipped); }, 15000)) << sorvel->output().toStdString();
    spin(1000);
    EXPECT_EQ(sorvel->output().count(skipped), 1);

    // Another hung owner, and a paste while its copy is being read.
    silent = std::make_unique<e2e::Process>(QStringLiteral(SORVEL_SILENT_OWNER), QStringList {});
    ASSERT_TRUE(silent->waitForOutput("owned 1"));
    ASSERT_NO_FATAL_FAILURE(openPanel());
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("한국")));
    ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("Return")));
    ASSERT_TRUE(waitFor([] { return !panelVisible(); }, 15000)) << "Return did not close the panel";
    EXPECT_TRUE(waitFor([] { return e2e::xclipRead() == korean.toUtf8(); }, 15000)) << "the entry was not put on the clipboard";
    EXPECT_EQ(storedTexts(), (QStringList { korean, meeting }));
}
