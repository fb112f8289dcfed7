#pragma once
// A component that changes the safe area an ExtensibleSafeArea on the same element fits
// its anchors to: first in screen pixels, then in fractions of the screen.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace TivraModule {

class AbstractSafeAreaExtension : public engine::Behaviour {
  public:
    // True when the safe area must be recomputed now (asked every frame).
    virtual bool NeedUpdate() = 0;
    virtual std::int32_t ChangeSafeAreaInPixel(engine::Rect& safeArea) = 0;
    virtual std::int32_t ChangeSafeAreaInRatio(engine::Rect& safeArea) = 0;
};

}  // namespace TivraModule
