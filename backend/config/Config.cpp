/*
 * Finds one environment's block of service sections in the loaded configuration, lists its keys,
 * and maps the whole record to and from JSON. GetEnvironmentConfig is the base of the other
 * look-ups: GetConfigKeys and the GetConfig template both start from the copy it returns.
 * Exceptions inside the look-ups are caught and become an empty result, whereas from_json lets its
 * exceptions out to the JSON reader that called it.
 */
#include "backend/config/Config.h"

#include "foundation/diagnostics/TivraException.h"

namespace Backend {

std::string Config::FullText(const std::exception& failure) {
    return TivraModule::FailureText(failure);
}

std::optional<nlohmann::ordered_json> Config::GetEnvironmentConfig(Environment environment) const {
    const std::string env = EnvironmentsString::From(environment);
    try {
        auto found = configs.is_object() ? configs.find(env) : configs.end();
        if (found == configs.end()) {
            TivraModule::TivraLogger::LogWarning("------- not contains env key : " + env);
            return std::nullopt;
        }
        // The block goes through text again so that it meets the same JSON check as a single
        // section in GetConfig. The replace handler keeps dump from throwing on invalid UTF-8.
        std::string text = found->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        if (!TivraPlatform::JsonValidator::Validate(text)) return std::nullopt;
        nlohmann::ordered_json block = nlohmann::ordered_json::parse(text);
        // A block that is, say, a number or a list throws here and ends as none in the catch
        // below.
        TivraModule::JsonMapping::RequireObject(block);
        return block;
    } catch (const std::exception& failure) {
        TivraModule::TivraLogger::LogError(failure);
        return std::nullopt;
    }
}

std::optional<std::vector<std::string>> Config::GetConfigKeys(Environment environment) const {
    const std::string env = EnvironmentsString::From(environment);
    try {
        std::optional<nlohmann::ordered_json> block = GetEnvironmentConfig(environment);
        if (!block) {
            TivraModule::TivraLogger::LogWarning("------- envConfig is null " + env);
            return std::nullopt;
        }
        std::vector<std::string> keys;
        for (const auto& item : block->items()) keys.push_back(item.key());
        return keys;
    } catch (const std::exception& failure) {
        TivraModule::TivraLogger::LogWarning("fail load config // env : " + env +
                                             " \n Error Explain : " + FullText(failure));
        return std::nullopt;
    }
}

void from_json(const nlohmann::ordered_json& json, Config& config) {
    TivraModule::JsonMapping::RequireObject(json);
    TivraModule::JsonMapping::ReadMember(json, "TargetEnv", config.TargetEnv);
    auto found = json.find("configs");
    // An absent or null "configs" still gives a usable record, in which each environment look-up
    // finds nothing.
    if (found == json.end() || found->is_null()) {
        config.configs = nlohmann::ordered_json::object();
    } else {
        TivraModule::JsonMapping::RequireObject(*found);
        config.configs = *found;
    }
}

void to_json(nlohmann::ordered_json& json, const Config& config) {
    json = nlohmann::ordered_json::object();
    json["TargetEnv"] = config.TargetEnv;
    json["configs"] = config.configs;
}

}  // namespace Backend
