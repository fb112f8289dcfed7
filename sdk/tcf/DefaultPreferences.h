#pragma once
// The desktop counterpart of Android's default shared preferences, where a consent platform
// keeps the "IABTCF_" values: typed reads with a default and typed writes. A read of a key
// stored under another type throws TypeMismatch, as Android's getter throws a
// ClassCastException. Kept in "tcf_default_preferences.json" of the data folder (written
// to a temporary name, flushed and renamed), or in memory for tests. Thread-safe.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Tcf {

class TypeMismatch : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using Value = std::variant<std::int32_t, float, std::string>;

class DefaultPreferences {
  public:
    static constexpr const char* FileName = "tcf_default_preferences.json";

    static std::int32_t GetInt(const std::string& key, std::int32_t defaultValue);
    static float GetFloat(const std::string& key, float defaultValue);
    static std::string GetString(const std::string& key, const std::string& defaultValue);
    static bool Contains(const std::string& key);

    static void PutInt(const std::string& key, std::int32_t value);
    static void PutFloat(const std::string& key, float value);
    static void PutString(const std::string& key, const std::string& value);
    // Several values in one write of the file.
    static void PutAll(const std::vector<std::pair<std::string, Value>>& values);
    static void Remove(const std::string& key);

    static std::filesystem::path File();

    // Tests: keep the values in memory only (nothing read or written), and forget what was
    // read, so the next read comes from the file again.
    static void UseMemoryForTests(bool memory);
    static void ResetForTests();
    // Tests: the next write stops after the temporary file, as a process killed before the
    // rename would.
    static void StopBeforeRenameForTests(bool stop);
};

}  // namespace Tcf
