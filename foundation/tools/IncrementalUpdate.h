#pragma once
// Staged activation of a feature: a device installed today (or with no install record)
// gets it from its first check on; any other device gets it 0..days-1 whole days after its
// first check, the delay fixed per device by its bucket. The activation date is kept under
// the caller's id as "MM/dd/yyyy HH:mm:ss" local time.
#include <cstdint>
#include <string>

namespace KVCommon {

class IncrementalUpdate {
  public:
    static constexpr const char* DatePattern = "MM/dd/yyyy HH:mm:ss";

    // False after a caught failure: a days of 0 on an old install, or an unreadable value
    // under id (until it is replaced).
    static bool IsActive(const std::string& id, std::int32_t days);

  private:
    static std::int32_t GetSeedIdx(std::int32_t index);
};

}  // namespace KVCommon
