#pragma once
// A decorative turn (the shine behind rewards): while shown, one clockwise turn every 20 s.
#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

namespace Screens {

class Shining : public engine::Behaviour {
  public:
    Shining();
    engine::Tween tweener;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { tweener.Kill(); }
};

}  // namespace Screens
