#pragma once
// The per-device bucket shared by KVTool.GetUniqueIndex and IncrementalUpdate: the byte
// sum of the vendor id in ASCII (other characters count as '?') modulo the divisor. A zero
// divisor throws DivideByZeroException for the caller's guard.
#include <cstdint>
#include <string_view>

namespace KVCommon {

std::int32_t DeviceBucket(std::string_view vendorId, std::int32_t divisor);

}  // namespace KVCommon
