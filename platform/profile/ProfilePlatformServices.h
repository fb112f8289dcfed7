#pragma once
// The foundation's view of the platform, answered by the profile: its log and cheat flags,
// the device's vendor id, and the stored install time under "installed".
#include <optional>
#include <string>

#include "foundation/diagnostics/PlatformPorts.h"

namespace TivraPlatform {

class ProfilePlatformServices final : public TivraModule::IPlatformServices {
  public:
    bool IsLogLocal() override;
    bool IsEnableCheat() override;
    std::string VID() override;
    std::optional<std::string> InstallTime() override;
};

}  // namespace TivraPlatform
