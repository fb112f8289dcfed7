#pragma once
// The two texts a log text is wrapped in by the string helpers; absent at start.
#include <cstdint>
#include <optional>
#include <string>

namespace TivraModule {

class GlobalLogWrapper {
  public:
    static std::optional<std::string> Prefix();
    static void SetPrefix(std::optional<std::string> prefix);
    static std::optional<std::string> Postfix();
    static void SetPostfix(std::optional<std::string> postfix);
    // Both absent again; Success.
    static std::int32_t Reset();
};

}  // namespace TivraModule
