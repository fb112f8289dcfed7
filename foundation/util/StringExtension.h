#pragma once
// Text extensions of the utility module: a djb2 hash over UTF-16 code units, log
// wrapping with the global prefix and postfix, and a lazily parsed list of indices
// ("1,3-5,8", open-ended ranges "7-" and "-4" take the bounds).
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/collections/Generator.h"
#include "foundation/diagnostics/ColoredDebug.h"

namespace TivraModule::Utility {

class StringExtension {
  public:
    // 5381, then times 33 plus each code unit, wrapping in 64 bits; 0 (after the guard's
    // line) for a null text.
    static std::uint64_t Hash(const char* text);
    static std::uint64_t Hash(std::string_view text);
    // The text unchanged: the colour has no effect.
    static std::string Color(std::string_view text, DebugColor color);
    // GlobalLogWrapper's prefix + text + postfix (absent parts empty); clear resets the
    // wrapper after building the result.
    static std::string WrapLog(std::string_view text, bool clear);
    // Walked lazily: every walk parses again and writes its console lines again.
    static LazySequence<std::int32_t> QueryToIndices(std::string query, std::int32_t minimum,
                                                     std::int32_t maximum);
};

}  // namespace TivraModule::Utility
