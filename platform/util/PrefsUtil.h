#pragma once
// Typed access to the engine's preference store for dates ("yyyy-MM-dd HH:mm:ss"), booleans
// (1 or 0) and objects (compact JSON text). Keys are checked (advisory: a failed check is
// logged and the call goes on). Nothing here saves the store: values reach storage at its
// next save.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/storage/SimpleJsonConverter.h"
#include "foundation/time/DateTime.h"

namespace TivraPlatform {

class PrefsUtil {
  public:
    static std::int32_t SetDateTime(const std::string& key, const TivraModule::DateTime& dateTime);
    // An absent key or unreadable text logs the parse failure and gives the zero date-time.
    static TivraModule::DateTime GetDateTime(const std::string& key);
    // The default when the key is absent or its text does not parse.
    static TivraModule::DateTime GetDateTime(const std::string& key,
                                             const TivraModule::DateTime& defaultValue);

    static std::int32_t SetBool(const std::string& key, bool value);
    // Any non-zero integer is true; an absent key reads as 0.
    static bool GetBool(const std::string& key);
    static bool GetBool(const std::string& key, bool defaultValue);

    // A null object is stored as the JSON text null.
    template <typename T>
    static std::int32_t SetObject(const std::string& key, const T* obj) {
        return TivraModule::GuardRun(
            TivraModule::GuardStyle::ProfiledPlatform, "SetObject", TivraModule::TivraConstants::Fail, [&] {
                TivraModule::Assertion::Check(!key.empty(),
                                              "PrefsUtil.SetObject key instance is null or empty");
                TivraModule::Assertion::Check(obj != nullptr, "PrefsUtil.SetObject obj instance is null");
                engine::PlayerPrefs::SetString(
                    key, TivraModule::SimpleJsonBase::SimpleJsonConverter::Serialize(obj));
                return TivraModule::TivraConstants::Success;
            });
    }
    template <typename T>
    requires(!std::is_pointer_v<T>) static std::int32_t SetObject(const std::string& key, const T& obj) {
        return SetObject(key, &obj);
    }

    // Absent for empty text (also when the key is missing) and after a failed parse.
    template <typename T>
    static std::optional<T> GetObject(const std::string& key) {
        return TivraModule::GuardRun(TivraModule::GuardStyle::ProfiledPlatform, "GetObject", [&] {
            std::string text = engine::PlayerPrefs::GetString(key, "");
            if (text.empty()) return std::optional<T>();
            return std::optional<T>(TivraModule::SimpleJsonBase::SimpleJsonConverter::Deserialize<T>(text));
        });
    }
    // The default only when the key is missing; an existing key reads as GetObject does.
    template <typename T>
    static std::optional<T> GetObject(const std::string& key, const T& defaultValue) {
        return TivraModule::GuardRun(TivraModule::GuardStyle::ProfiledPlatform, "GetObject", [&] {
            if (!engine::PlayerPrefs::HasKey(key)) return std::optional<T>(defaultValue);
            return GetObject<T>(key);
        });
    }
};

}  // namespace TivraPlatform
