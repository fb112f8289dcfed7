#pragma once
// The framework modules' read-mostly key-value settings, from the packaged text asset
// "tivramodule.configuration" (one flat JSON object). Get answers the configured value or
// the caller's default, which it then keeps in memory; nothing is written back to storage.
// Only bool, int32, float and text are allowed as requested types (checked at run time, so
// a wrong type is logged, not refused by the compiler).
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "engine/core/TextAsset.h"
#include "engine/core/TypeName.h"
#include "engine/tasks/Task.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/tasks/AwaitableGuard.h"

namespace TivraModule::ConfigurationSystem {

// A table value: what the JSON reader makes of a member (null, bool, int64, double, text,
// a structured token), or what Set stored (bool, int32, float, text).
using ConfigValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, std::int32_t, float,
                                 nlohmann::ordered_json>;

// Thrown when a stored value cannot be turned into the requested type at all.
class InvalidCastException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Configuration {
  public:
    static constexpr const char* FileName = "tivramodule.configuration";

    template <typename T>
    static T Get(const std::string& key, T defaultValue);
    // A text literal default reads as text.
    static std::string Get(const std::string& key, const char* defaultValue) {
        return Get<std::string>(key, defaultValue != nullptr ? std::string(defaultValue) : std::string());
    }
    template <typename T>
    static engine::Task<T> GetAsync(std::string key, T defaultValue);
    template <typename T>
    static void Set(const std::string& key, T value);

    static std::int32_t LoadOrCreate();
    static engine::Task<std::int32_t> LoadOrCreateAsync();
    static std::string LoadJson();
    static engine::Task<std::string> LoadJsonAsync();
    static std::int32_t SetDictionaryFromJson(const std::string& json);
    static std::string GetTextOrDefault(const engine::TextAsset* textAsset);
    template <typename T>
    static bool IsTypeValid();
    template <typename T>
    static T GetValueFromDictionary(const std::string& key, T defaultValue);

    static bool IsLoaded();
    static void ResetForTests();

    // Conversions of a stored value; InvalidCastException when impossible, another failure
    // (format, overflow) when the value does not read as the type.
    static bool ToBool(const ConfigValue& value);
    static std::int32_t ToInt(const ConfigValue& value);
    static float ToFloat(const ConfigValue& value);
    static std::string ToText(const ConfigValue& value);
    static std::string ValueText(const ConfigValue& value);
    // "{type}로 캐스팅에 실패했습니다 >> key : {key}, value : {value}", logged at information level.
    static std::string CastFailureText(const std::string& typeName, const std::string& key,
                                       const ConfigValue& value);

  private:
    template <typename T>
    static std::string RequestedTypeName() {
        if constexpr (std::is_same_v<T, std::string>)
            return "string";
        else
            return engine::TypeName<T>();
    }
    static void LogInvalidType(const std::string& typeName);
    static void LogCastFailure(const std::string& typeName, const std::string& key, const ConfigValue& value);
    static void LogLoadTime(float seconds);
    static float RealTime();
    // Throws when the table is absent.
    static std::map<std::string, ConfigValue>& Table();
    static std::optional<std::map<std::string, ConfigValue>>& Dictionary();
    template <typename T>
    static engine::Task<T> GetAsyncBody(std::string key, T defaultValue);
};

template <typename T>
bool Configuration::IsTypeValid() {
    return GuardRun(GuardStyle::Utility, "IsTypeValid", [] {
        constexpr bool valid = std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> ||
                               std::is_same_v<T, float> || std::is_same_v<T, std::string>;
        if (!valid) LogInvalidType(RequestedTypeName<T>());
        return valid;
    });
}

template <typename T>
T Configuration::Get(const std::string& key, T defaultValue) {
    return GuardRun(GuardStyle::Utility, "Get", [&]() -> T {
        if (!IsTypeValid<T>()) return defaultValue;
        if (!Dictionary()) LoadOrCreate();
        return GetValueFromDictionary<T>(key, defaultValue);
    });
}

template <typename T>
engine::Task<T> Configuration::GetAsync(std::string key, T defaultValue) {
    return GuardAsync(GuardStyle::Utility, "GetAsync",
                      [key, defaultValue] { return GetAsyncBody<T>(key, defaultValue); });
}

template <typename T>
engine::Task<T> Configuration::GetAsyncBody(std::string key, T defaultValue) {
    if (!IsTypeValid<T>()) co_return defaultValue;
    float start = RealTime();
    if (!Dictionary()) {
        engine::Task<std::int32_t> load = LoadOrCreateAsync();
        co_await load;
    }
    LogLoadTime(RealTime() - start);
    co_return GetValueFromDictionary<T>(key, defaultValue);
}

template <typename T>
void Configuration::Set(const std::string& key, T value) {
    GuardRun(GuardStyle::Utility, "Set", [&] {
        if (!IsTypeValid<T>()) return;
        if (!Dictionary()) LoadOrCreate();
        if (!Dictionary()) return;
        if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> ||
                      std::is_same_v<T, float> || std::is_same_v<T, std::string>)
            (*Dictionary())[key] = ConfigValue(std::in_place_type<T>, std::move(value));
    });
}

template <typename T>
T Configuration::GetValueFromDictionary(const std::string& key, T defaultValue) {
    return GuardRun(GuardStyle::Utility, "GetValueFromDictionary", [&]() -> T {
        auto& table = Table();
        auto found = table.find(key);
        if (found == table.end()) {
            Set<T>(key, defaultValue);
            return defaultValue;
        }
        const ConfigValue& value = found->second;
        if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> ||
                      std::is_same_v<T, float> || std::is_same_v<T, std::string>) {
            if (const T* same = std::get_if<T>(&value)) return *same;
            try {
                if constexpr (std::is_same_v<T, bool>)
                    return ToBool(value);
                else if constexpr (std::is_same_v<T, std::int32_t>)
                    return ToInt(value);
                else if constexpr (std::is_same_v<T, float>)
                    return ToFloat(value);
                else
                    return ToText(value);
            } catch (const InvalidCastException&) {
                LogCastFailure(RequestedTypeName<T>(), key, value);
                return defaultValue;
            }
        } else {
            return defaultValue;
        }
    });
}

}  // namespace TivraModule::ConfigurationSystem
