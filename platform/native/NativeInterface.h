#pragma once
// The one road from the system to the device: a static facade over one implementation
// derived from NativeInterfaceBase. Every call is guarded: a failure is logged and turned
// into the operation's fixed value (absent text, Fail, -1.0e9, false); argument checks are
// advisory. Actions that hand the screen to the device record a recover point first.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/native/NativeInterfaceBase.h"

namespace TivraPlatform {

class NativeInterface {
  public:
    // What the facade needs of the platform facade, which sits above it: recording a recover
    // point (Platform.SetRecoverPoint) and whether the start-up finished. The platform core
    // installs them; with none installed no recover point is recorded.
    struct PlatformHooks {
        std::function<std::int32_t(const std::optional<std::string>& name)> setRecoverPoint;
        std::function<bool()> isInitialized;
    };
    static void SetPlatformHooks(PlatformHooks hooks);

    // Null puts the base defaults back.
    static void SetImplementation(std::shared_ptr<NativeInterfaceBase> impl);
    static std::shared_ptr<NativeInterfaceBase> Implementation();

    static bool IsMusicPlaying();
    // Asks the device only while the cached id is empty; absent after a caught failure.
    static std::optional<std::string> GetCurrentLocaleID();
    static std::optional<std::string> GetBundleVersion();
    static std::optional<std::string> GetBundleIdentifier();
    static std::optional<std::string> VendorIdentifier();
    // Recover point "alert", then the device's two-button alert; the callback gets true for
    // the positive button.
    static std::int32_t SystemAlert(const std::string& title, const std::string& message,
                                    const std::string& positiveButton, const std::string& negativeButton,
                                    NativeInterfaceBase::AlertCallback callback);
    static float GetUsedMemoryByMegabytes();

    // Whether the platform finished its start-up (false without the platform core).
    static bool IsPlatformInitialized();

    // Clears the caches, the hooks stay (tests).
    static void ResetForTests();

  private:
    static std::int32_t RecordRecoverPoint(const std::string& name);
};

}  // namespace TivraPlatform
