/*
 * Takes one in-memory clipboard through a text copy, a two-type write and a URL list, reading each
 * back before the next clear.
 */
#include "platform/memory/MemoryPasteboard.h"

#include <gtest/gtest.h>

using namespace platform;

// The memory clipboard must keep the real one's contract, or capture tests prove nothing.
TEST(MemoryPasteboardTest, CountMovesOnWritesNotOnReads)
{
    MemoryPasteboard pb;
    qint64 start = pb.changeCount();
    pb.copyText("hello");
    EXPECT_EQ(pb.changeCount(), start + 1);
    EXPECT_EQ(pb.string(PasteboardType::string), QString("hello"));
    EXPECT_EQ(pb.types(), QStringList { PasteboardType::string });
    EXPECT_EQ(pb.changeCount(), start + 1);

    // The clear and both sets add one in total, so a copy offered in two types counts as one
    // change.
    pb.clearContents();
    pb.setData("{\\rtf1}", PasteboardType::rtf);
    pb.setString("x", PasteboardType::string);
    EXPECT_EQ(pb.changeCount(), start + 2);
    EXPECT_EQ(pb.types(), (QStringList { PasteboardType::rtf, PasteboardType::string }));

    pb.clearContents();
    // The https URL is passed in too, but fileURLs() gives back only the local file.
    pb.writeFileURLs({ QUrl::fromLocalFile("/tmp/a"), QUrl("https://example.org/") });
    EXPECT_EQ(pb.fileURLs(), QList<QUrl> { QUrl::fromLocalFile("/tmp/a") });
    EXPECT_TRUE(pb.canReadFileURLs());
}
