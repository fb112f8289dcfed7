#pragma once
// A module's context: registered before the first scene and initialised, in registration
// order, by the platform's fourth start-up step.
#include <cstdint>

namespace TivraPlatform {

class IModuleContext {
  public:
    virtual ~IModuleContext() = default;
    // The registry ignores the status.
    virtual std::int32_t Initialize() = 0;
};

}  // namespace TivraPlatform
