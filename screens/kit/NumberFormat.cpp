#include "screens/kit/NumberFormat.h"

#include <cmath>
#include <limits>

#include "engine/core/Culture.h"

namespace Screens::Kit {

namespace {

std::string Group(std::int64_t value) {
    // The magnitude in unsigned arithmetic, so the smallest value has one too.
    const bool negative = value < 0;
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    const std::string separator = engine::Culture::GroupSeparator();
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::int64_t RoundToInt64(double value) {
    if (!std::isfinite(value)) return 0;
    double r = std::round(value);
    if (r >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

}  // namespace

std::string NumberFormat::N0(std::int64_t value) {
    return Group(value);
}

std::string NumberFormat::N0(double value) {
    return Group(RoundToInt64(value));
}

std::string NumberFormat::Grouped(std::int64_t value) {
    return value == 0 ? std::string() : Group(value);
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
