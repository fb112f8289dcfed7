#pragma once
// What framework objects that are no components implement to hear the application's focus,
// pause and quit events and the engine's GUI passes. Listeners must be engine objects
// (engine::Object), so the registry can tell when one is gone.
#include <cstdint>

namespace TivraPlatform {

class IApplicationEventListener {
  public:
    virtual ~IApplicationEventListener() = default;
    // Position in the delivery order; lower first.
    virtual std::int32_t callbackOrder() = 0;
    virtual std::int32_t OnApplicationFocus(bool focus) = 0;
    // True: going to the background; false: back in front.
    virtual std::int32_t OnApplicationPause(bool pause) = 0;
    virtual std::int32_t OnApplicationQuit() = 0;
};

class IGuiListener {
  public:
    virtual ~IGuiListener() = default;
    // Once per GUI pass of the engine (which may come several times a frame).
    virtual std::int32_t OnGUI() = 0;
};

}  // namespace TivraPlatform
