#pragma once
// The attendance reward's coin table, which the reminders read; the attendance popup itself
// comes with its own screen.
#include <cstdint>

namespace Screens {

class DailyRewardPopupHandler {
  public:
    // 50 x (day + 1) for days 0 to 6, otherwise 0.
    static std::int32_t GetRewardCoin(std::int32_t day);
};

}  // namespace Screens
