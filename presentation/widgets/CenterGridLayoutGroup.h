#pragma once
// The grid layout group with its last, incomplete line aligned as a block of its own
// length: with a centred child alignment a short last row stands centred under the full
// rows. A full last line gives the plain grid.
#include "engine/ui/widgets/LayoutGroup.h"

namespace TivraModule {

class CenterGridLayoutGroup : public engine::GridLayoutGroup {
  public:
    void SetLayout(int axis) override;
};

}  // namespace TivraModule
