#include "platform/ValueDefaults.h"

#include <gtest/gtest.h>

using platform::ValueDefaults;

// Guards against a typed read answering for a value of another type: a string "30" must not
// read as the integer 30, or a preference written by hand would silently change a period.
TEST(ValueDefaultsTest, ReadsAnswerOnlyForTheirOwnType)
{
    ValueDefaults d;
    d.setString("keepTextDays", "30");
    d.setInteger("count", 7);
    d.setDate("pausedUntil", 1.5);
    d.setBoolean("flag", false);
    d.setStringList("apps", { "a", "b" });

    EXPECT_EQ(d.integer("keepTextDays"), std::nullopt);
    EXPECT_EQ(d.string("keepTextDays"), QString("30"));
    EXPECT_EQ(d.integer("count"), 7);
    EXPECT_EQ(d.date("count"), std::nullopt);
    EXPECT_EQ(d.date("pausedUntil"), 1.5);
    EXPECT_EQ(d.integer("pausedUntil"), std::nullopt);
    EXPECT_EQ(d.boolean("flag"), false);
    EXPECT_EQ(d.stringList("apps"), QStringList({ "a", "b" }));
    EXPECT_EQ(d.string("apps"), std::nullopt);
    EXPECT_EQ(d.integer("missing"), std::nullopt);

    d.remove("count");
    EXPECT_FALSE(d.contains("count"));
}

TEST(ValueDefaultsTest, SerializationKeepsTypesAndAwkwardText)
{
    ValueDefaults d;
    d.setInteger("n", -12);
    d.setDate("when", 64092211200.0);
    d.setDate("fraction", 1767000000.123);
    d.setBoolean("on", true);
    d.setString("odd=key\n", "line\nbreak \"quoted\" = 한글");
    d.setStringList("list", { "", "x,y", "한" });
    d.setStringList("empty", {});
    d.setString("ends in \\", "v"); // the key's closing quote follows an escaped backslash

    ValueDefaults e;
    e.parse(d.serialize());
    EXPECT_EQ(e.integer("n"), -12);
    EXPECT_EQ(e.date("when"), 64092211200.0);
    EXPECT_EQ(e.date("fraction"), 1767000000.123);
    EXPECT_EQ(e.boolean("on"), true);
    EXPECT_EQ(e.string("odd=key\n"), QString("line\nbreak \"quoted\" = 한글"));
    EXPECT_EQ(e.stringList("list"), QStringList({ "", "x,y", "한" }));
    EXPECT_EQ(e.stringList("empty"), QStringList());
    EXPECT_EQ(e.string("ends in \\"), QString("v"));

    ValueDefaults byHand;
    byHand.parse("\"a\\\\\"=string:\"v\"\n\"b\\\"c\"=int:1\n");
    EXPECT_EQ(byHand.string("a\\"), QString("v"));
    EXPECT_EQ(byHand.integer("b\"c"), 1);
}

// A damaged preferences file loses nothing: its bad lines hold no value, and are written back as
// they were (after the values), comments too.
TEST(ValueDefaultsTest, ParseSkipsMalformedLinesAndKeepsThem)
{
    ValueDefaults d;
    const QByteArray unread =
        "garbage\n\"bad\"=int:x\n\"list\"=list:[1,2]\n\"t\"=bool:yes\n# a comment\n\xff\xfe\n\"later\"=uuid:1-2";
    EXPECT_EQ(d.parse("\"good\"=int:3\n" + unread + "\n\n\"s\"=string:\"ok\"\n"), 6);
    EXPECT_EQ(d.serialize(), "\"good\"=int:3\n\"s\"=string:\"ok\"\n" + unread + "\n");
    EXPECT_EQ(d.integer("good"), 3);
    EXPECT_FALSE(d.contains("bad"));
    EXPECT_FALSE(d.contains("list"));
    EXPECT_FALSE(d.contains("t"));
    EXPECT_EQ(d.string("s"), QString("ok"));
    d.setInteger("good", 4);
    EXPECT_TRUE(d.serialize().endsWith(unread + "\n"));
}

// Storing what a key holds already is no change: nothing is written for it.
TEST(ValueDefaultsTest, StoringTheSameValueWritesNothing)
{
    struct Counting : ValueDefaults {
        int writes = 0;
        void written() override { ++writes; }
    } d;
    d.setInteger("n", 1);
    d.setInteger("n", 1);
    d.setStringList("apps", { "a" });
    d.setStringList("apps", { "a" });
    d.setString("n", "1"); // another type is another value
    d.remove("missing");
    EXPECT_EQ(d.writes, 3);
}
