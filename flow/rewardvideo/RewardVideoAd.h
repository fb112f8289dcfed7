#pragma once
// How often a day the player may earn coins by watching a rewarded video, per kind of
// reward, and whether the one-time notice about the free-coin video was shown. It shows no
// video and pays nothing: the play page does both and asks here first.
#include <cstdint>
#include <string>

namespace Flow {

class RewardVideoAd {
  public:
    enum class TYPE : std::int32_t { PLAY = 0, CLEAR = 1 };

    static constexpr std::int32_t PLAY_REWARD_AMOUNT = 40;
    static constexpr std::int32_t DAILY_REWARD_COUNT = 5;
    static constexpr std::int32_t DAY = 1;
    // Always local midnight: the time part is literal text.
    static constexpr const char* DatePattern = "yyyy/MM/dd 00:00:00";
    static constexpr const char* AlertPopupKey = "REWARD_VIDEOAD_POPUP";

    // Starts a new day for the kind when none is stored or a whole day has passed.
    static std::int32_t SetRewardDate(TYPE type);
    // True while today's count of the kind is below DAILY_REWARD_COUNT.
    static bool IsAvailableReward(TYPE type);
    // One more paid video of the kind; tests neither the limit nor the date.
    static std::int32_t IncreaseRewardCount(TYPE type);
    static bool IsShowRewardAdAlertPopup();
    static std::int32_t SetShowRewardAdAlertPopup();

    // "PLAY_REWARD_COUNT", "CLEAR_REWARD_DATE", ...
    static std::string CountKey(TYPE type);
    static std::string DateKey(TYPE type);
};

}  // namespace Flow
