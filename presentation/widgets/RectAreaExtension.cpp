/*
 * Averages two opposite world corners for the centre and subtracts them for the size: corners (1,
 * 2) and (5, 4) give centre (3, 3) and size (4, 2).
 */
#include "presentation/widgets/RectAreaExtension.h"

#include "engine/core/Console.h"
#include "engine/ui/RectTransform.h"

namespace TivraModule {

engine::Bounds RectAreaExtension::GetBounds(const engine::RectTransform* rt) {
    if (rt == nullptr) {
        engine::Console::LogError("GetBounds: rectTransform is null");
        return {};
    }
    auto corners = rt->GetWorldCorners();
    engine::Vector3 lo = corners[0], hi = corners[2];
    return {{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, 0}, {hi.x - lo.x, hi.y - lo.y, 0}};
}

}  // namespace TivraModule
