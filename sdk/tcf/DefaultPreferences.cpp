/*
 * Keeps a map of typed values that is loaded on first use and saved whole when it changes. The
 * getters share Read and the single puts go through PutAll; these take the one mutex, which Values
 * and WriteFile expect to be held already. In the file each value stands beside its type name, so
 * an int and a float with the same number stay distinct after a reload.
 */
#include "sdk/tcf/DefaultPreferences.h"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/TestResets.h"
#include "sdk/standin/StandInFiles.h"

namespace Tcf {

namespace {

struct State {
    std::mutex mutex;
    // Empty until the first access; clearing it makes the next access load again.
    std::optional<std::map<std::string, Value>> values;
    bool memory = false;
    bool stopBeforeRename = false;
};
State& S() {
    // A static initializer runs once, so the reset is registered a single time however often S()
    // is called.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Tcf::DefaultPreferences", &DefaultPreferences::ResetForTests);
    // Never deleted, so code that runs during static destruction still finds a valid mutex and
    // map.
    static auto* state = new State();
    return *state;
}

const char* TypeName(const Value& value) {
    // The cases follow the order of the alternatives in Value. Reordering the variant would change
    // the type names written to the file.
    switch (value.index()) {
        case 0:
            return "int";
        case 1:
            return "float";
        default:
            return "string";
    }
}

std::map<std::string, Value> ReadFile() {
    std::map<std::string, Value> values;
    const nlohmann::json json = StandIn::ReadStateFile(DefaultPreferences::File(), "TCF preferences");
    for (const auto& [key, entry] : json.items()) {
        if (!entry.is_object()) continue;
        const std::string type = entry.value("type", "");
        auto value = entry.find("value");
        if (value == entry.end()) continue;
        // The value must fit its type name: "int" with 1.5 is skipped, while "float" with 1 loads
        // as 1.0f. A skipped entry also disappears from the file at the next write, which saves
        // only the map.
        if (type == "int" && value->is_number_integer())
            values[key] = value->get<std::int32_t>();
        else if (type == "float" && value->is_number())
            values[key] = value->get<float>();
        else if (type == "string" && value->is_string())
            values[key] = value->get<std::string>();
    }
    return values;
}

// Called with the lock held.
std::map<std::string, Value>& Values() {
    State& s = S();
    if (!s.values) s.values = s.memory ? std::map<std::string, Value>{} : ReadFile();
    return *s.values;
}

// Called with the lock held. A kill at any point leaves the old file or the new one whole.
void WriteFile() {
    State& s = S();
    // Values() must have run under the same lock before this, because the optional is dereferenced
    // below without a test.
    if (s.memory) return;
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, value] : *s.values) {
        nlohmann::json entry = {{"type", TypeName(value)}};
        std::visit([&](const auto& v) { entry["value"] = v; }, value);
        json[key] = std::move(entry);
    }
    StandIn::WriteFileAtomically(DefaultPreferences::File(), json.dump(), "TCF preferences",
                                 s.stopBeforeRename);
    // The test switch covers one write only.
    s.stopBeforeRename = false;
}

template <typename T>
T Read(const std::string& key, T defaultValue) {
    std::lock_guard lock(S().mutex);
    auto& values = Values();
    auto at = values.find(key);
    if (at == values.end()) return defaultValue;
    // No conversion between types: an int 1 read through GetFloat throws.
    if (const T* value = std::get_if<T>(&at->second)) return *value;
    throw TypeMismatch("java.lang.ClassCastException: " + std::string(TypeName(at->second)) +
                       " cannot be cast to " + TypeName(Value(defaultValue)) + " (key " + key + ")");
}

}  // namespace

std::int32_t DefaultPreferences::GetInt(const std::string& key, std::int32_t defaultValue) {
    return Read<std::int32_t>(key, defaultValue);
}

float DefaultPreferences::GetFloat(const std::string& key, float defaultValue) {
    return Read<float>(key, defaultValue);
}

std::string DefaultPreferences::GetString(const std::string& key, const std::string& defaultValue) {
    return Read<std::string>(key, defaultValue);
}

bool DefaultPreferences::Contains(const std::string& key) {
    std::lock_guard lock(S().mutex);
    return Values().count(key) != 0;
}

void DefaultPreferences::PutInt(const std::string& key, std::int32_t value) {
    PutAll({{key, value}});
}

void DefaultPreferences::PutFloat(const std::string& key, float value) {
    PutAll({{key, value}});
}

void DefaultPreferences::PutString(const std::string& key, const std::string& value) {
    PutAll({{key, value}});
}

void DefaultPreferences::PutAll(const std::vector<std::pair<std::string, Value>>& values) {
    std::lock_guard lock(S().mutex);
    auto& stored = Values();
    // A key given twice keeps its last value, and a stored key may change its type.
    for (const auto& [key, value] : values) stored[key] = value;
    WriteFile();
}

void DefaultPreferences::Remove(const std::string& key) {
    std::lock_guard lock(S().mutex);
    // An absent key leaves the file unwritten.
    if (Values().erase(key) != 0) WriteFile();
}

std::filesystem::path DefaultPreferences::File() {
    return engine::ApplicationInfo::persistentDataPath() / FileName;
}

void DefaultPreferences::UseMemoryForTests(bool memory) {
    std::lock_guard lock(S().mutex);
    S().memory = memory;
    // Values held only in memory are lost here; back in file mode, the next access reads the file.
    S().values.reset();
}

void DefaultPreferences::ResetForTests() {
    std::lock_guard lock(S().mutex);
    // The memory mode stays as it was set.
    S().values.reset();
    S().stopBeforeRename = false;
}

void DefaultPreferences::StopBeforeRenameForTests(bool stop) {
    std::lock_guard lock(S().mutex);
    S().stopBeforeRename = stop;
}

}  // namespace Tcf
