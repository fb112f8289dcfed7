#pragma once
// The world-space box of an interface element: from its bottom-left to its top-right
// world corner (so a rotated element may give a negative size), z 0.
#include "engine/render/Bounds.h"

namespace engine {
class RectTransform;
}

namespace TivraModule {

class RectAreaExtension {
  public:
    // A null element gives an empty box and an error on the console.
    static engine::Bounds GetBounds(const engine::RectTransform* rt);
};

}  // namespace TivraModule
