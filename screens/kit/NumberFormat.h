#pragma once
// Numbers written for the player, in the device culture: one set of functions for every
// screen. Every coin, score, cost and best score is written with N0: thousands grouped with
// the culture's separator ("1,234"; "1.234" under de_DE), zero as "0". "{0:#,###}" is the
// same (its empty text for 0 would read as a missing value); "F0" and "{0}" are plain.
#include <cstdint>
#include <string>
#include <string_view>

namespace Screens::Kit {

struct NumberFormat {
    static std::string N0(std::int64_t value);
    static std::string N0(double value);             // rounded half away from zero
    static std::string Grouped(std::int64_t value);  // "{0:#,###}"
    static std::string F0(double value);             // rounded half away from zero
    static std::string Plain(std::int64_t value);    // "{0}"
    // By pattern: "N0", "{0:#,###}", "F0", "{0}"; other patterns give the plain digits.
    static std::string Format(std::string_view pattern, std::int64_t value);
};

}  // namespace Screens::Kit
