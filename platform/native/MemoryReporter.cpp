/*
 * Registers a Java proxy as the application's memory listener and logs a line for each trim call
 * it receives. StartReporting builds the proxy and hands it to the application object; the proxy's
 * handler unpacks the arguments and passes them to onTrimMemory, which adds the total memory
 * figure. The stored proxy handle doubles as the running flag, and one mutex guards it together
 * with the provider.
 */
#include "platform/native/MemoryReporter.h"

#include <fmt/format.h>

#include <mutex>

#include "engine/bridge/JavaBridge.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Console.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace TivraPlatform {
namespace {

using engine::JavaBridge;
using engine::JavaHandle;
using TivraModule::GuardRun;
using TivraModule::TivraConstants;
constexpr auto kStyle = TivraModule::GuardStyle::ProfiledPlatform;

struct State {
    std::mutex mutex;  // held across a start, so two starts cannot both register
    JavaHandle mr;
    std::function<int()> totalMemory;
};

// The first use also registers ResetForTests with the engine's test resets. The state is allocated
// once and not deleted, so a late callback still finds it.
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::MemoryReporter", &MemoryReporter::ResetForTests);
    static State* state = new State();
    return *state;
}

int TotalMemory() {
    std::function<int()> provider;
    {
        std::lock_guard lock(S().mutex);
        // The provider is copied so that it runs without the mutex, which is not recursive; it may
        // then call IsRunning or replace itself.
        provider = S().totalMemory;
    }
    return provider ? provider() : engine::ApplicationInfo::systemMemorySize();
}

}  // namespace

std::int32_t MemoryReporter::StartReporting() {
    return GuardRun(kStyle, "StartReporting", TivraConstants::Fail, [] {
        std::lock_guard lock(S().mutex);
        // A repeated start still reports Success, because the listener is in place.
        if (S().mr) {
            engine::Console::LogWarning("MemoryReporter already running...");
            return TivraConstants::Success;
        }
        JavaHandle proxy =
            JavaBridge::NewProxy(InterfaceName, [](const std::string& method, const engine::JavaArgs& args) {
                if (method == "onTrimMemory") {
                    GuardRun(kStyle, "onTrimMemory", [&] {
                        // A missing or null second argument becomes empty text, which the check in
                        // onTrimMemory then handles.
                        std::string pss =
                            args.size() > 1 && !args[1].IsNull() ? args[1].AsString() : std::string();
                        onTrimMemory(args.at(0).AsInt(), pss);
                    });
                }
                return engine::JavaValue();
            });
        try {
            JavaHandle application =
                JavaBridge::Call(JavaBridge::CurrentActivity(), "getApplication").AsObject();
            JavaBridge::Call(application, "SetListener", {proxy});
        } catch (...) {
            // Not registered: a later start may try again.
            JavaBridge::Release(proxy);
            throw;
        }
        // Stored only after SetListener has returned, so IsRunning stays false when a start fails.
        S().mr = proxy;
        return TivraConstants::Success;
    });
}

bool MemoryReporter::IsRunning() {
    std::lock_guard lock(S().mutex);
    return static_cast<bool>(S().mr);
}

std::int32_t MemoryReporter::onTrimMemory(std::int32_t level, const std::string& pss) {
    return GuardRun(kStyle, "onTrimMemory", TivraConstants::Fail, [&] {
        TivraModule::Assertion::Check(level >= 0,
                                      "MemoryReporter.onTrimMemory level instance is less than 0");
        TivraModule::Assertion::Check(!pss.empty(),
                                      "MemoryReporter.onTrimMemory pss instance is null or empty");
        // The pss text is inserted as received, without parsing: level 15, pss "210" and a total
        // of 4096 log "MemoryReporter.OnTrimMemory(15) : 210/4096mb".
        std::string figures = fmt::format("{0}/{1}", pss, TotalMemory());
        engine::Console::Log(fmt::format("MemoryReporter.OnTrimMemory({0}) : {1}mb", level, figures));
        return TivraConstants::Success;
    });
}

void MemoryReporter::SetTotalMemoryProvider(std::function<int()> provider) {
    std::lock_guard lock(S().mutex);
    S().totalMemory = std::move(provider);
}

void MemoryReporter::ResetForTests() {
    std::lock_guard lock(S().mutex);
    S().mr = {};
    S().totalMemory = nullptr;
}

}  // namespace TivraPlatform
