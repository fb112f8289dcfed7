#pragma once
// The device's current culture, as far as numbers written for people need it: the decimal
// separator of the locale named by LC_ALL, else LC_NUMERIC, else LANG ("de_DE.UTF-8" gives
// a comma; unset, "C" and "POSIX" a point). Tests set their own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Culture {
  public:
    static char DecimalSeparator();
    // The separator a locale name implies (language and region, as in "de_DE.UTF-8").
    static char DecimalSeparatorOf(std::string_view localeName);
    // The thousands separator that goes with it: a comma beside a decimal point, a point
    // beside a decimal comma, a no-break space (UTF-8) in the languages that group with one.
    static std::string GroupSeparator();
    static std::string GroupSeparatorOf(std::string_view localeName);
    // The whole number with its thousands grouped by GroupSeparator ("1,234", "-1.234", "0").
    static std::string GroupDigits(std::int64_t value);
    // The shortest text that reads back as the same double, with the culture's separator.
    static std::string FormatDecimal(double value);
    // Null returns to the environment's answer.
    static void SetDecimalSeparatorForTests(std::optional<char> separator);
};

}  // namespace engine
