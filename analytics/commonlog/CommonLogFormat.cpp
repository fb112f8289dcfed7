/*
 * Formats in the invariant form first and then swaps the decimal point for the device's separator.
 */
#include "analytics/commonlog/CommonLogFormat.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/Culture.h"

namespace Analytics::CommonLogFormat {

std::string InvariantFixed2(double value) {
    if (!std::isfinite(value)) return "";
    std::string text = fmt::format("{:.2f}", value);  // fmt ignores the global locale
    // A small negative such as -0.001 rounds to "-0.00", and this drops the sign.
    if (text == "-0.00") text = "0.00";
    return text;
}

std::string CultureFixed2(double value) {
    std::string text = InvariantFixed2(value);
    const char separator = engine::Culture::DecimalSeparator();
    for (char& c : text)
        if (c == '.') c = separator;
    return text;
}

}  // namespace Analytics::CommonLogFormat
