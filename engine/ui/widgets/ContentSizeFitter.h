#pragma once
// Sizes its own rectangle to what its content asks for on each axis: the minimum or the
// preferred size (of a layout group, a text or a layout element on the same object).
#include "engine/core/Component.h"
#include "engine/ui/widgets/LayoutGroup.h"

namespace engine {

class ContentSizeFitter : public Behaviour, public ILayoutController {
  public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

    ContentSizeFitter();

    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void CalculateLayoutInput(int) override {}
    void SetLayout(int axis) override;

    // "horizontalFit", "verticalFit" ("Unconstrained", "MinSize", "PreferredSize").
    void ReadProperties(const TemplateProperties& properties) override;
};

}  // namespace engine
