/*
 * Rewards grow by 50 coins a day: day 0 gives 50, day 6 gives 350.
 */
#include "screens/DailyRewardPopupHandler.h"

namespace Screens {

std::int32_t DailyRewardPopupHandler::GetRewardCoin(std::int32_t day) {
    if (day < 0 || day > 6) return 0;
    return 50 * (day + 1);
}

}  // namespace Screens
