/*
 * Converts the ad enumerations to and from text by linear search through one table per
 * enumeration, so both directions share the same spelling.
 */
#include "ads/AdTypes.h"

#include <array>
#include <charconv>
#include <utility>

namespace Ads {
namespace {

constexpr std::array<std::pair<AdType, const char*>, 4> kTypes{{
    {AdType::NONE, "NONE"},
    {AdType::INTERSTITIAL, "INTERSTITIAL"},
    {AdType::BANNER, "BANNER"},
    {AdType::VIDEO, "VIDEO"},
}};

// The numeric check in AdSizeFromText uses this table's length as its upper bound, so the values
// must run from 0 without gaps.
constexpr std::array<std::pair<AdSize, const char*>, 7> kSizes{{
    {AdSize::None, "None"},
    {AdSize::Banner, "Banner"},
    {AdSize::MediumRectangle, "MediumRectangle"},
    {AdSize::IABBanner, "IABBanner"},
    {AdSize::Leaderboard, "Leaderboard"},
    {AdSize::SmartBanner, "SmartBanner"},
    {AdSize::AdaptiveBanner, "AdaptiveBanner"},
}};

}  // namespace

const char* ToString(AdType type) {
    for (const auto& [value, name] : kTypes)
        if (value == type) return name;
    // Reached only by a value cast from outside the enumeration.
    return "UNKNOWN";
}

std::optional<AdType> AdTypeFromName(std::string_view name) {
    for (const auto& [value, text] : kTypes)
        if (name == text) return value;
    return std::nullopt;
}

const char* ToString(AdSize size) {
    for (const auto& [value, name] : kSizes)
        if (value == size) return name;
    return "UNKNOWN";
}

std::optional<AdSize> AdSizeFromText(std::string_view text) {
    for (const auto& [value, name] : kSizes)
        if (text == name) return value;
    std::int32_t number = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, number);
    // The whole text must be a number: "3" gives IABBanner, while "3x" stops early, "7" is out of
    // range and an overflowing number sets ec.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    // Only the values the enumeration has: an unknown size would reach the network.
    if (number < 0 || number >= static_cast<std::int32_t>(kSizes.size())) return std::nullopt;
    return static_cast<AdSize>(number);
}

}  // namespace Ads
