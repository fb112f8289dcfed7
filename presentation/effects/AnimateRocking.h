#pragma once
// A decorative swing (gift boxes): while shown, the object rocks between 10 and -10
// degrees, half a second each way.
#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

namespace Screens {

class AnimateRocking : public engine::Behaviour {
  public:
    AnimateRocking();
    engine::Tween tweener;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { tweener.Kill(); }
};

}  // namespace Screens
