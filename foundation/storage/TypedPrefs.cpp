/*
 * Reads and writes PlayerPrefs directly under the key each wrapper was built with, with no cache
 * between. Setters return Success once the store call has returned. Dates travel as text: Set
 * formats with Pattern and Get parses with the same Pattern, so the two must stay in step.
 * CachedDateTimePrefs uses that Pattern as well, so a change to it reaches both classes.
 */
#include "foundation/storage/TypedPrefs.h"

#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace TivraModule::Core {

using engine::PlayerPrefs;

std::int32_t IntPrefs::Get(std::int32_t defaultValue) const {
    return TIVRA_GUARD_ZERO(Utility) {
        return static_cast<std::int32_t>(PlayerPrefs::GetInt(key_, defaultValue));
    };
}

std::int32_t IntPrefs::Set(std::int32_t value) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        PlayerPrefs::SetInt(key_, value);
        return TivraConstants::Success;
    };
}

float FloatPrefs::Get(float defaultValue) const {
    return TIVRA_GUARD_ZERO(Utility) {
        return PlayerPrefs::GetFloat(key_, defaultValue);
    };
}

std::int32_t FloatPrefs::Set(float value) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        PlayerPrefs::SetFloat(key_, value);
        return TivraConstants::Success;
    };
}

std::string StringPrefs::Get(const std::string& defaultValue) const {
    return TIVRA_GUARD_ZERO(Utility) {
        return PlayerPrefs::GetString(key_, defaultValue);
    };
}

std::int32_t StringPrefs::Set(const std::string& value) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        PlayerPrefs::SetString(key_, value);
        return TivraConstants::Success;
    };
}

DateTime DateTimePrefs::Get() const {
    return TIVRA_GUARD_ZERO(Utility) {
        const std::string text = PlayerPrefs::GetString(key_, "");
        // TryParseExact gives no value for text that does not fit Pattern, so missing and
        // malformed dates both end at defaultValue_.
        return DateTime::TryParseExact(text, Pattern).value_or(defaultValue_);
    };
}

std::int32_t DateTimePrefs::Set(const DateTime& date) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        PlayerPrefs::SetString(key_, date.ToString(Pattern));
        return TivraConstants::Success;
    };
}

std::int32_t DateTimePrefs::SetNow() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // Set runs under its own guard and its result is passed on as it is; the guard here also
        // covers reading the clock.
        return Set(DateTime::Now());
    };
}

}  // namespace TivraModule::Core
