/*
 * Bridges the ad manager to a Java extension on Android and holds the one callback that waits for
 * its answer. StopAds stores the callback in a shared slot, makes sure a scene object exists to
 * hear the report, then passes that object's name and message name to Java. When the message
 * arrives, the receiver component empties the slot and runs what was in it. The lock and log
 * classes at the end only forward to shared services.
 */
#include "ads/AdStopper.h"

#include <exception>
#include <utility>

#include "engine/bridge/JavaBridge.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "navigation/core/ScreenLock.h"
#include "platform/native/AndroidRuntime.h"

namespace Ads {

using engine::JavaArgs;
using engine::JavaBridge;
using engine::JavaHandle;
using engine::JavaValue;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {

// A function-local static exists from its first use, whatever the order of static initialization.
// The first call also registers the test reset, once.
std::function<void()>& TimeoutCallback() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Ads::AdStopper", &AdStopper::ResetForTests);
    static std::function<void()> callback;
    return callback;
}

// The current activity, or none away from an Android device.
JavaHandle CurrentActivity() {
    // Returns before the bridge is touched, so callers need only test for an empty handle.
    if (!TivraPlatform::AndroidRuntime::IsRunningOnAndroid()) return {};
    return JavaBridge::CurrentActivity();
}

// Neither operation passes a failure on, and neither runs under the common guard.
template <typename Body>
void RunAndroid(Body body) {
    // The Java handler comes first so that its failures get the prefix. Both handlers log and
    // return, so a failed step doesn't stop the caller's next one.
    try {
        body();
    } catch (const engine::JavaException& failure) {
        engine::Console::LogError(std::string(AdStopper::JavaExceptionPrefix) + failure.what());
    } catch (const std::exception& failure) {
        engine::Console::LogError(failure.what());
    }
}

}  // namespace

// A failure while preparing is logged and swallowed, so the stop request is still tried.
std::int32_t AdStopper::StopAds(std::int32_t timeout, std::function<void()> onComplete) {
    AdStopperAndroid::PrepareForAdShow();
    AdStopperAndroid::StopAds(timeout, std::move(onComplete));
    return TivraConstants::Success;
}

// Passing no callback leaves the slot alone: one stored by an earlier StopAds stays there.
std::int32_t AdStopper::StopAdsImmediately() {
    AdStopperAndroid::StopAds(0, nullptr);
    return TivraConstants::Success;
}

bool AdStopper::RegisterCallback(std::function<void()> onComplete) {
    if (!onComplete) return false;
    TimeoutCallback() = std::move(onComplete);
    // Looked up by name first, so repeated registrations reuse one receiver object.
    if (engine::GameObject::Find(CallbackReceiverName()) == nullptr) {
        engine::GameObject* receiver = engine::GameObject::Create(CallbackReceiverName());
        if (receiver != nullptr) receiver->AddComponent<AdStopperCallbackReceiver>();
    }
    return true;
}

void AdStopper::InvokeTimeOutCallback() {
    std::function<void()> callback = std::move(TimeoutCallback());
    // A moved-from std::function has an unspecified value, so the slot is emptied explicitly. This
    // happens before the call, so a callback that starts another StopAds keeps its new
    // registration.
    TimeoutCallback() = nullptr;
    if (callback) callback();
}

void AdStopper::AdStopperAndroid::PrepareForAdShow() {
    RunAndroid([] {
        JavaHandle activity = CurrentActivity();
        if (!activity) return;
        JavaBridge::CallStatic(ExtensionClass, "prepareForAdShow", {activity});
    });
}

void AdStopper::AdStopperAndroid::StopAds(std::int32_t delaySeconds, std::function<void()> onComplete) {
    RunAndroid([&] {
        JavaHandle activity = CurrentActivity();
        if (!activity) return;
        bool registered = RegisterCallback(std::move(onComplete));
        // The argument list takes four shapes. Delay 5 with a callback gives activity, 5,
        // receiver, method; without one, the last two are default values. Delay 0 gives activity,
        // receiver, method, or the activity alone.
        JavaArgs args{activity};
        if (delaySeconds >= 1) {
            args.emplace_back(delaySeconds);
            args.emplace_back(registered ? JavaValue(CallbackReceiverName()) : JavaValue());
            args.emplace_back(registered ? JavaValue(CallbackMethodName()) : JavaValue());
        } else if (registered) {
            args.emplace_back(CallbackReceiverName());
            args.emplace_back(CallbackMethodName());
        }
        JavaBridge::CallStatic(ExtensionClass, "stopAds", args);
    });
}

void AdStopper::ResetForTests() {
    TimeoutCallback() = nullptr;
}

AdStopperCallbackReceiver::AdStopperCallbackReceiver() {
    // The name must match the one StopAds sends to Java, so both take it from CallbackMethodName.
    RegisterMessage(AdStopper::CallbackMethodName(), [this](const std::any&) { OnStopAdsComplete(); });
}

void AdStopperCallbackReceiver::OnStopAdsComplete() {
    AdStopper::InvokeTimeOutCallback();
}

std::int32_t DefaultScreenLock::Lock(const std::string& displayMessage) {
    return Navlor::ScreenLock::Lock(displayMessage);
}

std::int32_t DefaultScreenLock::Unlock() {
    return Navlor::ScreenLock::Unlock();
}

PromotionLog::Hook PromotionLog::LogVerboseAction;
PromotionLog::Hook PromotionLog::LogWarningAction;
PromotionLog::Hook PromotionLog::LogErrorAction;

std::int32_t PromotionLog::Verbose(const std::string& message) {
    if (LogVerboseAction) LogVerboseAction(message);
    return TivraLogger::Log(message);
}

std::int32_t PromotionLog::Warning(const std::string& message) {
    if (LogWarningAction) LogWarningAction(message);
    return TivraLogger::LogWarning(message);
}

std::int32_t PromotionLog::Error(const std::string& message) {
    // Only this hook tells an error from a warning, since both are logged through LogWarning.
    if (LogErrorAction) LogErrorAction(message);
    return TivraLogger::LogWarning(message);
}

std::int32_t PromotionLog::Assert(bool b, const std::string& message) {
    return TivraModule::Assertion::Check(b, message);
}

}  // namespace Ads
