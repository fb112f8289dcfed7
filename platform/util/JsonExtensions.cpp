#include "platform/util/JsonExtensions.h"

namespace TivraPlatform {

std::optional<std::vector<nlohmann::ordered_json>> JsonExtensions::ParseList(std::string_view json) {
    if (!JsonValidator::Validate(json)) return std::nullopt;
    nlohmann::ordered_json tree =
        TivraModule::SimpleJsonBase::SimpleJsonConverter::Serializer()->Deserialize(json);
    // A validated object is not a list: reading it as one fails like any wrong type.
    return tree.get<std::vector<nlohmann::ordered_json>>();
}

std::optional<std::vector<nlohmann::ordered_json>> JsonExtensions::arrayListFromJson(std::string_view json) {
    return TivraModule::GuardRun(TivraModule::GuardStyle::ProfiledPlatform, "arrayListFromJson",
                                 [&] { return ParseList(json); });
}

}  // namespace TivraPlatform
