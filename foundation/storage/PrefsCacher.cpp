/*
 * Keeps preference values in three process-wide maps, one per value type. A getter answers from
 * its map when the key is there and otherwise asks PlayerPrefs and records the answer; a setter
 * writes PlayerPrefs and then its map. The date wrapper has no map of its own: it formats and
 * parses text that travels through the string getter and setter. Because the maps are separate,
 * setting a key as an int leaves a float or string cached under the same key as it was.
 */
#include "foundation/storage/PrefsCacher.h"

#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/storage/TypedPrefs.h"

namespace TivraModule::Utility {

using engine::PlayerPrefs;

// A function-local static is built on the first call, so the map is ready even for a caller that
// runs during static initialization.
std::unordered_map<std::string, std::int32_t>& PrefsCacher::CachedInts() {
    static std::unordered_map<std::string, std::int32_t> map;
    return map;
}

std::unordered_map<std::string, float>& PrefsCacher::CachedFloats() {
    static std::unordered_map<std::string, float> map;
    return map;
}

std::unordered_map<std::string, std::optional<std::string>>& PrefsCacher::CachedStrings() {
    static std::unordered_map<std::string, std::optional<std::string>> map;
    return map;
}

std::int32_t PrefsCacher::GetInt(const std::string& key, std::int32_t defaultValue) {
    return TIVRA_GUARD_ZERO(Utility) {
        auto& map = CachedInts();
        if (auto found = map.find(key); found != map.end()) return found->second;
        // The first default is the one remembered: with no stored value, GetInt("k", 5) caches 5,
        // and a later GetInt("k", 9) finds that entry and returns 5.
        const std::int32_t value = PlayerPrefs::GetInt(key, defaultValue);
        map.emplace(key, value);
        return value;
    };
}

std::int32_t PrefsCacher::SetInt(const std::string& key, std::int32_t value) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        PlayerPrefs::SetInt(key, value);
        CachedInts().insert_or_assign(key, value);
        return TivraConstants::Success;
    };
}

float PrefsCacher::GetFloat(const std::string& key, float defaultValue) {
    return TIVRA_GUARD_ZERO(Utility) {
        auto& map = CachedFloats();
        if (auto found = map.find(key); found != map.end()) return found->second;
        const float value = PlayerPrefs::GetFloat(key, defaultValue);
        map.emplace(key, value);
        return value;
    };
}

std::int32_t PrefsCacher::SetFloat(const std::string& key, float value) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        PlayerPrefs::SetFloat(key, value);
        CachedFloats().insert_or_assign(key, value);
        return TivraConstants::Success;
    };
}

std::optional<std::string> PrefsCacher::GetString(const std::string& key,
                                                  const std::optional<std::string>& defaultValue) {
    return TIVRA_GUARD_ZERO(Utility) {
        auto& map = CachedStrings();
        if (auto found = map.find(key); found != map.end()) return found->second;
        std::optional<std::string> value = defaultValue;
        // HasKey is asked first because the store's getter is given a plain string default;
        // without the check, an absent key with no default would come back as that fallback text
        // instead of nullopt.
        if (PlayerPrefs::HasKey(key)) value = PlayerPrefs::GetString(key, defaultValue.value_or(""));
        map.emplace(key, value);
        return value;
    };
}

std::int32_t PrefsCacher::SetString(const std::string& key, const std::string& value) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        PlayerPrefs::SetString(key, value);
        CachedStrings().insert_or_assign(key, value);
        return TivraConstants::Success;
    };
}

std::int32_t PrefsCacher::Clear() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        CachedInts().clear();
        CachedFloats().clear();
        CachedStrings().clear();
        return TivraConstants::Success;
    };
}

DateTime CachedDateTimePrefs::Get() const {
    return TIVRA_GUARD_ZERO(Utility) {
        const std::string text = PrefsCacher::GetString(key_, std::string()).value_or("");
        // The date default is applied after the cache, on each call, so two wrappers on one key
        // can hold different defaults.
        return DateTime::TryParseExact(text, Core::DateTimePrefs::Pattern).value_or(defaultValue_);
    };
}

std::int32_t CachedDateTimePrefs::Set(const DateTime& date) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        return PrefsCacher::SetString(key_, date.ToString(Core::DateTimePrefs::Pattern));
    };
}

std::int32_t CachedDateTimePrefs::SetNow() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        return Set(DateTime::Now());
    };
}

}  // namespace TivraModule::Utility
