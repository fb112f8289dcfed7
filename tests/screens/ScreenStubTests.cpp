// The attendance coins the daily reminders read. (The pooled effects the puzzle calls are
// tested with the other effects, in effects/.)
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "screens/attendance/DailyRewardPopupHandler.h"

namespace {

// The attendance coins the reminders read: 50 per day of the window, nothing outside it.
TEST(DailyRewardCoinTest, EachDayOfTheWindowPaysFiftyMoreAndOthersNothing) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 50}, {1, 100}, {5, 300},       {6, 350},
                                                           {7, 0},  {-1, 0},  {INT32_MAX, 0}, {INT32_MIN, 0}};
    for (const auto& [day, coins] : cases)
        EXPECT_EQ(Screens::DailyRewardPopupHandler::GetRewardCoin(day), coins) << day;
}

}  // namespace
