/*
 * Schedules local alarms by key and keeps a saved record that matches what the device has
 * scheduled. Registering picks a free index, asks the backend to schedule it, then stores the
 * entry in a JSON list and the key's index under its own preference. Cancelling goes from key to
 * index to backend, and the records are dropped only after the backend agrees. The public
 * operations first make sure the saved list was loaded, because a free index can be chosen only
 * from the full list.
 */
#include "platform/notification/Alarm.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/bridge/JavaBridge.h"
#include "engine/core/TestResets.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/notification/AlarmAndroid.h"
#include "platform/notification/NotificationHelper.h"
#include "platform/util/JsonValidator.h"

namespace TivraPlatform {

using engine::PlayerPrefs;
using TivraModule::Assertion;
using TivraModule::DateTime;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TimeSpan;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {

// The one copy of the module's data: entrys mirrors the saved JSON list, and a null backend means
// that none has been chosen yet.
struct State {
    bool initialized = false;
    std::vector<AlarmEntry> entrys;
    std::shared_ptr<IAlarmBackend> backend;
};

// The reset hook is registered once, on the first access, so tests that never touch alarms do not
// add it.
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::Alarm", &Alarm::ResetForTests);
    static State state;
    return state;
}

const char* Flag(bool value) {
    return value ? "True" : "False";
}

constexpr const char* kKeyCheck = "Alarm.Register key instance is null or empty";
constexpr const char* kTitleCheck = "Alarm.Register title instance is null or empty";
constexpr const char* kMessageCheck = "Alarm.Resgister message instance is null or empty";

// Absent and empty text count as the same thing here, unlike the plain optional test in
// RegisterInternal.
bool Present(const std::optional<std::string>& text) {
    return text && !text->empty();
}

}  // namespace

// The flag must be set before Init is called, because Init calls back into this method and would
// otherwise recurse without end. It also means that a failed load is not repeated by later
// operations; only a direct call to Init tries again.
void Alarm::EnsureInitialized() {
    if (S().initialized) return;
    S().initialized = true;
    TivraLogger::Log("Alarm static initializer called");
    Init();
}

// Does not trigger the start-up, so a backend installed before the first operation is the one Init
// prepares. One installed later is not initialized until Init is called again. Null makes Backend
// choose afresh.
void Alarm::SetBackend(std::shared_ptr<IAlarmBackend> backend) {
    S().backend = std::move(backend);
}

// The choice is made on first use and then kept, even if the Java bridge becomes available later.
IAlarmBackend& Alarm::Backend() {
    if (!S().backend) {
        if (engine::JavaBridge::IsAvailable())
            S().backend = std::make_shared<AlarmAndroid>();
        else
            S().backend = std::make_shared<AlarmDummy>();
    }
    return *S().backend;
}

// Clears memory only. The saved preferences stay, so the next operation loads the old list again
// unless the test removes them too.
void Alarm::ResetForTests() {
    S() = State{};
}

// This is the live list, not a copy: registering or cancelling can reorder it and invalidate
// iterators, so copy it before doing either in a loop.
const std::vector<AlarmEntry>& Alarm::Entrys() {
    EnsureInitialized();
    return S().entrys;
}

std::int32_t Alarm::AlarmCount() {
    EnsureInitialized();
    return static_cast<std::int32_t>(S().entrys.size());
}

// Replaces the whole saved list but does not call Save; Register and Unregister do that once the
// key's preference has changed as well.
void Alarm::WriteEntrys() {
    nlohmann::ordered_json json = S().entrys;
    PlayerPrefs::SetString(SaveKey, TivraModule::JsonMapping::DumpOutsideText(json));
}

// On a first direct call the body runs twice, once through EnsureInitialized and once here, so the
// backend's and the helper's Init must tolerate repeats.
std::int32_t Alarm::Init() {
    EnsureInitialized();
    return GuardRun(GuardStyle::ProfiledPlatform, "Init", TivraConstants::Fail, [] {
        Backend().Init();
        NotificationHelper::Init();
        // No saved list is the normal first run, not a failure.
        if (!PlayerPrefs::HasKey(SaveKey)) return TivraConstants::Success;
        std::string text = PlayerPrefs::GetString(SaveKey);
        if (!JsonValidator::Validate(text)) return TivraConstants::Fail;
        auto json = nlohmann::ordered_json::parse(text);
        // The vector is fully built before it is assigned, so an entry that cannot be converted
        // leaves the list in memory as it was.
        S().entrys = json.get<std::vector<AlarmEntry>>();
        return TivraConstants::Success;
    });
}

// Turns a point in time into hours from now: 90 minutes ahead becomes 1.5, which the other
// overload adds to the current time again.
std::int32_t Alarm::Register(const std::string& key, const std::optional<std::string>& title,
                             const std::optional<std::string>& message, const DateTime& alarmTime,
                             bool isSoundEnabled, bool bigText, const std::optional<std::string>& pictureName,
                             const std::optional<std::string>& background) {
    EnsureInitialized();
    return GuardRun(GuardStyle::ProfiledPlatform, "Register", TivraConstants::Fail, [&] {
        TimeSpan span = alarmTime - DateTime::Now();
        Assertion::Check(!key.empty(), kKeyCheck);
        Assertion::Check(Present(title), kTitleCheck);
        Assertion::Check(Present(message), kMessageCheck);
        // A time that is now or past schedules nothing, still counts as Success, and leaves an
        // earlier alarm under the same key in place.
        if (span.TotalHours() > 0)
            Register(key, title, message, span.TotalHours(), isSoundEnabled, bigText, pictureName,
                     background);
        return TivraConstants::Success;
    });
}

std::int32_t Alarm::Register(const std::string& key, const std::optional<std::string>& title,
                             const std::optional<std::string>& message, double intervalHours,
                             bool isSoundEnabled, bool bigText, const std::optional<std::string>& pictureName,
                             const std::optional<std::string>& background) {
    EnsureInitialized();
    return GuardRun(GuardStyle::ProfiledPlatform, "Register", TivraConstants::Fail, [&] {
        Assertion::Check(!key.empty(), kKeyCheck);
        Assertion::Check(Present(title), kTitleCheck);
        Assertion::Check(Present(message), kMessageCheck);
        // Frees the key's earlier alarm so that it can be replaced. The result is ignored because
        // a key that was never registered also gives Fail.
        Unregister(key);
        // Infinity and NaN cannot be turned into a date; the throw ends in the guard, which makes
        // the result Fail.
        if (!std::isfinite(intervalHours))
            throw TivraModule::TivraException("Alarm.Register: the interval is not a number");
        DateTime date = DateTime::Now().Add(TimeSpan::FromHours(intervalHours));
        std::int32_t index =
            RegisterInternal(key, title, message, date, isSoundEnabled, bigText, pictureName, background);
        // Compare with Fail and not with zero, since 0 is the first valid index.
        if (index == TivraConstants::Fail) return TivraConstants::Fail;
        // This preference is the only way from a key back to its index, so it is saved at once;
        // without it, Unregister could not find the alarm after a restart.
        PlayerPrefs::SetInt(PREFIX + key, index);
        PlayerPrefs::Save();
        return TivraConstants::Success;
    });
}

std::int32_t Alarm::RegisterInternal(const std::string& key, const std::optional<std::string>& title,
                                     const std::optional<std::string>& message, const DateTime& date,
                                     bool isSoundEnabled, bool bigText,
                                     const std::optional<std::string>& pictureName,
                                     const std::optional<std::string>& background) {
    return GuardRun(GuardStyle::ProfiledPlatform, "RegisterInternal", TivraConstants::Fail, [&] {
        Assertion::Check(Present(title) && Present(message), "");
        Assertion::Check(!key.empty(), "Alarm.RegisterInternal key instance is null or empty");
        Assertion::Check(Present(title), kTitleCheck);
        Assertion::Check(Present(message), kMessageCheck);
        // The texts are dereferenced below, so absent ones must stop here. Empty text passes this
        // test.
        if (!title || !message)
            throw TivraModule::TivraException("Object reference not set to an instance of an object");

        auto& entrys = S().entrys;
        // Finds the lowest free index by walking the sorted list until position and index differ.
        // Indices 0, 1, 3 stop at position 2 and give 2; 0, 1, 2 give 3; an empty list gives 0.
        // Indices must be distinct: 0, 0, 1 would give 1, which is taken.
        std::stable_sort(entrys.begin(), entrys.end(),
                         [](const AlarmEntry& a, const AlarmEntry& b) { return a.index < b.index; });
        std::int32_t index = 0;
        while (static_cast<std::size_t>(index) < entrys.size() &&
               entrys[static_cast<std::size_t>(index)].index == index)
            ++index;

        TivraLogger::Log("Alarm.Register index : " + std::to_string(index) + " title:" + *title +
                         " message:" + *message + " date:" + date.ToString(AlarmAndroid::DateFormat) +
                         " isSoundEnabled:" + Flag(isSoundEnabled) + " bigText:" + Flag(bigText) +
                         " pictureName:" + pictureName.value_or(""));
        std::int32_t scheduled = Backend().Register(index, *title, *message, date, isSoundEnabled, bigText,
                                                    pictureName, background);
        if (scheduled != TivraConstants::Success) {
            // Not scheduled: keep it out of the saved list, which must match the device.
            WriteEntrys();
            return TivraConstants::Fail;
        }
        // Appended at the end, so the list may stay out of order, as in 0, 1, 3, 2, until the next
        // registration sorts it.
        entrys.push_back(AlarmEntry{key, index, *title, *message});
        WriteEntrys();
        return index;
    });
}

// An unknown key gives Fail, the same as a refused cancel. The key's preference is deleted last,
// after the backend and the list have let go of the index.
std::int32_t Alarm::Unregister(const std::string& key) {
    EnsureInitialized();
    return GuardRun(GuardStyle::ProfiledPlatform, "Unregister", TivraConstants::Fail, [&] {
        std::string prefKey = PREFIX + key;
        if (!PlayerPrefs::HasKey(prefKey)) return TivraConstants::Fail;
        std::int32_t index = PlayerPrefs::GetInt(prefKey);
        // Still scheduled when the cancel was refused: the key keeps its index.
        if (UnregisterInternal(index) != TivraConstants::Success) return TivraConstants::Fail;
        PlayerPrefs::DeleteKey(prefKey);
        PlayerPrefs::Save();
        return TivraConstants::Success;
    });
}

// Returns copies, so the backend's list does not depend on the shared one, which is changed right
// after the cancel.
std::vector<AlarmEntry> Alarm::GetUnregisterEntrys(std::int32_t index) {
    std::vector<AlarmEntry> found;
    for (const AlarmEntry& entry : S().entrys)
        if (entry.index == index) found.push_back(entry);
    return found;
}

std::int32_t Alarm::UnregisterInternal(std::int32_t index) {
    return GuardRun(GuardStyle::ProfiledPlatform, "UnregisterInternal", TivraConstants::Fail, [&] {
        TivraLogger::Log("Alarm.Unregister index:" + std::to_string(index));
        Assertion::Check(index >= 0, "");
        std::vector<AlarmEntry> collected = GetUnregisterEntrys(index);
        // The backend is asked even when no entry matched, so an alarm known only from its key's
        // preference can still be cancelled by index.
        if (Backend().Unregister(collected, index) != TivraConstants::Success) return TivraConstants::Fail;
        auto& entrys = S().entrys;
        entrys.erase(std::remove_if(entrys.begin(), entrys.end(),
                                    [&](const AlarmEntry& e) { return e.index == index; }),
                     entrys.end());
        WriteEntrys();
        return TivraConstants::Success;
    });
}

std::int32_t Alarm::AllUnregister() {
    EnsureInitialized();
    return GuardRun(GuardStyle::ProfiledPlatform, "AllUnregister", TivraConstants::Fail, [] {
        TivraLogger::Log("Alarm.AllUnregister");
        auto& entrys = S().entrys;
        std::vector<AlarmEntry> notCancelled;
        // The backend reads the current list and reports the alarms it could not cancel in a
        // separate one. Fail with an empty report says nothing about single alarms, so all records
        // are kept.
        std::int32_t result = Backend().AllUnregister(entrys, notCancelled);
        if (result != TivraConstants::Success && notCancelled.empty())
            return TivraConstants::Fail;  // nothing known
        auto stillScheduled = [&](const AlarmEntry& e) {
            return std::any_of(notCancelled.begin(), notCancelled.end(),
                               [&](const AlarmEntry& n) { return n.index == e.index && n.key == e.key; });
        };
        // Must run before the list is replaced, because it needs the old entries to find the keys
        // to delete. With a, b and c registered and b not cancelled, the preferences of a and c
        // go, the list becomes just b, and the result is Fail.
        for (const AlarmEntry& entry : entrys)
            if (!entry.key.empty() && !stillScheduled(entry)) PlayerPrefs::DeleteKey(PREFIX + entry.key);
        entrys = notCancelled;
        WriteEntrys();
        // Anything left over makes the result Fail, even if the backend itself reported Success.
        return notCancelled.empty() ? TivraConstants::Success : TivraConstants::Fail;
    });
}

}  // namespace TivraPlatform
