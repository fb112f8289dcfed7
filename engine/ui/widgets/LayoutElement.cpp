/*
 * Answers what minimum, preferred and flexible size a rectangle has on an axis. Value first asks
 * an enabled LayoutElement and falls back to the sizes the object's group, text and image report.
 * A group reports stored totals, so they must have been calculated for that axis before the query;
 * the layout pass ensures this by visiting children before parents.
 */
#include "engine/ui/widgets/LayoutElement.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/LayoutGroup.h"

namespace engine {
namespace {

enum class Kind { Min, Preferred, Flexible };

LayoutElement* ElementOf(RectTransform* rect) {
    auto* e = rect->GetComponent<LayoutElement>();
    return e != nullptr && e->enabled() ? e : nullptr;
}

// The largest value the object's own sizers report (0 when none does).
float OwnValue(RectTransform* rect, int axis, Kind kind) {
    // Starting at 0 also turns a grid's flexible total of -1 into 0.
    float v = 0;
    if (auto* group = rect->GetComponent<LayoutGroup>(); group != nullptr && group->enabled()) {
        float g = kind == Kind::Min         ? group->totalMinSize(axis)
                  : kind == Kind::Preferred ? group->totalPreferredSize(axis)
                                            : group->totalFlexibleSize(axis);
        v = std::fmax(v, g);
    }
    if (kind == Kind::Preferred) {
        if (auto* text = rect->GetComponent<Text>(); text != nullptr && text->enabled()) {
            v = std::fmax(v, axis == 0 ? text->preferredWidth() : text->preferredHeight());
        }
        if (auto* image = rect->GetComponent<Image>();
            image != nullptr && image->enabled() && image->sprite()) {
            float ppu = image->pixelsPerUnit();
            // A sprite 200 pixels wide at 2 pixels per unit asks for 100. A ratio of zero or less
            // gives no usable size, so the image then adds nothing.
            if (ppu > 0) {
                Rect r = image->sprite()->rect();
                v = std::fmax(v, (axis == 0 ? r.width : r.height) / ppu);
            }
        }
    }
    return v;
}

float Value(RectTransform* rect, int axis, Kind kind) {
    if (rect == nullptr) return 0;
    if (LayoutElement* e = ElementOf(rect)) {
        float set = kind == Kind::Min         ? (axis == 0 ? e->minWidth : e->minHeight)
                    : kind == Kind::Preferred ? (axis == 0 ? e->preferredWidth : e->preferredHeight)
                                              : (axis == 0 ? e->flexibleWidth : e->flexibleHeight);
        // Each field stands alone and wins even when smaller than the object's own value: 0 counts
        // as set, while -1 leaves that one size to OwnValue.
        if (set >= 0) return set;
    }
    return OwnValue(rect, axis, kind);
}

}  // namespace

void LayoutElement::ReadProperties(const TemplateProperties& p) {
    ignoreLayout = p.Get<bool>("ignoreLayout", ignoreLayout);
    minWidth = p.Get<float>("minWidth", minWidth);
    minHeight = p.Get<float>("minHeight", minHeight);
    preferredWidth = p.Get<float>("preferredWidth", preferredWidth);
    preferredHeight = p.Get<float>("preferredHeight", preferredHeight);
    flexibleWidth = p.Get<float>("flexibleWidth", flexibleWidth);
    flexibleHeight = p.Get<float>("flexibleHeight", flexibleHeight);
}

float LayoutUtility::GetMinSize(RectTransform* rect, int axis) {
    return Value(rect, axis, Kind::Min);
}

float LayoutUtility::GetPreferredSize(RectTransform* rect, int axis) {
    // A minimum of 120 with a preferred size of 80 gives 120.
    return std::fmax(GetMinSize(rect, axis), Value(rect, axis, Kind::Preferred));
}

float LayoutUtility::GetFlexibleSize(RectTransform* rect, int axis) {
    return Value(rect, axis, Kind::Flexible);
}

bool LayoutUtility::TakesPartInLayout(RectTransform* rect) {
    if (rect == nullptr || !rect->gameObject()->activeInHierarchy()) return false;
    // A disabled element counts as absent, so its ignoreLayout has no effect.
    LayoutElement* e = ElementOf(rect);
    return e == nullptr || !e->ignoreLayout;
}

}  // namespace engine
