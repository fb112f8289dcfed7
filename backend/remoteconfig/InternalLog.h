#pragma once
// The remote configuration's log front: a fixed prefix per kind. Errors go out at warning
// level (this module's rule); an assertion logs an error only when its condition is false.
#include <cstdint>
#include <string_view>

namespace Backend {

class InternalLog {
  public:
    static std::int32_t Verbose(std::string_view message);                 // "TivraRemoteConfig.Log::"
    static std::int32_t Error(std::string_view message);                   // "TivraRemoteConfig.Error::"
    static std::int32_t Assert(bool condition, std::string_view message);  // "TivraRemoteConfig.Assert::"
};

}  // namespace Backend
