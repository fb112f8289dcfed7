#pragma once
// A button that tints every graphic under its target graphic (itself included) with the
// colour of its state, taken without the colour multiplier, in unscaled time.
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/widgets/Button.h"

namespace TivraModule {

class ButtonGraphics : public engine::Button {
  public:
    // Looked up on first use and kept.
    std::vector<engine::Graphic*> graphics();

  protected:
    void DoStateTransition(engine::SelectionState state, bool instant) override;

  private:
    bool lookedUp_ = false;
    std::vector<engine::Ref<engine::Graphic>> graphics_;
};

}  // namespace TivraModule
