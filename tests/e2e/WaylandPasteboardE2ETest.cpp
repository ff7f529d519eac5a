// The clipboard of a Wayland session through the compositor's data-control, on a headless sway:
// copies of Wayland clients are seen with their types whichever window has focus, writes reach
// Wayland clients, and a clipboard whose owner quit is reported so that it can be put back.
#include "E2ESupport.h"
#include "TestSupport.h"

#include "platform/desktop/wayland/WaylandPasteboard.h"

#include <QBuffer>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

using platform::PasteboardContent;
using platform::WaylandPasteboard;
namespace PasteboardType = platform::PasteboardType;
using testsupport::spin;
using testsupport::waitFor;

namespace {

class WaylandPasteboardE2ETest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsEmpty("SORVEL_WAYLAND_UNAVAILABLE"))
            GTEST_SKIP() << qPrintable(qEnvironmentVariable("SORVEL_WAYLAND_UNAVAILABLE"));
        pasteboard = WaylandPasteboard::connect();
        ASSERT_TRUE(pasteboard) << "sway offers data-control";
        pasteboard->setChangeHandler([this] { ++changes; });
        spin(200);
        changes = 0;
    }

    // A copy by another Wayland client, which keeps the clipboard until it is stopped.
    std::unique_ptr<e2e::Process> wlCopy(const QByteArray& bytes, const QString& type = {})
    {
        QStringList arguments { QStringLiteral("--foreground") };
        if (!type.isEmpty())
            arguments << QStringLiteral("--type") << type;
        auto copy = std::make_unique<e2e::Process>(QStringLiteral("wl-copy"), arguments, bytes);
        return copy;
    }
    std::optional<QByteArray> wlPaste(const QStringList& arguments = {})
    {
        return e2e::run(QStringLiteral("wl-paste"), QStringList { QStringLiteral("--no-newline") } + arguments);
    }
    PasteboardContent readAsync(const QStringList& wanted)
    {
        std::optional<PasteboardContent> got;
        pasteboard->read(wanted, QDeadlineTimer(2000), [&](PasteboardContent content) { got = std::move(content); });
        EXPECT_TRUE(waitFor([&] { return got.has_value(); }, 3000));
        return got.value_or(PasteboardContent {});
    }

    std::unique_ptr<WaylandPasteboard> pasteboard;
    int changes { 0 };
};

// Guards capture in a Wayland session: each copy of a Wayland client moves the count once and
// calls the handler, its text, an image and the concealed hint read as the program's types,
// asynchronously and synchronously.
TEST_F(WaylandPasteboardE2ETest, CopiesOfWaylandClientsAreSeenWithTheirTypes)
{
    const qint64 before = pasteboard->changeCount();
    auto text = wlCopy(QStringLiteral("웨이랜드에서 복사").toUtf8());
    ASSERT_TRUE(waitFor([&] { return changes == 1; }, 5000));
    const qint64 first = pasteboard->changeCount();
    EXPECT_NE(first, before);
    PasteboardContent content = readAsync({ PasteboardType::string });
    EXPECT_EQ(content.status, PasteboardContent::Status::answered);
    EXPECT_TRUE(content.types.contains(PasteboardType::string)) << content.types.join(u' ').toStdString();
    EXPECT_EQ(content.string(PasteboardType::string), QStringLiteral("웨이랜드에서 복사"));
    EXPECT_EQ(pasteboard->string(PasteboardType::string), QStringLiteral("웨이랜드에서 복사"));
    EXPECT_EQ(pasteboard->changeCount(), first) << "reading changes nothing";

    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QByteArray png = testsupport::encoded(image, "PNG");
    auto picture = wlCopy(png, QStringLiteral("image/png"));
    ASSERT_TRUE(waitFor([&] { return changes == 2; }, 5000));
    EXPECT_NE(pasteboard->changeCount(), first);
    content = readAsync({ PasteboardType::png, PasteboardType::string });
    EXPECT_EQ(content.types, QStringList { PasteboardType::png });
    EXPECT_EQ(content.bytes(PasteboardType::png), png);

    auto secret = wlCopy("secret", QStringLiteral("x-kde-passwordManagerHint"));
    ASSERT_TRUE(waitFor([&] { return changes == 3; }, 5000));
    EXPECT_TRUE(pasteboard->types().contains(PasteboardType::concealed));
}

// Guards the paste's half: a write is on the clipboard for Wayland clients under the usual MIME
// types, is counted once when made (its own selection event moves nothing), and is read back
// here without asking the compositor.
TEST_F(WaylandPasteboardE2ETest, WritesReachWaylandClientsAndAreCountedOnce)
{
    const qint64 before = pasteboard->changeCount();
    pasteboard->clearContents();
    pasteboard->setString(QStringLiteral("붙여 넣을 항목"), PasteboardType::string);
    pasteboard->setData("{\\rtf1 x}", PasteboardType::rtf);
    const qint64 written = pasteboard->changeCount();
    EXPECT_NE(written, before);
    ASSERT_TRUE(waitFor([&] { return wlPaste() == QStringLiteral("붙여 넣을 항목").toUtf8(); }, 5000)) << wlPaste().value_or("-").toStdString();
    const QByteArray types = wlPaste({ QStringLiteral("--list-types") }).value_or(QByteArray());
    EXPECT_TRUE(types.contains("text/plain;charset=utf-8")) << types.toStdString();
    EXPECT_TRUE(types.contains("text/rtf")) << types.toStdString();
    EXPECT_EQ(wlPaste({ QStringLiteral("--type"), QStringLiteral("text/rtf") }), QByteArray("{\\rtf1 x}"));
    spin(300);
    EXPECT_EQ(pasteboard->changeCount(), written);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(pasteboard->string(PasteboardType::string), QStringLiteral("붙여 넣을 항목"));

    // Another client's copy replaces it.
    auto other = wlCopy("other");
    ASSERT_TRUE(waitFor([&] { return changes == 1; }, 5000));
    EXPECT_EQ(pasteboard->string(PasteboardType::string), QStringLiteral("other"));
}

// Guards the clipboard that outlives its owner: when the copying client quits, the compositor
// empties the clipboard; the handler hears the count the content had, and what it writes back is
// there for the next paste.
TEST_F(WaylandPasteboardE2ETest, OwnerThatQuitsIsReportedAndItsContentCanBePutBack)
{
    std::optional<qint64> lost;
    pasteboard->setOwnerLostHandler([&](qint64 count) {
        lost = count;
        pasteboard->clearContents();
        pasteboard->setString(QStringLiteral("남겨 둔 것"), PasteboardType::string);
    });
    auto copy = wlCopy(QStringLiteral("남겨 둔 것").toUtf8());
    ASSERT_TRUE(waitFor([&] { return changes == 1; }, 5000));
    const qint64 copied = pasteboard->changeCount();
    copy->stop();
    ASSERT_TRUE(waitFor([&] { return lost.has_value(); }, 5000));
    EXPECT_EQ(*lost, copied);
    EXPECT_TRUE(waitFor([&] { return wlPaste() == QStringLiteral("남겨 둔 것").toUtf8(); }, 5000))
        << wlPaste().value_or("-").toStdString();
}

// Guards the paste of a file list into a text field: a list written back offers its paths as
// text, beside the file managers' lists.
TEST_F(WaylandPasteboardE2ETest, FileListWrittenBackOffersItsPathsAsText)
{
    const QList<QUrl> urls { QUrl::fromLocalFile(QStringLiteral("/tmp/사진 1.png")),
                             QUrl::fromLocalFile(QStringLiteral("/tmp/b")) };
    pasteboard->clearContents();
    pasteboard->writeFileURLs(urls);
    pasteboard->changeCount();
    ASSERT_TRUE(waitFor([&] { return wlPaste() == QStringLiteral("/tmp/사진 1.png\n/tmp/b").toUtf8(); }, 5000))
        << wlPaste().value_or("-").toStdString();
    EXPECT_EQ(wlPaste({ QStringLiteral("--type"), QStringLiteral("text/uri-list") }),
              QByteArray("file:///tmp/%EC%82%AC%EC%A7%84%201.png\r\nfile:///tmp/b\r\n"));
    EXPECT_EQ(pasteboard->fileURLs(), urls);
}

class WaylandHugeOfferE2ETest : public WaylandPasteboardE2ETest, public ::testing::WithParamInterface<int> { };

// Guards against an offer that makes the program deaf: another client's copy of thousands of
// types, and the copies and writes after it, work. The compositor sends an offer's types in one
// burst that outruns its buffer for a client (4 KiB in libwayland 1.21) whenever that client is
// off the processor for a moment, as on a busy machine: it then drops the client, the writer of
// the test as well as the reader, and the offer may go with its writer. What must hold is that
// the reader reads what comes after, on a connection made again if need be.
TEST_P(WaylandHugeOfferE2ETest, OfferOfThousandsOfTypesLeavesTheClipboardWorking)
{
    std::unique_ptr<WaylandPasteboard> other = WaylandPasteboard::connect();
    ASSERT_TRUE(other);
    auto offer = [&](const QString& text, int types) {
        other->clearContents();
        other->setString(text, PasteboardType::string);
        // Types that differ from their first letters: wlroots compares each offered type with
        // all before it, which takes the compositor itself long for a shared prefix.
        for (int i = 0; i < types; ++i)
            other->setData("x", QStringLiteral("%1/x-type").arg(i));
        other->changeCount();
    };
    offer(QStringLiteral("많은 형식"), GetParam());
    // Read as a rule; when it is not, the test says so and goes on.
    const bool read = waitFor([&] { return pasteboard->string(PasteboardType::string) == QStringLiteral("많은 형식"); },
                              10000);
    RecordProperty("bigOfferRead", read ? "yes" : "no (a client was dropped)");

    offer(QStringLiteral("after the big offer"), 0);
    ASSERT_TRUE(waitFor(
        [&] { return pasteboard->string(PasteboardType::string) == QStringLiteral("after the big offer"); }, 20000));
    pasteboard->clearContents();
    pasteboard->setString(QStringLiteral("written after"), PasteboardType::string);
    pasteboard->changeCount();
    EXPECT_TRUE(waitFor([&] { return wlPaste() == QByteArray("written after"); }, 10000))
        << wlPaste().value_or("-").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Types, WaylandHugeOfferE2ETest, ::testing::Values(10'000, 50'000),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "types" + std::to_string(info.param);
                         });

} // namespace
