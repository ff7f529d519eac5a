/*
 * Checks the saving of a clipboard image as a PNG file when Command-V is pressed in the file
 * manager, with an in-memory platform standing in for the desktop. A press runs through the
 * paster's key filter, which answers at once whether the event passes on; a taken press leaves a
 * deferred save that runs when the event loop spins, and selecting the new file waits for the test
 * clock. The tests therefore press, spin, and only then look at files, beeps, notices and alerts.
 * The fixture supplies a state in which a plain Command-V is taken, and each test changes what it
 * needs from there. File naming is also checked by itself, without a platform.
 */
#include "system/FinderImagePaster.h"
#include "brand/AppInfo.h"

#include "platform/Keys.h"
#include "platform/memory/MemoryPlatform.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::FolderLookupError;
using platform::KeyEvent;
using platform::TapEventType;
using namespace platform::keys;

namespace {

using testsupport::encoded;

// One opaque colour over unequal sides: any pixel can stand for the whole picture, and a swap of
// width and height would show in a size comparison.
QImage sampleImage()
{
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 90));
    return image;
}

// The press that the fixture's starting state takes. Fields not named here keep their defaults, so
// the rows further down spell out only what differs, such as an extra modifier or the auto-repeat
// mark.
const KeyEvent commandV { .keyCode = ansiV, .flags = commandFlag };
// The focus question must be put to exactly this process, so the table compares the recorded
// queries with this number.
constexpr qint64 fileManagerPid = 777;

} // namespace

// Each test gets a fresh temporary directory, platform and paster, so files, beeps and the
// once-per-run alert do not carry over from one test to another.
class FinderImagePasterTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test starts without its
        // two folders or with an inactive paster.
        ASSERT_TRUE(QDir().mkpath(folder()));
        ASSERT_TRUE(QDir().mkpath(platform.paths().desktop()));
        platform.workspace().front = platform::RunningApplication { fileManagerPid, QStringLiteral("org.gnome.Nautilus"),
                                                                    QStringLiteral("파일"), std::nullopt, 1 };
        platform.fileManager().folder = folder();
        platform.pasteboard().copy({ { platform::PasteboardType::png, png } });
        // Installs the key filter. Without it a press would go by unseen, and the tests that
        // expect nothing to be written would pass for the wrong reason, hence the check that
        // follows.
        paster.sync(true);
        ASSERT_TRUE(paster.isActive());
        // Activation itself writes a log line. Clearing it lets a test read an empty log as
        // "nothing happened since the start".
        platform.log().lines.clear();
    }

    QString folder() const { return root.path() + QStringLiteral("/그림 폴더"); }
    // Reads the test clock at the moment of the call, so the result is right only while the clock
    // still shows the second of the paste. The first file has no number: 1 gives "base.png", 2
    // gives "base 2.png".
    QString expectedName(int n = 1)
    {
        const QString base = FinderImagePaster::imageBaseName(platform.clock().now());
        return n == 1 ? base + QStringLiteral(".png") : base + QLatin1Char(' ') + QString::number(n) + QStringLiteral(".png");
    }
    // Counts plain files only and sorts them by name, not by the time they were written. A folder
    // that does not exist gives an empty list.
    QStringList filesIn(const QString& path) const { return QDir(path).entryList(QDir::Files, QDir::Name); }
    // Presses Command-V in the file manager and lets the deferred save run.
    bool pressAndSettle(const KeyEvent& event = commandV)
    {
        // True means the event went on to the file manager, false that the paster took it. Only
        // the event loop runs afterwards; the test clock stands still, so the later selection of
        // the file is still pending on return.
        const bool passed = platform.keyEvents().press(event);
        testsupport::spin();
        return passed;
    }

    // The order of these members matters: the platform is built from the path of root and the
    // paster from the platform. Destruction runs backwards, so the paster goes before the platform
    // it uses, and the directory is removed last.
    QTemporaryDir root;
    platform::MemoryPlatform platform { root.path() };
    FinderImagePaster paster { platform };
    QByteArray png = encoded(sampleImage(), "png");
};

// Each row breaks one condition; the counters show that the costly questions (the clipboard,
// the focused element of another process) are not asked before the cheap ones decided.
TEST_F(FinderImagePasterTest, HandleTestsEveryConditionInOrder)
{
    // One press and what it should cause. passedOn is the filter's answer; the other two flags
    // tell how far the checks got. The clipboard comes before the focus, so a row that expects the
    // focus question expects the clipboard question too.
    struct Case {
        const char* name;
        std::function<void(FinderImagePasterTest&)> setUp;
        KeyEvent event;
        bool passedOn;
        bool clipboardAsked;
        bool focusAsked;
    };
    const auto none = [](FinderImagePasterTest&) { };
    // clang-format off
    const Case cases[] = {
        { "plain Command-V", none, commandV, false, true, true },
        { "Command-V with caps lock", none, { .keyCode = ansiV, .flags = commandFlag | (1u << 16) }, false, true, true },
        { "setting off", [](FinderImagePasterTest& t) { t.platform.defaults().setBoolean("finderImagePaste", false); }, commandV, true, false, false },
        { "setting of another type reads as on", [](FinderImagePasterTest& t) { t.platform.defaults().setString("finderImagePaste", "no"); }, commandV, false, true, true },
        { "another key", none, { .keyCode = ansiA, .flags = commandFlag }, true, false, false },
        { "auto-repeat", none, { .keyCode = ansiV, .flags = commandFlag, .autorepeat = true }, true, false, false },
        { "Shift-Command-V", none, { .keyCode = ansiV, .flags = commandFlag | shiftFlag }, true, false, false },
        { "Option-Command-V", none, { .keyCode = ansiV, .flags = commandFlag | optionFlag }, true, false, false },
        { "Control-Command-V", none, { .keyCode = ansiV, .flags = commandFlag | controlFlag }, true, false, false },
        { "V alone", none, { .keyCode = ansiV }, true, false, false },
        { "another front application", [](FinderImagePasterTest& t) { t.platform.workspace().front->bundleIdentifier = "org.gnome.TextEditor"; }, commandV, true, false, false },
        { "front application without identifier", [](FinderImagePasterTest& t) { t.platform.workspace().front->bundleIdentifier.reset(); }, commandV, true, false, false },
        { "no front application", [](FinderImagePasterTest& t) { t.platform.workspace().front.reset(); }, commandV, true, false, false },
        { "copied files with their icon", [](FinderImagePasterTest& t) {
              // Files on the clipboard settle the matter there: the press goes on and the focus
              // question is never put.
              t.platform.pasteboard().copy({ { platform::PasteboardType::png, t.png } });
              t.platform.pasteboard().writeFileURLs({ QUrl::fromLocalFile("/tmp/a.txt") });
          }, commandV, true, true, false },
        { "text only", [](FinderImagePasterTest& t) { t.platform.pasteboard().copyText("hello"); }, commandV, true, true, false },
        { "empty clipboard", [](FinderImagePasterTest& t) { t.platform.pasteboard().clearContents(); }, commandV, true, true, false },
        { "bitmap other than PNG", [](FinderImagePasterTest& t) { t.platform.pasteboard().copy({ { platform::PasteboardType::tiff, "x" } }); }, commandV, false, true, true },
        { "renaming a file", [](FinderImagePasterTest& t) { t.platform.accessibility().focusedRole = "AXTextField"; }, commandV, true, true, true },
        { "text area", [](FinderImagePasterTest& t) { t.platform.accessibility().focusedRole = "AXTextArea"; }, commandV, true, true, true },
        { "combo box", [](FinderImagePasterTest& t) { t.platform.accessibility().focusedRole = "AXComboBox"; }, commandV, true, true, true },
        { "desktop location bar", [](FinderImagePasterTest& t) { t.platform.accessibility().focusedRole = "text"; }, commandV, true, true, true },
        { "desktop search entry", [](FinderImagePasterTest& t) { t.platform.accessibility().focusedRole = "entry"; }, commandV, true, true, true },
        { "role compared exactly", [](FinderImagePasterTest& t) { t.platform.accessibility().focusedRole = "axtextfield"; }, commandV, false, true, true },
        { "file list focused", [](FinderImagePasterTest& t) { t.platform.accessibility().focusedRole = "table"; }, commandV, false, true, true },
        { "GTK 4 rename field", [](FinderImagePasterTest& t) { t.platform.accessibility().focusedRole = "text box"; }, commandV, true, true, true },
        // A browser's copied image comes with its address as text: without an answer about the
        // focus, the file manager pastes the text rather than a file being written.
        { "no answer, image and text", [](FinderImagePasterTest& t) {
              // The focused role is unset here, as it is in the first row. There the clipboard
              // holds only an image and the press is taken; the added text is what turns the
              // answer round.
              t.platform.pasteboard().copy({ { platform::PasteboardType::png, t.png }, { platform::PasteboardType::string, "https://x/a.png" } });
          }, commandV, true, true, true },
        { "file list focused, image and text", [](FinderImagePasterTest& t) {
              // The same clipboard as in the row before, but now the role is known and is not one
              // for typing, so the text no longer matters and the press is taken.
              t.platform.pasteboard().copy({ { platform::PasteboardType::png, t.png }, { platform::PasteboardType::string, "https://x/a.png" } });
              t.platform.accessibility().focusedRole = "table";
          }, commandV, false, true, true },
    };
    // clang-format on
    for (const Case& c : cases) {
        // Names the row in any failure message of this pass, since all rows share the same EXPECT
        // lines.
        SCOPED_TRACE(c.name);
        FinderImagePasterTest& t = *this;
        // Reset the shared fixture state for this row.
        t.platform.defaults().remove("finderImagePaste");
        // Put back in full for every row, because earlier rows alter the identifier or remove the
        // application altogether.
        t.platform.workspace().front = platform::RunningApplication { fileManagerPid, QStringLiteral("org.gnome.Nautilus"),
                                                                      QStringLiteral("파일"), std::nullopt, 1 };
        t.platform.pasteboard().copy({ { platform::PasteboardType::png, png } });
        t.platform.accessibility().focusedRole.reset();
        // Runs after the reset, so that it changes a known state, and before the counters are
        // cleared, so that its own use of the platform is not counted as the paster's.
        c.setUp(t);
        t.platform.pasteboard().typeQueries = 0;
        t.platform.accessibility().roleQueries.clear();
        t.platform.log().lines.clear();

        // The counters are read before the event loop spins: they show what the filter asked while
        // deciding, without anything the deferred save may ask later.
        const bool passed = platform.keyEvents().press(c.event);
        EXPECT_EQ(passed, c.passedOn);
        EXPECT_EQ(platform.pasteboard().typeQueries > 0, c.clipboardAsked);
        // Comparing whole lists checks three things at once: that the focus was asked for, that it
        // was asked once, and that it was asked of the front application's process.
        EXPECT_EQ(platform.accessibility().roleQueries,
                  c.focusAsked ? QList<qint64> { fileManagerPid } : QList<qint64> {});
        EXPECT_EQ(platform.log().contains(QStringLiteral("⌘V in Finder with image on clipboard → saving file")), !c.passedOn);
        // Must run before the next row changes the clipboard and the folder state, or this row's
        // save would work with the next row's data.
        testsupport::spin(); // the deferred save of a taken press
    }
}

// The system reports a switched-off tap through the same callback as key presses. The event
// carries Command-V, which would otherwise be taken, so the empty folder proves that the type is
// looked at before the key.
TEST_F(FinderImagePasterTest, DisabledTapIsReenabledAndTheEventPassesOn)
{
    for (TapEventType type : { TapEventType::disabledByTimeout, TapEventType::disabledByUserInput }) {
        platform.keyEvents().tapEnabled = false;
        EXPECT_TRUE(platform.keyEvents().press(commandV, type));
        EXPECT_TRUE(platform.keyEvents().tapEnabled);
    }
    testsupport::spin();
    EXPECT_TRUE(filesIn(folder()).isEmpty());
}

// The file must hold the clipboard's bytes unchanged, not a decoded and newly encoded picture.
// Selection comes 0.3 seconds after the save: at 0.299 nothing is selected, and one more
// millisecond brings it.
TEST_F(FinderImagePasterTest, SavesThePNGAsItIsAndSelectsItLater)
{
    EXPECT_FALSE(pressAndSettle());
    const QString path = QDir(folder()).filePath(expectedName());
    ASSERT_EQ(filesIn(folder()), QStringList { expectedName() });
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), png);
    EXPECT_TRUE(platform.log().contains(QStringLiteral("saved ") + path));

    platform.clock().advance(0.299);
    EXPECT_TRUE(platform.fileManager().selected.isEmpty()) << "the selection waits until the file manager saw the file";
    platform.clock().advance(0.001);
    EXPECT_EQ(platform.fileManager().selected, QStringList { path });
    EXPECT_EQ(platform.workspace().beeps, 0);
}

// The clock does not move between the presses, so all three want the same base name and the second
// and third take the numbers 2 and 3.
TEST_F(FinderImagePasterTest, PastesInTheSameSecondGetNumberedNames)
{
    for (int i = 0; i < 3; ++i)
        pressAndSettle();
    QStringList expected { expectedName(), expectedName(2), expectedName(3) };
    // The list from the folder comes sorted by name, and a space sorts before a dot: "base 2.png"
    // and "base 3.png" stand ahead of "base.png".
    expected.sort();
    EXPECT_EQ(filesIn(folder()), expected);
    EXPECT_EQ(paster.uniqueURL(folder()), QDir(folder()).filePath(expectedName(4)));

    // One second later the base name itself is new, so the numbering starts again with a name that
    // has no number.
    platform.clock().advance(1);
    EXPECT_EQ(paster.uniqueURL(folder()), QDir(folder()).filePath(expectedName()));
}

TEST_F(FinderImagePasterTest, OtherBitmapIsWrittenAsPNG)
{
    // The bytes are BMP although the type says TIFF, so the picture has to be recognised from its
    // content and not from the type it was offered under.
    platform.pasteboard().copy({ { platform::PasteboardType::tiff, encoded(sampleImage(), "bmp") } });
    pressAndSettle();
    QImage written;
    ASSERT_TRUE(written.load(QDir(folder()).filePath(expectedName()), "png"));
    EXPECT_EQ(written.size(), sampleImage().size());
    // The middle pixel of the 7 by 5 picture. PNG is lossless, so the colour must match exactly.
    EXPECT_EQ(written.pixelColor(3, 2), QColor(200, 30, 90));
}

// The filter takes the press without knowing whether the data can be decoded, as the table's TIFF
// row with the single byte "x" shows. The failure comes to light after the event is gone, and the
// beep is what tells the user.
TEST_F(FinderImagePasterTest, UndecodableImageBeepsAndWritesNothing)
{
    platform.pasteboard().copy({ { platform::PasteboardType::tiff, QByteArray("not an image") } });
    pressAndSettle();
    EXPECT_EQ(platform.workspace().beeps, 1);
    EXPECT_TRUE(filesIn(folder()).isEmpty());
}

// Without the folder look-up the image goes to the Desktop, the user told where (a click on
// the notice opens the folder), and nowhere when there is none.
TEST_F(FinderImagePasterTest, FolderFallbacks)
{
    const QString desktop = platform.paths().desktop();
    platform.fileManager().folder = FolderLookupError { FolderLookupError::Kind::other, QStringLiteral("no window") };
    pressAndSettle();
    EXPECT_EQ(filesIn(desktop), QStringList { expectedName() });
    EXPECT_TRUE(platform.log().lines.contains(
        (platform::MemoryLog::Line { platform::MemoryLog::Level::error, QStringLiteral("Finder folder lookup failed: no window") })));
    // The notice may arrive after the spin in pressAndSettle, so the test waits for it; the ASSERT
    // also guards constFirst(), which needs a list that is not empty.
    ASSERT_TRUE(testsupport::waitFor([&] { return platform.notifications().delivered.size() == 1; }));
    const platform::Notification told = platform.notifications().delivered.constFirst();
    EXPECT_EQ(told.identifier, FinderImagePaster::savedElsewhereIdentifier);
    EXPECT_TRUE(told.title.contains(QFileInfo(desktop).fileName()));
    EXPECT_TRUE(told.body.contains(expectedName()) && told.body.contains(desktop)) << told.body.toStdString();
    // Clicks on the program's other notices come in here as well; only the identifier of this one
    // may open the folder.
    paster.notificationClicked(QStringLiteral("another notice"));
    EXPECT_TRUE(platform.workspace().openedURLs.isEmpty());
    paster.notificationClicked(told.identifier);
    EXPECT_EQ(platform.workspace().openedURLs, QList<QUrl> { QUrl::fromLocalFile(desktop) });

    // A folder that does not exist (a virtual location such as the trash or a search) is no
    // place to write into.
    platform.fileManager().folder = root.path() + QStringLiteral("/gone");
    pressAndSettle();
    // Still the same second on the test clock, so the second fallback file gets the number 2
    // instead of replacing the first.
    EXPECT_EQ(filesIn(desktop).size(), 2);
    EXPECT_FALSE(QFileInfo::exists(root.path() + QStringLiteral("/gone")));
    ASSERT_TRUE(testsupport::waitFor([&] { return platform.notifications().posts == 2; }));

    // Into the folder shown, nothing to tell.
    platform.fileManager().folder = folder();
    pressAndSettle();
    EXPECT_EQ(filesIn(folder()).size(), 1);
    EXPECT_EQ(platform.notifications().posts, 2);

    // An empty path stands for having no Desktop. With the look-up failing too, no target is left:
    // one beep more, and the file counts in both folders stay as they were.
    platform.paths().setDesktop(QString());
    const int beeps = platform.workspace().beeps;
    platform.fileManager().folder = FolderLookupError { FolderLookupError::Kind::other, QStringLiteral("no window") };
    pressAndSettle();
    EXPECT_EQ(platform.workspace().beeps, beeps + 1);
    EXPECT_EQ(filesIn(desktop).size(), 2);
    EXPECT_EQ(filesIn(folder()).size(), 1);
}

// Unlike a missing folder named by the file manager, a missing Desktop has no further fallback: it
// is neither created nor replaced, and the write itself fails.
TEST_F(FinderImagePasterTest, WriteFailureBeepsAndLogs)
{
    platform.fileManager().folder = FolderLookupError { FolderLookupError::Kind::other, QStringLiteral("no window") };
    platform.paths().setDesktop(root.path() + QStringLiteral("/no such folder"));
    pressAndSettle();
    EXPECT_EQ(platform.workspace().beeps, 1);
    bool logged = false;
    for (const platform::MemoryLog::Line& line : platform.log().lines)
        logged |= line.level == platform::MemoryLog::Level::error && line.text.startsWith(QStringLiteral("could not save image: "));
    EXPECT_TRUE(logged);
    // Goes well past the 0.3 seconds after which a saved file would be selected, to show that a
    // failed save leaves no selection waiting.
    platform.clock().advance(1);
    EXPECT_TRUE(platform.fileManager().selected.isEmpty());
}

// A refusal is handled differently from other look-up errors: the image does not go to the
// Desktop. Two presses give two beeps but a single alert, and its first button opens the settings
// page.
TEST_F(FinderImagePasterTest, AutomationRefusedBeepsEveryTimeAndHelpsOncePerRun)
{
    platform.fileManager().folder = FolderLookupError { FolderLookupError::Kind::notAllowed, QStringLiteral("not authorised") };
    platform.dialogs().answers = { platform::alertFirstButton };
    pressAndSettle();
    pressAndSettle();

    EXPECT_EQ(platform.workspace().beeps, 2);
    ASSERT_EQ(platform.dialogs().alerts.size(), 1);
    const platform::Alert& alert = platform.dialogs().alerts.first();
    EXPECT_EQ(alert.message, QStringLiteral("파일 관리자 제어 권한이 필요합니다"));
    EXPECT_EQ(alert.informative,
              QStringLiteral("지금 열린 폴더에 이미지를 저장하려면 세션 D-Bus 정책에서 ")
                  + AppInfo::name() + QStringLiteral("이 파일 관리자에 묻는 것을 허용하십시오."));
    EXPECT_EQ(alert.buttons, (QStringList { QStringLiteral("설정 열기"), QStringLiteral("나중에") }));
    EXPECT_EQ(platform.workspace().openedURLs,
              QList<QUrl> { QUrl(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation")) });
    EXPECT_TRUE(filesIn(folder()).isEmpty());
    EXPECT_TRUE(filesIn(platform.paths().desktop()).isEmpty());
}

// Follows one paster through its life: installed, stopped when trust is lost, held back while
// trust or the tap is refused, and started again. A refusal is not final, since the next
// sync(true) tries anew.
TEST_F(FinderImagePasterTest, SyncInstallsOnceAndStopsOnLoss)
{
    paster.sync(true);
    EXPECT_TRUE(platform.log().lines.isEmpty()) << "a second install must not happen";

    platform.accessibility().trusted = false;
    paster.sync(false);
    EXPECT_FALSE(paster.isActive());
    EXPECT_FALSE(platform.keyEvents().hasTap());
    EXPECT_EQ(platform.log().texts(), QStringList { QStringLiteral("Finder image paste stopped: Accessibility permission was removed") });
    // Already stopped, so there is nothing to stop and no second line in the log.
    paster.sync(false);
    EXPECT_EQ(platform.log().lines.size(), 1);

    // Trust reported but not really there: no filter.
    paster.sync(true);
    EXPECT_FALSE(paster.isActive());

    platform.accessibility().trusted = true;
    platform.keyEvents().refuseTap = true;
    paster.sync(true);
    EXPECT_FALSE(paster.isActive());
    EXPECT_EQ(platform.log().lines.last(), (platform::MemoryLog::Line { platform::MemoryLog::Level::error, QStringLiteral("event tap could not be created") }));

    platform.keyEvents().refuseTap = false;
    paster.sync(true);
    EXPECT_TRUE(paster.isActive());
    EXPECT_EQ(platform.log().texts().last(), QStringLiteral("Finder image paste is active"));
}

// Covers the edges of the twelve-hour clock: hour 0 becomes 12 in the morning, 12 stays 12 in the
// afternoon, 14 becomes 2. The hour has no leading zero, while minutes and seconds keep two
// digits, as in 9.08.07.
TEST(FinderImageNameTest, KoreanTwelveHourDate)
{
    struct Row {
        const char* utc;
        QString name;
    };
    const Row rows[] = {
        { "2025-03-07T14:05:09Z", QStringLiteral("붙여넣은 이미지 2025-03-07 오후 2.05.09") },
        { "2025-03-07T00:30:00Z", QStringLiteral("붙여넣은 이미지 2025-03-07 오전 12.30.00") },
        { "2025-12-31T12:00:59Z", QStringLiteral("붙여넣은 이미지 2025-12-31 오후 12.00.59") },
        { "2026-01-01T09:08:07Z", QStringLiteral("붙여넣은 이미지 2026-01-01 오전 9.08.07") },
    };
    for (const Row& row : rows) {
        const double seconds = QDateTime::fromString(QString::fromLatin1(row.utc), Qt::ISODate).toSecsSinceEpoch();
        EXPECT_EQ(FinderImagePaster::imageBaseName(seconds, "UTC"), row.name) << row.utc;
    }
    // The same instant as the first row, 14:05:09 UTC. Seoul is nine hours ahead, which makes it
    // 23:05:09 and so 11.05.09 in the afternoon.
    EXPECT_EQ(FinderImagePaster::imageBaseName(1741356309, "Asia/Seoul"), QStringLiteral("붙여넣은 이미지 2025-03-07 오후 11.05.09"));
}
