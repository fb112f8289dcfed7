/*
 * Reports its rectangle's world corners for clipping and keeps pointer hits to the same rectangle;
 * without a RectTransform or while inactive it offers no corners and lets every hit through.
 */
#include "engine/ui/widgets/RectMask2D.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

bool RectMask2D::GetClipCorners(Vector3 (&worldCorners)[4]) const {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    // On false the corners are left unwritten, so check the result first.
    if (rt == nullptr || !isActiveAndEnabled()) return false;
    auto corners = rt->GetWorldCorners();
    for (int i = 0; i < 4; ++i) worldCorners[i] = corners[static_cast<std::size_t>(i)];
    return true;
}

bool RectMask2D::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (rt == nullptr || !isActiveAndEnabled()) return true;
    return RectTransformUtility::RectangleContainsScreenPoint(rt, screenPoint, eventCamera);
}

}  // namespace engine
