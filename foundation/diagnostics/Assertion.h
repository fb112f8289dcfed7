#pragma once
// The argument check that logs instead of throwing. Messages name the class, the operation
// and the argument, as in "TallyxLight.SendLog eventParameters is null".
#include <cstdint>
#include <string_view>

namespace TivraModule {

class Assertion {
  public:
    // Success when the condition holds; otherwise the message through TivraLogger.LogError
    // and Fail. Never throws.
    static std::int32_t Check(bool condition, std::string_view message);
};

}  // namespace TivraModule
