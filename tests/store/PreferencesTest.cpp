/*
 * Checks typed settings against the raw key-value store beneath them, in both directions. The
 * first test runs a table: a row puts at most one raw value into the store, builds a Preferences
 * over it and compares one getter's result, turned into text, with the expected string. The second
 * test calls setters and then reads the raw store by key and type. It relies on Preferences
 * working on the store it was given, so that writes show there at once.
 */
#include "platform/ValueDefaults.h"
#include "store/Preferences.h"

#include <gtest/gtest.h>

namespace {

using Period = Preferences::Period;
using Value = platform::ValueDefaults::Value;

// What each key reads as while it holds a stored value of any kind: a value of another type, or
// an integer that is no period, must read as the default and never as a zero, an empty list or
// a wrong period.
struct ReadCase {
    const char* name;
    QString key;
    // Without a value the key is left unset, which is a different case from a stored 0 or a stored
    // empty list.
    std::optional<Value> stored;
    // Returns text so that getters of different types fit one table.
    std::function<QString(const Preferences&)> read;
    QString expected;
};

// The enum's value is the stored number of days, with 0 for forever, so quarter gives "90".
QString periodText(Period period) { return QString::number(qint64(period)); }

TEST(PreferencesTest, AbsentAndMistypedValuesReadAsTheirDefault)
{
    const auto text = [](const Preferences& p) { return periodText(p.textPeriod()); };
    const auto image = [](const Preferences& p) { return periodText(p.imagePeriod()); };
    // Tells a choice from a fallback: with 14 stored, textPeriod() gives 365 while this reads
    // "none".
    const auto stored = [](const Preferences& p) {
        return p.storedTextPeriod() ? periodText(*p.storedTextPeriod()) : QStringLiteral("none");
    };
    const auto excluded = [](const Preferences& p) { return p.excludedApps().join(QLatin1Char(',')); };
    const auto hotKey = [](const Preferences& p) { return p.hotKey(); };
    // The bool is promoted to an integer, so the text is "1" or "0".
    const auto finder = [](const Preferences& p) { return QString::number(p.finderImagePaste()); };
    const auto firstLaunch = [](const Preferences& p) { return QString::number(p.didFirstLaunch()); };
    const auto paused = [](const Preferences& p) {
        return p.pausedUntil() ? QString::number(*p.pausedUntil()) : QStringLiteral("none");
    };
    const auto changeCount = [](const Preferences& p) {
        return p.lastChangeCount() ? QString::number(*p.lastChangeCount()) : QStringLiteral("none");
    };
    // Joined in the same way as the getter's list, so the expectation follows the built-in list
    // when that changes.
    const QString builtIn = Preferences::builtInExcludedApps().join(QLatin1Char(','));

    // The explicit types decide what is stored: under finderImagePaste, qint64(0) is an integer
    // and reads as the default "1", while false is a boolean and reads as "0".
    const QList<ReadCase> cases {
        { "text period absent", "keepTextDays", std::nullopt, text, "365" },
        { "text period chosen", "keepTextDays", Value(qint64(90)), text, "90" },
        { "text period forever", "keepTextDays", Value(qint64(0)), text, "0" },
        { "text period of no period", "keepTextDays", Value(qint64(14)), text, "365" },
        { "text period as a string", "keepTextDays", Value(QStringLiteral("30")), text, "365" },
        { "no period is no choice", "keepTextDays", Value(qint64(14)), stored, "none" },
        { "forever is a choice", "keepTextDays", Value(qint64(0)), stored, "0" },
        { "image period absent", "keepImageDays", std::nullopt, image, "30" },
        { "image period negative", "keepImageDays", Value(qint64(-1)), image, "30" },
        { "image period chosen", "keepImageDays", Value(qint64(7)), image, "7" },
        { "excluded apps absent", "excludedApps", std::nullopt, excluded, builtIn },
        { "excluded apps emptied", "excludedApps", Value(QStringList {}), excluded, "" },
        { "excluded apps as a string", "excludedApps", Value(QStringLiteral("keepassxc")), excluded, builtIn },
        { "hot key absent", "hotKey", std::nullopt, hotKey, "cmdShiftV" },
        { "hot key as an integer", "hotKey", Value(qint64(2)), hotKey, "cmdShiftV" },
        { "hot key chosen", "hotKey", Value(QStringLiteral("ctrlBacktick")), hotKey, "ctrlBacktick" },
        { "file-manager paste absent", "finderImagePaste", std::nullopt, finder, "1" },
        { "file-manager paste as an integer", "finderImagePaste", Value(qint64(0)), finder, "1" },
        { "file-manager paste off", "finderImagePaste", Value(false), finder, "0" },
        { "first launch absent", "didFirstLaunch", std::nullopt, firstLaunch, "0" },
        { "pause absent", "pausedUntil", std::nullopt, paused, "none" },
        { "pause as an integer", "pausedUntil", Value(qint64(4'000'000'000)), paused, "none" },
        { "change count absent", "lastChangeCount", std::nullopt, changeCount, "none" },
        { "change count as a date", "lastChangeCount", Value(platform::ValueDefaults::Date { 12 }), changeCount, "none" },
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each row, or a value left by an earlier row would make the "absent" rows
        // fail.
        platform::ValueDefaults defaults;
        if (c.stored)
            defaults.set(c.key, *c.stored);
        EXPECT_EQ(c.read(Preferences(defaults)), c.expected);
    }
}

// A write lands under the key the other readers of the defaults store use, with the type they
// read, and a pause is removed rather than stored empty.
TEST(PreferencesTest, WritesUseTheKeysAndTypesOfTheDefaultsStore)
{
    // Declared before the Preferences that uses it, so it is destroyed after it.
    platform::ValueDefaults defaults;
    Preferences preferences(defaults);
    preferences.setTextPeriod(Period::forever);
    preferences.setImagePeriod(Period::quarter);
    preferences.setPausedUntil(1'800'000'000.0);
    preferences.setLastChangeCount(41);
    preferences.setDidRebrandToSorvel();
    // Forever must be written as 0 and not by removing the key, since an absent key reads as the
    // 365-day default.
    EXPECT_EQ(defaults.integer("keepTextDays"), 0);
    EXPECT_EQ(defaults.integer("keepImageDays"), 90);
    EXPECT_EQ(defaults.date("pausedUntil"), 1'800'000'000.0);
    EXPECT_EQ(defaults.integer("lastChangeCount"), 41);
    EXPECT_EQ(defaults.boolean("didRebrandToSorvel"), true);

    // A pause whose end has passed still reads back: dropping it is the recording rules' call.
    preferences.setPausedUntil(10.0);
    EXPECT_EQ(preferences.pausedUntil(), 10.0);
    preferences.setPausedUntil(std::nullopt);
    // Asks for the key itself, because pausedUntil() is also empty when a value of another type is
    // stored.
    EXPECT_FALSE(defaults.contains("pausedUntil"));
}

} // namespace
