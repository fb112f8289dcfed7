#include "platform/native/NativeInterface.h"

#include <atomic>
#include <mutex>

#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraPlatform {
namespace {

using TivraModule::Assertion;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

// Answers every operation with the base default.
class DefaultNativeInterface final : public NativeInterfaceBase {};

struct State {
    std::atomic<std::shared_ptr<NativeInterfaceBase>> impl{std::make_shared<DefaultNativeInterface>()};
    std::mutex mutex;
    std::string currentLocaleID;
    NativeInterface::PlatformHooks hooks;
};

State& S() {
    static State* state = new State();  // outlives static destructors that may still log
    return *state;
}

std::shared_ptr<NativeInterfaceBase> Impl() {
    auto impl = S().impl.load();
    if (!impl) throw TivraModule::NullReferenceException("NativeInterface implementation is null");
    return impl;
}

NativeInterface::PlatformHooks Hooks() {
    std::lock_guard lock(S().mutex);
    return S().hooks;
}

}  // namespace

void NativeInterface::SetPlatformHooks(PlatformHooks hooks) {
    std::lock_guard lock(S().mutex);
    S().hooks = std::move(hooks);
}

void NativeInterface::SetImplementation(std::shared_ptr<NativeInterfaceBase> impl) {
    if (!impl) impl = std::make_shared<DefaultNativeInterface>();
    S().impl.store(std::move(impl));
}

std::shared_ptr<NativeInterfaceBase> NativeInterface::Implementation() {
    return S().impl.load();
}

bool NativeInterface::IsMusicPlaying() {
    return GuardRun(GuardStyle::ProfiledPlatform, "IsMusicPlaying", false,
                    [] { return Impl()->IsMusicPlaying(); });
}

std::optional<std::string> NativeInterface::GetCurrentLocaleID() {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetCurrentLocaleID", [] {
        {
            std::lock_guard lock(S().mutex);
            if (!S().currentLocaleID.empty()) return std::optional<std::string>(S().currentLocaleID);
        }
        // Asked outside the lock: the device call may log, and logging may ask for the locale.
        std::string answer = Impl()->GetCurrentLocaleID();
        std::lock_guard lock(S().mutex);
        if (S().currentLocaleID.empty()) S().currentLocaleID = answer;
        return std::optional<std::string>(S().currentLocaleID);
    });
}

std::optional<std::string> NativeInterface::GetBundleVersion() {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetBundleVersion",
                    [] { return std::optional<std::string>(Impl()->GetBundleVersion()); });
}

std::optional<std::string> NativeInterface::GetBundleIdentifier() {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetBundleIdentifier",
                    [] { return std::optional<std::string>(Impl()->GetBundleIdentifier()); });
}

std::optional<std::string> NativeInterface::VendorIdentifier() {
    return GuardRun(GuardStyle::ProfiledPlatform, "VendorIdentifier",
                    [] { return std::optional<std::string>(Impl()->VendorIdentifier()); });
}

std::int32_t NativeInterface::SystemAlert(const std::string& title, const std::string& message,
                                          const std::string& positiveButton,
                                          const std::string& negativeButton,
                                          NativeInterfaceBase::AlertCallback callback) {
    return GuardRun(GuardStyle::ProfiledPlatform, "SystemAlert", TivraConstants::Fail, [&] {
        Assertion::Check(!title.empty(), "NativeInterface.SystemAlert title instance is null or empty");
        Assertion::Check(!positiveButton.empty(),
                         "NativeInterface.SystemAlert positiveButton instance is null or empty");
        RecordRecoverPoint("alert");
        return Impl()->SystemAlert(title, message, positiveButton, negativeButton, std::move(callback));
    });
}

float NativeInterface::GetUsedMemoryByMegabytes() {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetUsedMemoryByMegabytes", TivraConstants::FailFloat,
                    [] { return Impl()->GetUsedMemoryByMegabytes(); });
}

bool NativeInterface::IsPlatformInitialized() {
    auto hooks = Hooks();
    return hooks.isInitialized && hooks.isInitialized();
}

std::int32_t NativeInterface::RecordRecoverPoint(const std::string& name) {
    auto hooks = Hooks();
    if (!hooks.setRecoverPoint) return TivraConstants::Fail;
    return hooks.setRecoverPoint(name);
}

void NativeInterface::ResetForTests() {
    std::lock_guard lock(S().mutex);
    S().currentLocaleID.clear();
}

}  // namespace TivraPlatform
