#pragma once
// The drawing order of an older 3D text, kept by the MeshRenderer on its object.
#include <cstdint>

namespace engine {
class TextMesh;
}

namespace TivraModule {

struct TextMeshExtension {
    // Success also when the object has no mesh renderer (an error line, nothing changes).
    static std::int32_t SetSortingOrder(engine::TextMesh* textMesh, std::int32_t order);
    // 0 without a mesh renderer; `order` is not used.
    static std::int32_t GetSortingOrder(engine::TextMesh* textMesh, std::int32_t order);
};

}  // namespace TivraModule
