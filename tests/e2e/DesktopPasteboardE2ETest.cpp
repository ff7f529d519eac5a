// The clipboard of the desktop platform against other X clients on a real server.
#include "E2ESupport.h"
#include "TestSupport.h"

#include "platform/desktop/x11/DesktopPasteboard.h"
#include "platform/desktop/x11/X11Session.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

using namespace platform;
using testsupport::spin;
using testsupport::waitFor;

namespace {

QByteArray pngBytes()
{
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30, 255));
    image.setPixelColor(3, 2, Qt::red);
    return testsupport::encoded(image, "PNG");
}

class DesktopPasteboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.isValid()) << "needs the xcb platform (run through with-x-session.sh)";
        pasteboard = std::make_unique<DesktopPasteboard>(session);
        pasteboard->setChangeHandler([this] { ++changes; });
        pasteboard->setOwnerLostHandler([this](qint64) { ++ownerLosses; });
    }

    // Waits until the count has moved away from before.
    bool countMovesFrom(qint64 before)
    {
        return waitFor([&] { return pasteboard->changeCount() != before; });
    }

    X11Session session;
    std::unique_ptr<DesktopPasteboard> pasteboard;
    int changes { 0 };
    int ownerLosses { 0 };
};

struct ForeignCopy {
    const char* name;
    QString target;
    QByteArray bytes;
    QString expectedType;
    QStringList files {}; // the local files a file list reads as
};

void PrintTo(const ForeignCopy& copy, std::ostream* os) { *os << copy.name; }

class DesktopPasteboardCopyTest : public DesktopPasteboardTest, public ::testing::WithParamInterface<ForeignCopy> { };

// Guards against a MIME mapping that loses a type or its bytes on the way in from another client.
TEST_P(DesktopPasteboardCopyTest, ForeignCopyReadsWithItsTypeAndBytes)
{
    const ForeignCopy& copy = GetParam();
    const qint64 before = pasteboard->changeCount();
    auto owner = e2e::xclipCopy(copy.bytes, copy.target);
    ASSERT_TRUE(countMovesFrom(before));

    const QStringList types = pasteboard->types();
    EXPECT_TRUE(types.contains(copy.expectedType)) << types.join(u' ').toStdString();
    for (const char* bookkeeping : { "TARGETS", "TIMESTAMP", "MULTIPLE", "application/x-qt-image" })
        EXPECT_FALSE(types.contains(QLatin1String(bookkeeping))) << bookkeeping;

    if (copy.expectedType == PasteboardType::fileURL) {
        QStringList files;
        for (const QUrl& url : pasteboard->fileURLs())
            files.append(url.toLocalFile());
        EXPECT_EQ(files, copy.files);
        EXPECT_TRUE(pasteboard->canReadFileURLs());
        EXPECT_FALSE(pasteboard->string(PasteboardType::string));
    } else if (copy.expectedType == PasteboardType::string) {
        // Byte for byte, a leading byte-order mark too.
        EXPECT_EQ(pasteboard->string(PasteboardType::string).value_or(QString()).toUtf8(), copy.bytes);
        EXPECT_FALSE(pasteboard->canReadFileURLs());
        EXPECT_FALSE(pasteboard->data(PasteboardType::png));
    } else {
        EXPECT_EQ(pasteboard->data(copy.expectedType), copy.bytes);
        EXPECT_FALSE(pasteboard->string(PasteboardType::string));
        EXPECT_FALSE(pasteboard->canReadFileURLs());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, DesktopPasteboardCopyTest,
    ::testing::Values(
        ForeignCopy { "Text", QStringLiteral("UTF8_STRING"), QByteArray("안녕하세요, clipboard\n두 번째 줄"),
                      PasteboardType::string },
        ForeignCopy { "TextWithByteOrderMark", QStringLiteral("UTF8_STRING"),
                      QByteArray("\xEF\xBB\xBF표식으로 시작하는 글"), PasteboardType::string },
        ForeignCopy { "Png", QStringLiteral("image/png"), pngBytes(), PasteboardType::png },
        ForeignCopy { "Rtf", QStringLiteral("text/rtf"), QByteArray("{\\rtf1\\ansi hello}"), PasteboardType::rtf },
        ForeignCopy { "Files",
                      QStringLiteral("text/uri-list"),
                      QByteArray("file:///tmp/%EC%B2%AB%20%ED%8C%8C%EC%9D%BC.txt\r\n# "
                                 "comment\r\nhttp://example.com/x\r\nfile:///tmp/b\r\n"),
                      PasteboardType::fileURL,
                      { QStringLiteral("/tmp/첫 파일.txt"), QStringLiteral("/tmp/b") } },
        // Another computer's file is none here, and a NUL would cut a path short; "localhost" is
        // this computer.
        ForeignCopy {
            "FilesOfOtherComputersAndNUL",
            QStringLiteral("text/uri-list"),
            QByteArray(
                "file://otherhost/etc/hosts\r\nfile:///tmp/a%00b\r\nfile://LocalHost/tmp/c\r\nfile:///tmp/d\r\n"),
            PasteboardType::fileURL,
            { QStringLiteral("/tmp/c"), QStringLiteral("/tmp/d") } },
        ForeignCopy { "OtherType", QStringLiteral("application/x-sorvel-test"), QByteArray("raw"),
                      QStringLiteral("application/x-sorvel-test") }),
    [](const auto& info) { return std::string(info.param.name); });

// Guards against a count that stands still on a copy of the same text (two owners, one text),
// or that moves when the program only reads.
TEST_F(DesktopPasteboardTest, CountMovesOncePerCopyAndNeverOnReads)
{
    const qint64 start = pasteboard->changeCount();
    auto first = e2e::xclipCopy("same text");
    ASSERT_TRUE(countMovesFrom(start));
    const qint64 afterFirst = pasteboard->changeCount();
    ASSERT_TRUE(waitFor([&] { return changes == 1; }));

    for (int i = 0; i < 3; ++i) {
        pasteboard->types();
        pasteboard->string(PasteboardType::string);
        pasteboard->data(PasteboardType::rtf);
        pasteboard->fileURLs();
    }
    spin(300);
    EXPECT_EQ(pasteboard->changeCount(), afterFirst);
    EXPECT_EQ(changes, 1);

    auto second = e2e::xclipCopy("same text");
    ASSERT_TRUE(countMovesFrom(afterFirst));
    EXPECT_NE(pasteboard->changeCount(), start);
    EXPECT_TRUE(waitFor([&] { return changes == 2; }));
    spin(200);
    EXPECT_EQ(changes, 2);
}

// Guards against the store capturing its own write: the count read right after the write must
// be the one that stays, when the server's ownership event arrives later.
TEST_F(DesktopPasteboardTest, OwnWriteKeepsTheCountReadAfterIt)
{
    auto foreign = e2e::xclipCopy("before");
    ASSERT_TRUE(countMovesFrom(0));
    const qint64 foreignCount = pasteboard->changeCount();
    ASSERT_TRUE(waitFor([&] { return changes == 1; }));

    pasteboard->clearContents();
    pasteboard->setData("{\\rtf1 own}", PasteboardType::rtf);
    pasteboard->setString(QStringLiteral("own 글"), PasteboardType::string);
    const qint64 own = pasteboard->changeCount();
    EXPECT_NE(own, foreignCount);
    spin(400);
    EXPECT_EQ(pasteboard->changeCount(), own);
    EXPECT_EQ(changes, 1);

    // Other clients see the whole write, each type.
    EXPECT_EQ(e2e::xclipRead(), QByteArray("own 글"));
    EXPECT_EQ(e2e::xclipRead(QStringLiteral("text/rtf")), QByteArray("{\\rtf1 own}"));
    EXPECT_EQ(pasteboard->string(PasteboardType::string), QStringLiteral("own 글"));
    EXPECT_EQ(pasteboard->changeCount(), own);

    // A foreign copy after our write is a change again.
    auto after = e2e::xclipCopy("after");
    ASSERT_TRUE(countMovesFrom(own));
    EXPECT_TRUE(waitFor([&] { return changes == 2; }));
}

// Guards against a written text that other programs paste without its leading byte-order mark.
TEST_F(DesktopPasteboardTest, OwnTextKeepsItsByteOrderMark)
{
    const QString text = QStringLiteral("\uFEFF표식으로 시작하는 글");
    pasteboard->clearContents();
    pasteboard->setString(text, PasteboardType::string);
    // Another client reads it once the server has handed the selection over.
    std::optional<QByteArray> read;
    EXPECT_TRUE(waitFor([&] { return (read = e2e::xclipRead()) == text.toUtf8(); }))
        << read.value_or("(none)").toStdString();
    EXPECT_EQ(pasteboard->string(PasteboardType::string), text);
}

// Guards against losing the file list of a write: other clients read it as file URLs, as the
// file managers' copied-files list, and a text field as the paths, one a line.
TEST_F(DesktopPasteboardTest, OwnFileWriteOffersBothFileListsAndThePaths)
{
    const QList<QUrl> urls { QUrl::fromLocalFile(QStringLiteral("/tmp/사진 1.png")), QUrl::fromLocalFile(QStringLiteral("/tmp/b")) };
    pasteboard->clearContents();
    pasteboard->writeFileURLs(urls);
    pasteboard->changeCount();
    EXPECT_EQ(pasteboard->fileURLs(), urls);
    auto list = e2e::xclipRead(QStringLiteral("text/uri-list"));
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->contains("file:///tmp/%EC%82%AC%EC%A7%84%201.png"));
    EXPECT_EQ(e2e::xclipRead(QStringLiteral("x-special/gnome-copied-files")),
              QByteArray("copy\nfile:///tmp/%EC%82%AC%EC%A7%84%201.png\nfile:///tmp/b"));
    EXPECT_EQ(e2e::xclipRead(), QStringLiteral("/tmp/사진 1.png\n/tmp/b").toUtf8());
}

// Guards against a write that the server ignores because Qt stamps it with an old time while
// the clipboard has changed hands since (its owner just quit): the write must still land.
TEST_F(DesktopPasteboardTest, WriteAfterTheOwnerQuitTakesTheClipboard)
{
    // Qt learns its owner window from a first write.
    pasteboard->clearContents();
    pasteboard->setString(QStringLiteral("first"), PasteboardType::string);
    pasteboard->changeCount();
    spin(100);

    auto foreign = e2e::xclipCopy("foreign");
    ASSERT_TRUE(waitFor([&] { return pasteboard->string(PasteboardType::string) == QStringLiteral("foreign"); }));
    foreign.reset(); // the owner quits: the clipboard is empty
    ASSERT_TRUE(waitFor([&] { return ownerLosses == 1; }));
    EXPECT_EQ(pasteboard->changeCount(), 0);

    pasteboard->clearContents();
    pasteboard->setString(QStringLiteral("restored"), PasteboardType::string);
    const qint64 own = pasteboard->changeCount();
    EXPECT_NE(own, 0);
    EXPECT_EQ(e2e::xclipRead(), QByteArray("restored"));
    spin(300);
    EXPECT_EQ(pasteboard->changeCount(), own);
}

// Guards against a write made on a view of the clipboard that is out of date: after its owner
// quit, another client copied before this program heard of it. Taking the clipboard back for
// the write must not replace that later copy, as taking it at the server's current time would.
TEST_F(DesktopPasteboardTest, WriteAfterTheOwnerQuitLeavesALaterCopyInPlace)
{
    pasteboard->clearContents();
    pasteboard->setString(QStringLiteral("first"), PasteboardType::string);
    pasteboard->changeCount();
    ASSERT_TRUE(waitFor([&] { return e2e::clipboardOwnerWindow() != 0; }));

    auto foreign = e2e::xclipCopy("foreign");
    ASSERT_TRUE(waitFor([&] { return pasteboard->string(PasteboardType::string) == QStringLiteral("foreign"); }));
    foreign.reset();
    ASSERT_TRUE(waitFor([&] { return ownerLosses == 1; }));

    // The later copy, while this thread's event loop stands still: none of its events is seen.
    QProcess later;
    later.setProcessChannelMode(QProcess::MergedChannels);
    later.start(QStringLiteral("xclip"),
                { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-verbose"),
                  QStringLiteral("-t"), QStringLiteral("UTF8_STRING"), QStringLiteral("-i") });
    ASSERT_TRUE(later.waitForStarted());
    later.write("later");
    later.closeWriteChannel();
    QByteArray said;
    while (!said.contains("Waiting for selection requests") && later.waitForReadyRead(20000))
        said += later.readAll();
    ASSERT_TRUE(said.contains("Waiting for selection requests")) << said.toStdString();
    // xclip says so just before its request leaves; wait for the server to have it.
    quint32 laterWindow = 0;
    for (QDeadlineTimer deadline(20000); !laterWindow && !deadline.hasExpired(); QThread::msleep(10))
        laterWindow = e2e::clipboardOwnerWindow();
    ASSERT_NE(laterWindow, 0u);

    pasteboard->clearContents();
    pasteboard->setString(QStringLiteral("restored"), PasteboardType::string);
    pasteboard->changeCount();
    EXPECT_EQ(e2e::clipboardOwnerWindow(), laterWindow) << "the later copy was replaced";
    EXPECT_EQ(e2e::xclipRead(), QByteArray("later"));
    later.kill();
    later.waitForFinished();
}

// Guards against recording a password: the password managers' hint must read as concealed,
// next to the text it hides.
TEST_F(DesktopPasteboardTest, PasswordManagerHintReadsAsConcealed)
{
    e2e::TestWindow::Options options;
    options.offers = { QStringLiteral("x-kde-passwordManagerHint=secret") };
    options.offerText = QStringLiteral("hunter2");
    e2e::TestWindow owner(options);
    ASSERT_TRUE(owner.isReady());
    ASSERT_TRUE(waitFor([&] { return pasteboard->types().contains(PasteboardType::concealed); }));
    EXPECT_TRUE(pasteboard->types().contains(PasteboardType::string));
    EXPECT_FALSE(pasteboard->types().contains(QStringLiteral("x-kde-passwordManagerHint")));
}

// The types decide on the reader's thread whether the content is read at all: with the hint on
// offer the text stays with its owner, without it the same read brings the text along.
TEST_F(DesktopPasteboardTest, ReadUnlessOfferedLeavesConcealedContentUnread)
{
    const QSet<QString> refused { PasteboardType::concealed };
    auto readOnce = [&] {
        std::optional<PasteboardContent> got;
        pasteboard->readUnlessOffered(refused, { PasteboardType::string }, QDeadlineTimer(2000),
                                      [&](PasteboardContent content) { got = std::move(content); });
        EXPECT_TRUE(waitFor([&] { return got.has_value(); }));
        return got.value_or(PasteboardContent {});
    };

    e2e::TestWindow::Options options;
    options.offers = { QStringLiteral("x-kde-passwordManagerHint=secret") };
    options.offerText = QStringLiteral("hunter2");
    auto hidden = std::make_unique<e2e::TestWindow>(options);
    ASSERT_TRUE(hidden->isReady());
    ASSERT_TRUE(waitFor([&] { return pasteboard->types().contains(PasteboardType::concealed); }));
    const PasteboardContent concealed = readOnce();
    EXPECT_EQ(concealed.status, PasteboardContent::Status::answered);
    EXPECT_TRUE(concealed.types.contains(PasteboardType::concealed));
    EXPECT_TRUE(concealed.types.contains(PasteboardType::string));
    EXPECT_TRUE(concealed.data.isEmpty());
    hidden.reset();

    auto plain = e2e::offerClipboard({ { QStringLiteral("text/plain"), QByteArray("보이는 글") } });
    ASSERT_TRUE(plain);
    ASSERT_TRUE(waitFor(
        [&] { return !pasteboard->types().isEmpty() && !pasteboard->types().contains(PasteboardType::concealed); }));
    const PasteboardContent visible = readOnce();
    EXPECT_EQ(visible.string(PasteboardType::string), QStringLiteral("보이는 글"));
}

struct Hint {
    const char* name;
    QByteArray value;
    bool concealed;
};

void PrintTo(const Hint& hint, std::ostream* os) { *os << hint.name; }

class DesktopPasteboardHintTest : public DesktopPasteboardTest, public ::testing::WithParamInterface<Hint> { };

// The hint's writers spell it differently; each spelling they accept must conceal, and a hint
// of another value conceals nothing and is reported under its own name.
TEST_P(DesktopPasteboardHintTest, HintIsReadAsItsWritersMeanIt)
{
    const Hint& hint = GetParam();
    auto owner = e2e::xclipCopy(hint.value, QStringLiteral("x-kde-passwordManagerHint"));
    ASSERT_TRUE(waitFor([&] { return !pasteboard->types().isEmpty(); }));
    EXPECT_EQ(pasteboard->types().contains(PasteboardType::concealed), hint.concealed);
    EXPECT_EQ(pasteboard->types().contains(QStringLiteral("x-kde-passwordManagerHint")), !hint.concealed);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, DesktopPasteboardHintTest,
    ::testing::Values(Hint { "lower", "secret", true }, Hint { "capitalised", "Secret", true }, Hint { "upper", "SECRET", true },
                      Hint { "separator", "secret;", true }, Hint { "white_space", " secret \n", true },
                      Hint { "other_value", "accepted", false }, Hint { "longer_word", "secrets", false },
                      Hint { "inner_separator", "sec;ret", false }),
    [](const ::testing::TestParamInfo<Hint>& info) { return std::string(info.param.name); });

// Guards against a catch-up capture of old content after a restart: a program started again
// while the same owner holds the clipboard reads the same count; after a new copy it differs.
TEST_F(DesktopPasteboardTest, CountSurvivesARestartWhileNothingIsCopied)
{
    auto owner = e2e::xclipCopy("kept");
    ASSERT_TRUE(countMovesFrom(0));
    const qint64 seen = pasteboard->changeCount();
    spin(300); // the owner has been looked at
    pasteboard.reset();

    auto restarted = std::make_unique<DesktopPasteboard>(session);
    EXPECT_EQ(restarted->changeCount(), seen);
    spin(300); // and is looked at again: it is the same
    EXPECT_EQ(restarted->changeCount(), seen);
    restarted.reset();

    // Possibly under the window id of the owner before, which X gives to the next client once
    // the first one quit: what the owner answers tells the new copy apart.
    auto next = e2e::xclipCopy("new");
    spin(200);
    DesktopPasteboard again(session);
    EXPECT_TRUE(waitFor([&] { return again.changeCount() != seen; }));
    EXPECT_NE(again.changeCount(), 0);
}

// Guards against missing an owner that quits (the content went with it) and against calling
// the lost handler for an ordinary change of owner.
TEST_F(DesktopPasteboardTest, OwnerLostHandlerFiresWhenTheOwnerQuits)
{
    auto first = e2e::xclipCopy("one");
    ASSERT_TRUE(waitFor([&] { return changes == 1; }));
    auto second = e2e::xclipCopy("two"); // first loses the selection and quits: no loss
    ASSERT_TRUE(waitFor([&] { return changes == 2; }));
    spin(200);
    EXPECT_EQ(ownerLosses, 0);

    second->stop();
    ASSERT_TRUE(waitFor([&] { return ownerLosses == 1; }));
    EXPECT_EQ(pasteboard->changeCount(), 0);
    EXPECT_TRUE(pasteboard->types().isEmpty());
    EXPECT_FALSE(pasteboard->string(PasteboardType::string));
}

} // namespace
