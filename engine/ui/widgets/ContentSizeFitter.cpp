/*
 * Resizes an object's own rectangle, one axis per SetLayout call, to the minimum or preferred size
 * that LayoutUtility reports. The other layout controllers on the object are recalculated first,
 * so the size read is not a stale one.
 */
#include "engine/ui/widgets/ContentSizeFitter.h"

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/widgets/LayoutElement.h"
#include "engine/ui/widgets/WidgetsModule.h"

namespace engine {
namespace {

ContentSizeFitter::FitMode ParseFit(const TemplateProperties& p, const char* key,
                                    ContentSizeFitter::FitMode fallback) {
    // A missing key keeps the fallback silently, while an unknown name keeps it and reports an
    // error. ReadProperties passes the present mode as the fallback.
    if (!p.Has(key)) return fallback;
    std::string v = p.GetString(key);
    if (v == "Unconstrained") return ContentSizeFitter::FitMode::Unconstrained;
    if (v == "MinSize") return ContentSizeFitter::FitMode::MinSize;
    if (v == "PreferredSize") return ContentSizeFitter::FitMode::PreferredSize;
    p.ReportError(key, "is not Unconstrained, MinSize or PreferredSize");
    return fallback;
}

}  // namespace

ContentSizeFitter::ContentSizeFitter() {
    WidgetsModule::Install();
}

void ContentSizeFitter::SetLayout(int axis) {
    FitMode fit = axis == 0 ? horizontalFit : verticalFit;
    // An unconstrained axis is left before any recalculation, so its size stays as set elsewhere.
    if (fit == FitMode::Unconstrained) return;
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (rt == nullptr) return;
    // The content's own input for this axis must be current before it is read.
    for (ILayoutController* c : GetComponents<ILayoutController>()) {
        // The fitter skips itself because its own CalculateLayoutInput is empty and has nothing to
        // contribute.
        if (c != this) c->CalculateLayoutInput(axis);
    }
    float size = fit == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis)
                                         : LayoutUtility::GetPreferredSize(rt, axis);
    rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical,
                                  size);
}

void ContentSizeFitter::ReadProperties(const TemplateProperties& p) {
    horizontalFit = ParseFit(p, "horizontalFit", horizontalFit);
    verticalFit = ParseFit(p, "verticalFit", verticalFit);
}

}  // namespace engine
