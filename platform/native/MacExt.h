#pragma once
// The macOS implementation: the base defaults except the vendor id, which is the device
// name without whitespace and parentheses ("MacExt" when that fails).
#include <string>

#include "platform/native/NativeInterfaceBase.h"

namespace TivraPlatform {

class MacExt final : public NativeInterfaceBase {
  public:
    MacExt() = default;
    std::string VendorIdentifier() override;

    // The device name source; empty restores the engine's (tests).
    static void SetDeviceNameProvider(std::function<std::string()> provider);
};

}  // namespace TivraPlatform
