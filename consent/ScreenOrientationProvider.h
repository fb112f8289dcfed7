#pragma once
// The screen orientation the account popups lay themselves out for. The default reads the
// engine's current orientation; tests and the consent subsystem may install another.
#include "engine/render/Display.h"

namespace Consent {

class IScreenOrientationProvider {
  public:
    virtual ~IScreenOrientationProvider() = default;
    virtual engine::ScreenOrientation GetOrientation() const = 0;
};

class ScreenOrientationProvider : public IScreenOrientationProvider {
  public:
    engine::ScreenOrientation GetOrientation() const override { return engine::Display::orientation(); }
};

}  // namespace Consent
