#pragma once
// The sizes layout asks of a rectangle: minimum, preferred and flexible (a share of the
// space left over) per axis. A layout element sets them by hand (a negative value leaves
// it to the others) or takes its object out of layout; layout groups, texts and images
// report their own.
#include "engine/core/Component.h"

namespace engine {

class RectTransform;

class LayoutElement : public Behaviour {
  public:
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;

    // "ignoreLayout", "minWidth", "minHeight", "preferredWidth", "preferredHeight",
    // "flexibleWidth", "flexibleHeight".
    void ReadProperties(const TemplateProperties& properties) override;
};

class LayoutUtility {
  public:
    // Axis 0 is horizontal, 1 vertical.
    static float GetMinSize(RectTransform* rect, int axis);
    // Never below the minimum.
    static float GetPreferredSize(RectTransform* rect, int axis);
    static float GetFlexibleSize(RectTransform* rect, int axis);
    // Active, not ignoring layout.
    static bool TakesPartInLayout(RectTransform* rect);
};

}  // namespace engine
