#pragma once
// World positions to positions on an interface canvas, in reference-resolution units.
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace engine {
class Canvas;
class RectTransform;
}  // namespace engine

namespace TivraModule {

class UiConvertUtils {
  public:
    // Without a canvas or a camera: the error on the console and worldPos unchanged.
    static engine::Vector3 ConvertToUiPosition(engine::Vector3 worldPos, engine::Canvas* upperParentCanvas);
    // uiPos divided by the height ratio of GetCanvasRealSizeRatio.
    static engine::Vector3 AdjustUiPositionToRealCanvasSize(engine::RectTransform* rectArea,
                                                            engine::Vector3 uiPos);
    // (canvas width / reference width, canvas height / reference height); (1, 1) with a
    // warning when the hierarchy has no canvas or no canvas scaler to measure by.
    static engine::Vector2 GetCanvasRealSizeRatio(engine::RectTransform* rectArea);

    // The first T under the element's root: the root itself, then its active
    // descendants depth-first.
    template <typename T>
    static T* GetHighestComponentInHierarchy(engine::Transform* transform) {
        if (transform == nullptr) return nullptr;
        engine::Transform* root = transform->root();
        if (root == nullptr) return nullptr;
        if (T* found = root->GetComponent<T>()) return found;
        return FindInDescendants<T>(root);
    }

  private:
    template <typename T>
    static T* FindInDescendants(engine::Transform* parent) {
        for (int i = 0; i < parent->childCount(); ++i) {
            engine::Transform* child = parent->GetChild(i);
            if (child == nullptr || !child->gameObject()->activeInHierarchy()) continue;
            if (T* found = child->GetComponent<T>()) return found;
            if (T* found = FindInDescendants<T>(child)) return found;
        }
        return nullptr;
    }
};

}  // namespace TivraModule
