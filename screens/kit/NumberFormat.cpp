#include "screens/kit/NumberFormat.h"

#include <cmath>
#include <limits>

#include "engine/core/Culture.h"

namespace Screens::Kit {

namespace {

std::int64_t RoundToInt64(double value) {
    if (!std::isfinite(value)) return 0;
    double r = std::round(value);
    if (r >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

}  // namespace

std::string NumberFormat::N0(std::int64_t value) {
    return engine::Culture::GroupDigits(value);
}

std::string NumberFormat::N0(double value) {
    return engine::Culture::GroupDigits(RoundToInt64(value));
}

std::string NumberFormat::Grouped(std::int64_t value) {
    // The pattern's own rule writes 0 as an empty text, which reads as a missing value on
    // screen: zero is "0" like every other count.
    return engine::Culture::GroupDigits(value);
}

std::string NumberFormat::F0(double value) {
    return std::to_string(RoundToInt64(value));
}

std::string NumberFormat::Plain(std::int64_t value) {
    return std::to_string(value);
}

std::string NumberFormat::Format(std::string_view pattern, std::int64_t value) {
    if (pattern == "N0") return N0(value);
    if (pattern == "{0:#,###}") return Grouped(value);
    return Plain(value);
}

}  // namespace Screens::Kit
