#pragma once
// An image drawn only outside the masks above it: its rendering material is a fresh copy
// of the ordinary one with "_StencilComp" set to "not equal", which the engine's mask
// support turns into geometry cut around the mask's shape.
#include <memory>

#include "engine/render/Material.h"
#include "engine/ui/Image.h"

namespace Navlor {

class CutoutMaskUI : public engine::Image {
  public:
    std::shared_ptr<engine::Material> materialForRendering() const override;
};

}  // namespace Navlor
