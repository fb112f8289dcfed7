/*
 * Overrides the material an image renders with to invert its stencil test.
 */
#include "navigation/periphery/CutoutMaskUI.h"

#include "engine/ui/widgets/Mask.h"

namespace Navlor {

std::shared_ptr<engine::Material> CutoutMaskUI::materialForRendering() const {
    std::shared_ptr<engine::Material> ordinary = engine::Image::materialForRendering();
    if (!ordinary) return ordinary;
    // Changing a copy leaves the ordinary material intact for whatever else draws with it.
    std::shared_ptr<engine::Material> cutout = engine::Material::Copy(*ordinary);
    if (cutout) cutout->SetInt("_StencilComp", engine::Mask::kStencilNotEqual);
    return cutout;
}

}  // namespace Navlor
