#pragma once
// The enumerations every part of the ad system shares, with their names as logs and the
// ad configuration spell them (exact case).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Ads {

// Kind of an ad unit (AdManager::AdType).
enum class AdType : std::int32_t { NONE = 0, INTERSTITIAL = 1, BANNER = 2, VIDEO = 3 };
const char* ToString(AdType type);
// The kind whose name equals the text exactly; nothing for any other text.
std::optional<AdType> AdTypeFromName(std::string_view name);

// Size of the banner unit.
enum class AdSize : std::int32_t {
    None = 0,
    Banner = 1,
    MediumRectangle = 2,
    IABBanner = 3,
    Leaderboard = 4,
    SmartBanner = 5,
    AdaptiveBanner = 6,
};
const char* ToString(AdSize size);
// A name in exact case, or the value's number as text; nothing for anything else.
std::optional<AdSize> AdSizeFromText(std::string_view text);

// Load state the unit implementations keep.
enum class AdUnitStatus : std::int32_t { None = 0, Init = 1, Loading = 2, Loaded = 3, Show = 4 };

}  // namespace Ads
