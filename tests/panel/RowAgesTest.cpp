#include "panel/RowAges.h"

#include <gtest/gtest.h>

namespace {

struct AgeRow {
    const char* name;
    double date;
    double worded;
    double now;
    bool mayChange;
};

} // namespace

class RowAgesTest : public ::testing::TestWithParam<AgeRow> { };

// An age re-worded too seldom stays wrong on the screen ("59초 전" for a minute); one re-worded
// at every tick rebuilds every row's text every second for nothing.
TEST_P(RowAgesTest, WordsAreRenewedExactlyWhenTheyMayReadOtherwise)
{
    const AgeRow& c = GetParam();
    EXPECT_EQ(RowAges::wordsMayChange(c.now, c.worded, c.date), c.mayChange);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Ages, RowAgesTest, ::testing::Values(
    AgeRow { "SecondsOldEveryTick", 1000, 1010, 1011, true },
    AgeRow { "LastSecondUnderAMinute", 1000, 1058, 1059, true },
    AgeRow { "EnteringTheFirstMinute", 1000, 1059, 1060, true },
    AgeRow { "WithinTheFirstMinute", 1000, 1060, 1119, false },
    AgeRow { "EnteringTheSecondMinute", 1000, 1119, 1120, true },
    AgeRow { "WithinAnHourOld", 0, 3600 + 5, 3600 + 59, false },
    AgeRow { "MinutesPassedSinceWording", 0, 600, 725, true },
    AgeRow { "WordedJustNow", 0, 725, 725, false }
), [](const ::testing::TestParamInfo<AgeRow>& info) { return std::string(info.param.name); });
// clang-format on
