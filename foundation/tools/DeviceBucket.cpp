#include "foundation/tools/DeviceBucket.h"

#include "foundation/diagnostics/Checks.h"

namespace KVCommon {

std::int32_t DeviceBucket(std::string_view vendorId, std::int32_t divisor) {
    std::uint32_t sum = 0;
    // UTF-8 in: each non-ASCII character (one lead byte and its continuation bytes) is one '?'.
    for (unsigned char byte : vendorId) {
        if (byte < 0x80) {
            sum += byte;
        } else if ((byte & 0xC0) != 0x80) {
            sum += '?';
        }
    }
    return static_cast<std::int32_t>(
        TivraModule::Checks::Remainder<std::int64_t>(static_cast<std::int64_t>(sum), divisor));
}

}  // namespace KVCommon
