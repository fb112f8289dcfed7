/*
 * Picks one of three texts for a remaining time: whole days first, then the end text, then a clock
 * reading.
 */
#include "platform/time/TimeSpanExtension.h"

#include <algorithm>
#include <cctype>

#include "foundation/time/CompositeFormat.h"

namespace TivraModule::TimeUtility {

namespace {

bool IsNullOrWhiteSpace(const std::optional<std::string>& text) {
    return !text ||
           std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

std::string TimeSpanExtension::ToRemainTimeText(const TimeSpan& remainTime,
                                                std::string_view localizedDayFormat,
                                                const std::optional<std::string>& localizedEndTimeText) {
    std::int32_t days = remainTime.Days();
    // Widening before the + 1 keeps the largest day count from overflowing; 1 day 2 hours shows 2.
    if (days > 0) return Utility::FormatComposite(localizedDayFormat, {static_cast<std::int64_t>(days) + 1});
    // Ticks are tested rather than seconds, so half a second left still reads 00:00:00 and not the
    // end text.
    if (!IsNullOrWhiteSpace(localizedEndTimeText) && remainTime.Ticks() <= 0) return *localizedEndTimeText;
    return Utility::FormatComposite("{0:00}:{1:00}:{2:00}",
                                    {remainTime.Hours(), remainTime.Minutes(), remainTime.Seconds()});
}

}  // namespace TivraModule::TimeUtility
