/*
 * Answers whether log lines must be held back and hands the device facts to the trace listener.
 * The main thread works the answer out from the consent state and stores it in one atomic, which
 * other threads only read. A thread-local flag marks a question in progress, so logging caused by
 * the question does not start another one. Initialize does not touch that state itself.
 */
#include "platform/core/DebuggerInitializer.h"

#include <atomic>
#include <nlohmann/json.hpp>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Console.h"
#include "engine/core/MainThread.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TraceListener.h"
#include "foundation/storage/JsonMapping.h"
#include "platform/config/StoreType.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformContext.h"

namespace TivraPlatform {
namespace {

constexpr int kUnknown = -1;

std::atomic<int>& LastAnswer() {
    // A function-local static registers the reset once, on the first use of the answer.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::DebuggerInitializer", &DebuggerInitializer::ResetForTests);
    static std::atomic<int> answer{kUnknown};
    return answer;
}

thread_local bool tAsking = false;

// The destructor clears the flag on every way out of the scope; left set, it would make the main
// thread answer blocked from then on.
struct AskingScope {
    AskingScope() { tAsking = true; }
    ~AskingScope() { tAsking = false; }
    AskingScope(const AskingScope&) = delete;
    AskingScope& operator=(const AskingScope&) = delete;
};

}  // namespace

bool DebuggerInitializer::IsDebuggerBlocked() {
    // Anything but 0 counts as blocked, and so does kUnknown (-1).
    if (!engine::MainThread::IsCurrent()) return LastAnswer().load() != 0;
    if (tAsking) return true;
    AskingScope asking;
    // The terms are looked up only where consent is needed, because && stops early. The guard's
    // fallback, false, is stored below like a computed answer, so other threads see it too.
    bool blocked = TivraModule::GuardRun(
        TivraModule::GuardStyle::ProfiledPlatform, "IsDebuggerBlocked", false,
        [] { return Platform::IsNeedTargetingAdsAgree(std::nullopt) && !Platform::IsTOSAgreed(); });
    LastAnswer().store(blocked ? 1 : 0);
    return blocked;
}

std::int32_t DebuggerInitializer::Initialize() {
    return TivraModule::GuardRun(TivraModule::GuardStyle::ProfiledPlatform, "Initialize",
                                 TivraModule::TivraConstants::Fail, [] {
                                     TivraModule::TraceListener::Table table = {
                                         {"app_id", engine::ApplicationInfo::identifier()},
                                         {"app_ver", engine::ApplicationInfo::version()},
                                         {"device_model", engine::ApplicationInfo::deviceModel()},
                                         {"store_type", StoreTypeName(PlatformContext::storeType())},
                                     };
                                     // An ordered object keeps the keys in the order in which the
                                     // table yields them.
                                     nlohmann::ordered_json json = nlohmann::ordered_json::object();
                                     for (const auto& [key, value] : table) json[key] = value;
                                     engine::Console::Log(TivraModule::JsonMapping::DumpOutsideText(json));
                                     TivraModule::TraceListener::Init(table);
                                     return TivraModule::TivraConstants::Success;
                                 });
}

void DebuggerInitializer::ResetForTests() {
    LastAnswer().store(kUnknown);
}

}  // namespace TivraPlatform
