#pragma once
// The back-end environment configuration as the asset holds it: the targeted environment's
// text and, per environment text, an object of service sections by key. Sections are read
// into their services' records afresh on every lookup; nothing is cached.
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "backend/config/Environment.h"
#include "backend/config/JsonConverter.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/util/JsonValidator.h"

namespace Backend {

struct Config {
    std::optional<std::string> TargetEnv;
    // An object: environment text -> block (any JSON value; only objects are blocks).
    nlohmann::ordered_json configs = nlohmann::ordered_json::object();

    // The environment's block as an object of sections; none (with its log line) when it
    // is missing or not an object.
    std::optional<nlohmann::ordered_json> GetEnvironmentConfig(Environment environment) const;

    template <typename T>
    std::optional<T> GetConfig(Environment environment, const std::string& key) const {
        const std::string env = EnvironmentsString::From(environment);
        std::optional<nlohmann::ordered_json> block = GetEnvironmentConfig(environment);
        try {
            if (!block) {
                TivraModule::Assertion::Check(false, "------- envConfig is null " + env);
                return std::nullopt;
            }
            auto found = block->find(key);
            if (found == block->end()) {
                TivraModule::TivraLogger::Log("------- not contains config key : " + key);
                return std::nullopt;
            }
            std::string text = found->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
            if (!TivraPlatform::JsonValidator::Validate(text)) return std::nullopt;
            return JsonConverter::Deserialize<T>(text);
        } catch (const std::exception& failure) {
            TivraModule::Assertion::Check(
                false, "fail load config // env : " + env + ", key : " + key + "\n" + FullText(failure));
            return std::nullopt;
        }
    }

    // The section keys of the block, in the asset's order; none when it is missing.
    std::optional<std::vector<std::string>> GetConfigKeys(Environment environment) const;

    static std::string FullText(const std::exception& failure);
};

void from_json(const nlohmann::ordered_json& json, Config& config);
void to_json(nlohmann::ordered_json& json, const Config& config);

}  // namespace Backend
