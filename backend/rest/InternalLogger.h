#pragma once
// A log writer that puts its tag and "::" before every line.
#include <cstdint>
#include <string>
#include <string_view>

namespace Backend {

class InternalLogger {
  public:
    explicit InternalLogger(std::string tag) : LogPrefix(std::move(tag)) {}

    std::string MakeMessage(std::string_view message) const;
    // Nothing (Fail) while DisableLog is on.
    std::int32_t Log(std::string_view message) const;
    // With alert a failed check (an error line), else a warning; DisableLog does not
    // silence it.
    std::int32_t LogError(std::string_view message, bool alert) const;

    const std::string LogPrefix;
    bool DisableLog = false;
};

}  // namespace Backend
