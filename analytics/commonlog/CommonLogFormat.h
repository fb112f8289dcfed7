#pragma once
// Number texts of the common logs: two decimals with the device's decimal separator
// (engine::Culture), or with "." whatever the device (the invariant forms).
#include <string>

namespace Analytics::CommonLogFormat {

// "1,50" under a comma culture; empty for an infinite or undefined value.
std::string CultureFixed2(double value);
// "1.50" always; empty for an infinite or undefined value.
std::string InvariantFixed2(double value);

}  // namespace Analytics::CommonLogFormat
