#pragma once
// Clips a particle effect inside a masked interface area to the world rectangle of its
// nearest rectangular mask, through the "_ClipRect" and "_UseClipRect" values of the
// particle renderer's own material. Whoever moves the mask calls SetClip again.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Material.h"

namespace engine {
class RectMask2D;
}

namespace TivraModule {

class ParticleMask : public engine::Behaviour {
  public:
    void SetClip();

    engine::RectMask2D* Mask() const { return mask.Get(); }
    const std::shared_ptr<engine::Material>& ClipMaterial() const { return mt; }

  protected:
    // Without a particle renderer here or a rectangular mask above, it fails and cannot clip.
    void Awake() override;

  private:
    engine::Ref<engine::RectMask2D> mask;
    std::shared_ptr<engine::Material> mt;
};

}  // namespace TivraModule
