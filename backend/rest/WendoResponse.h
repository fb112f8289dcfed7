#pragma once
// The base of every account service answer: "result" ("success" on success) and the
// server's "reason" otherwise. Records add their own fields and list these two first.
#include <optional>
#include <string>

#include "foundation/storage/JsonMapping.h"

namespace Backend {

struct WendoResponse {
    std::optional<std::string> result;
    std::optional<std::string> reason;
    TIVRA_JSON_FIELDS(WendoResponse, result, reason)
};

}  // namespace Backend
