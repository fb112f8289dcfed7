#pragma once
// The daily counting behind the rate prompt: "RATE_TIME" holds the day the counting started
// ("yyyy/MM/dd", local date; "NONE" when missing) and "RATE_COUNT" the prompts counted on it.
// A new counting day starts once a whole day has passed since that date; at most three
// prompts are counted per counting day. The other conditions of the rule (rated, once per
// app run, third game of the run, no popup open) are the controller's.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Puzzle::View {

struct CivilDate {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    bool operator==(const CivilDate&) const = default;
};

class RatePrompt {
  public:
    static constexpr const char* RATE_TIME = "RATE_TIME";
    static constexpr const char* RATE_COUNT = "RATE_COUNT";
    static constexpr const char* NONE = "NONE";
    static constexpr std::int32_t MAX_COUNT_PER_DAY = 3;

    // Exactly "yyyy/MM/dd" naming a real day; none for anything else.
    static std::optional<CivilDate> ParseDate(std::string_view text);
    static std::string FormatDate(const CivilDate& date);
    // Today by the engine clock's local time.
    static CivilDate Today();

    // The daily limit of the rule: true when this prompt may be shown, and then counted in
    // the preference store. A malformed "RATE_TIME" reads as "NONE".
    static bool CountPrompt();
};

}  // namespace Puzzle::View
