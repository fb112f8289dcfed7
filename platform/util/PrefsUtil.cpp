/*
 * Keeps dates as text and booleans as integers in PlayerPrefs. The bodies run inside GuardRun, to
 * which the setters also pass Fail as the result for a body that fails. The getters that take a
 * default first ask whether the key exists, since a plain read cannot tell a missing key from a
 * stored value.
 */
#include "platform/util/PrefsUtil.h"

#include "platform/util/SafeConvertUtil.h"

namespace TivraPlatform {

using TivraModule::Assertion;
using TivraModule::DateTime;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

std::int32_t PrefsUtil::SetDateTime(const std::string& key, const DateTime& dateTime) {
    return GuardRun(GuardStyle::ProfiledPlatform, "SetDateTime", TivraConstants::Fail, [&] {
        Assertion::Check(!key.empty(), "PrefsUtil.SetDateTime key instance is null or empty");
        // Written with the same format the getters parse with; changing it would make dates
        // already stored unreadable. It has no fractions, so 12:00:00.75 reads back as 12:00:00.
        engine::PlayerPrefs::SetString(
            key, SafeConvertUtil::DateTimeToString(dateTime, SafeConvertUtil::DefaultFormat));
        return TivraConstants::Success;
    });
}

DateTime PrefsUtil::GetDateTime(const std::string& key) {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetDateTime", [&] {
        Assertion::Check(!key.empty(), "PrefsUtil.GedDateTime key instance is null or empty");
        // A missing key reads as empty text and goes to the parser like any other value.
        return SafeConvertUtil::StringToDateTime(engine::PlayerPrefs::GetString(key, ""),
                                                 SafeConvertUtil::DefaultFormat);
    });
}

DateTime PrefsUtil::GetDateTime(const std::string& key, const DateTime& defaultValue) {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetDateTime", [&] {
        Assertion::Check(!key.empty(), "PrefsUtil.GedDateTime key instance is null or empty");
        if (!engine::PlayerPrefs::HasKey(key)) return defaultValue;
        DateTime result;
        // The Try form reports bad text through its return value, so the default can be returned
        // instead.
        if (SafeConvertUtil::TryStringToDateTime(engine::PlayerPrefs::GetString(key, ""), result,
                                                 SafeConvertUtil::DefaultFormat))
            return result;
        return defaultValue;
    });
}

std::int32_t PrefsUtil::SetBool(const std::string& key, bool value) {
    return GuardRun(GuardStyle::ProfiledPlatform, "SetBool", TivraConstants::Fail, [&] {
        Assertion::Check(!key.empty(), "PrefsUtil.SetBool key instance is null or empty");
        engine::PlayerPrefs::SetInt(key, value ? 1 : 0);
        return TivraConstants::Success;
    });
}

bool PrefsUtil::GetBool(const std::string& key) {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetBool", [&] {
        Assertion::Check(!key.empty(), "PrefsUtil.GetBool key instance is null or empty");
        return engine::PlayerPrefs::GetInt(key, 0) != 0;
    });
}

bool PrefsUtil::GetBool(const std::string& key, bool defaultValue) {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetBool", [&] {
        Assertion::Check(!key.empty(), "PrefsUtil.GetBool key instance is null or empty");
        // Without this test a missing key would read as 0, hence false, even when the default is
        // true; a stored 0 still gives false.
        if (!engine::PlayerPrefs::HasKey(key)) return defaultValue;
        return GetBool(key);
    });
}

}  // namespace TivraPlatform
