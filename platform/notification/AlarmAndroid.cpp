/*
 * Carries the alarm registry's schedule and cancel requests either over the Java bridge to the
 * Android notification class, or to a back end that logs and counts them. Apart from the two
 * trivial Init methods, each public operation runs inside a guard that is given Fail as its
 * fallback answer. On the Android side a false reply from Java also becomes Fail, and the shared
 * cancelling loop collects the refused entries so that AllUnregister can hand them back to the
 * registry.
 */
#include "platform/notification/AlarmAndroid.h"

#include <fmt/format.h>

#include "engine/bridge/JavaBridge.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace TivraPlatform {

using TivraModule::Assertion;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {

// An absent text crosses the bridge as a Java null, while a present but empty one stays an empty
// string, so the two remain distinct on the other side.
engine::JavaValue OrNull(const std::optional<std::string>& text) {
    return text ? engine::JavaValue(*text) : engine::JavaValue(nullptr);
}

// The class's single instance, released when the scope ends.
class Instance {
  public:
    // The handle is held for the scope of one operation. The destructor releases it when an
    // exception leaves the scope too, and the deleted copies keep one handle from being released
    // twice.
    Instance() : handle_(engine::JavaBridge::CallStatic(AlarmAndroid::ClassName, "instance").AsObject()) {}
    ~Instance() { engine::JavaBridge::Release(handle_); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    engine::JavaHandle get() const { return handle_; }

  private:
    engine::JavaHandle handle_;
};

}  // namespace

std::int32_t AlarmAndroid::Init() {
    return TivraConstants::Success;
}

// Both texts are checked before the bridge is asked for its instance. The Java method's boolean
// reply decides between Success and Fail.
std::int32_t AlarmAndroid::Register(std::int32_t index, const std::string& title, const std::string& message,
                                    const TivraModule::DateTime& date, bool isSoundEnabled, bool bigText,
                                    const std::optional<std::string>& pictureName,
                                    const std::optional<std::string>& background) {
    return GuardRun(GuardStyle::WarningOnlyPlatform, "Register", TivraConstants::Fail, [&] {
        Assertion::Check(!title.empty(), "AlarmAndroid.Register title instance is null or empty");
        Assertion::Check(!message.empty(), "AlarmAndroid.Register messgae instance is null or empty");
        Instance instance;
        std::string dateText = date.ToString(DateFormat);
        // The arguments are positional and must match the Java method: message comes before title,
        // and the index is fifth, unlike this method's own parameter order. The date travels as
        // text to the second, such as "03/09/2025 07:05:00".
        bool scheduled = engine::JavaBridge::Call(instance.get(), "registNotification",
                                                  {message, title, dateText, isSoundEnabled, index, bigText,
                                                   OrNull(pictureName), OrNull(background)})
                             .AsBool();
        TivraLogger::Log(std::string("AlarmRegister : ") + (scheduled ? "Success" : "Fail") + "  (" + title +
                         " - " + dateText + ")");
        return scheduled ? TivraConstants::Success : TivraConstants::Fail;
    });
}

// A refusal does not stop the loop: with three entries and the second refused, the answer is 1 and
// the second entry is appended to the list. An exception from the bridge does stop it, leaving the
// list partly filled.
std::int32_t AlarmAndroid::UnregisterEntries(const std::vector<AlarmEntry>& entries,
                                             std::vector<AlarmEntry>& notCancelled) {
    Instance instance;
    std::int32_t failCnt = 0;
    for (const AlarmEntry& entry : entries) {
        bool cancelled =
            engine::JavaBridge::Call(instance.get(), "unregistNotification", {entry.index}).AsBool();
        TivraLogger::Log(std::string("AlarmUnregister : ") + (cancelled ? "Success" : "Fail"));
        if (!cancelled) {
            ++failCnt;
            notCancelled.push_back(entry);
        }
    }
    return failCnt;
}

// The entries alone decide what is cancelled. The refused ones are gathered in a local list and
// dropped, so the caller learns from Fail that something remains but not which entry.
std::int32_t AlarmAndroid::Unregister(const std::vector<AlarmEntry>& entries, std::int32_t index) {
    return GuardRun(GuardStyle::WarningOnlyPlatform, "Unregister", TivraConstants::Fail, [&] {
        Assertion::Check(index >= 0, "AlarmAndroid.Unregister index instance is less than 0");
        std::vector<AlarmEntry> notCancelled;
        std::int32_t failCnt = UnregisterEntries(entries, notCancelled);
        if (failCnt > 0) TivraLogger::Log(fmt::format("AlarmUnregister failCnt : {}", failCnt));
        return failCnt == 0 ? TivraConstants::Success : TivraConstants::Fail;
    });
}

std::int32_t AlarmAndroid::AllUnregister(const std::vector<AlarmEntry>& entries,
                                         std::vector<AlarmEntry>& notCancelled) {
    return GuardRun(GuardStyle::WarningOnlyPlatform, "AllUnregister", TivraConstants::Fail, [&] {
        // Collected locally and moved out after the whole loop has run, so a bridge exception half
        // way leaves the caller's list as it was instead of partly filled.
        std::vector<AlarmEntry> refused;
        std::int32_t failCnt = UnregisterEntries(entries, refused);
        if (failCnt > 0) TivraLogger::Log(fmt::format("AllUnregister failCnt : {}", failCnt));
        notCancelled = std::move(refused);
        return failCnt == 0 ? TivraConstants::Success : TivraConstants::Fail;
    });
}

std::int32_t AlarmDummy::Init() {
    return TivraConstants::Success;
}

// Takes any title and message, empty ones included, since neither is looked at.
std::int32_t AlarmDummy::Register(std::int32_t, const std::string&, const std::string&,
                                  const TivraModule::DateTime&, bool, bool, const std::optional<std::string>&,
                                  const std::optional<std::string>&) {
    return GuardRun(GuardStyle::ProfiledPlatform, "Register", TivraConstants::Fail, [&] {
        TivraLogger::Log("Korvane.Alarm - Register");
        ++registered;
        return TivraConstants::Success;
    });
}

std::int32_t AlarmDummy::Unregister(const std::vector<AlarmEntry>& entries, std::int32_t) {
    return GuardRun(GuardStyle::ProfiledPlatform, "Unregister", TivraConstants::Fail, [&] {
        TivraLogger::Log("Korvane.Alarm - Unregister");
        // Counts entries, not calls: a batch of three adds 3 and an empty batch adds nothing.
        unregistered += static_cast<int>(entries.size());
        return TivraConstants::Success;
    });
}

std::int32_t AlarmDummy::AllUnregister(const std::vector<AlarmEntry>& entries,
                                       std::vector<AlarmEntry>& notCancelled) {
    return GuardRun(GuardStyle::ProfiledPlatform, "AllUnregister", TivraConstants::Fail, [&] {
        TivraLogger::Log("Korvane.Alarm - AllUnregister");
        unregistered += static_cast<int>(entries.size());
        // Nothing can be refused here, so whatever the caller's list held before is removed.
        notCancelled.clear();
        return TivraConstants::Success;
    });
}

}  // namespace TivraPlatform
