/*
 * Holds one process-wide haptics back end in a shared slot that Instance() fills on first use.
 * Requests go through the abstract base, so callers need not know whether a Java vibrator or a log
 * line answers. The support flag starts false and is set by Initialize(), not by building the back
 * end, so Initialize() has to run before IsHapticSupported() says anything useful.
 */
#include "presentation/sound/Vibration.h"

#include <fmt/format.h>

#include "engine/bridge/JavaBridge.h"
#include "foundation/diagnostics/Debugger.h"
#include "platform/native/AndroidRuntime.h"

namespace TivraModule {

namespace {
// An empty pointer means nothing is chosen yet. Instance() and SetInstance() share this slot, so
// clearing it makes the next Instance() call build a default again.
std::shared_ptr<Vibration>& Stored() {
    static std::shared_ptr<Vibration> instance;
    return instance;
}
}  // namespace

Vibration& Vibration::Instance() {
    auto& instance = Stored();
    if (!instance) {
        if (TivraPlatform::AndroidRuntime::IsRunningOnAndroid()) {
            instance = std::make_shared<VibrationAndroid>();
        } else {
            instance = std::make_shared<VibrationDesktop>();
        }
    }
    // The slot keeps ownership. A reference held across SetInstance() dangles unless somebody else
    // shares the old object.
    return *instance;
}

void Vibration::SetInstance(std::shared_ptr<Vibration> instance) {
    Stored() = std::move(instance);
}

VibrationAndroid::VibrationAndroid() {
    // The handles are taken once; a bridge failure leaves them null, so vibration is
    // reported as unsupported instead of failing later.
    try {
        currentActivity_ = engine::JavaBridge::CurrentActivity();
        if (currentActivity_) {
            vibrator_ =
                engine::JavaBridge::Call(currentActivity_, "getSystemService", {"vibrator"}).AsObject();
        }
    } catch (const std::exception& e) {
        Debugger::Warning(fmt::format("VibrationAndroid : {}", e.what()));
        vibrator_ = {};
    }
}

void VibrationAndroid::Initialize() {
    isHapticSupported = static_cast<bool>(vibrator_);
}

void VibrationAndroid::Vibrate(std::int64_t androidMillisecs, IOSVibrationType) {
    if (!vibrator_) return;
    engine::JavaBridge::Call(vibrator_, "vibrate", {engine::JavaValue(androidMillisecs)});
}

void VibrationDesktop::Initialize() {
    isHapticSupported = true;
}

void VibrationDesktop::Vibrate(std::int64_t androidMillisecs, IOSVibrationType iosVibrationType) {
    Debugger::Debug(fmt::format("Vibrate : no haptics on this device ({} ms, type {})", androidMillisecs,
                                static_cast<int>(iosVibrationType)));
}

}  // namespace TivraModule
