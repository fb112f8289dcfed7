#pragma once
// Composite format texts over integer arguments, as timers and spans are displayed:
// "{index[,alignment][:format]}" with "{{" and "}}" for braces. Formats: none, D/d with an
// optional digit count ("d2" writes -5 as -05), X/x, or a custom run of '0' and '#' ("00").
// Anything else is a FormatException.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace TivraModule::Utility {

std::string FormatComposite(std::string_view format, std::initializer_list<std::int64_t> args);

}  // namespace TivraModule::Utility
