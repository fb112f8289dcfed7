#pragma once
// Base of the device implementations behind NativeInterface: every operation has a harmless
// default (the base alert writes "SystemAlert {title} Fail : Not Impl." and never calls back),
// and an implementation overrides what its device can do. Each default runs under the guard.
#include <cstdint>
#include <functional>
#include <string>

namespace TivraPlatform {

class NativeInterfaceBase {
  public:
    using AlertCallback = std::function<void(bool positive)>;

    virtual ~NativeInterfaceBase() = default;

    virtual bool IsMusicPlaying();
    // "KR".
    virtual std::string GetCurrentLocaleID();
    // The engine's application version and identifier.
    virtual std::string GetBundleVersion();
    virtual std::string GetBundleIdentifier();
    // "empty".
    virtual std::string VendorIdentifier();
    virtual std::string AdvertiserIdentifier();
    virtual std::int32_t SystemAlert(const std::string& title, const std::string& message,
                                     const std::string& positiveButton, const std::string& negativeButton,
                                     AlertCallback callback);
    // 999999999 as a float (1.0e9): unknown.
    virtual float GetUsedMemoryByMegabytes();

  protected:
    NativeInterfaceBase() = default;
};

}  // namespace TivraPlatform
