#pragma once
// One registered local notification, as the registry saves it.
#include <cstdint>
#include <string>

#include "foundation/storage/JsonMapping.h"

namespace TivraPlatform {

struct AlarmEntry {
    std::string key;
    std::int32_t index = 0;
    std::string title;
    std::string msg;
    TIVRA_JSON_FIELDS(AlarmEntry, key, index, title, msg)
};

}  // namespace TivraPlatform
