/*
 * Reads and writes the sorting order of a 3D text through the MeshRenderer found on the same
 * object. Both calls look the renderer up afresh through one helper, keep no state, and log the
 * same error line when there is none.
 */
#include "presentation/texteffects/TextMeshExtension.h"

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/TextMesh.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {
namespace {

constexpr const char* kNoRenderer = "Meshtext.SetSortingOrder : Could not found 'MeshRenderer'.";

// Keeps two cases apart: a null text is a caller's mistake and throws into the calling method's
// guard, while a null result only means the object has no renderer, which the callers log.
engine::MeshRenderer* RendererOf(engine::TextMesh* textMesh) {
    if (textMesh == nullptr) throw ArgumentException("textMesh is null", "textMesh");
    return textMesh->GetComponent<engine::MeshRenderer>();
}

}  // namespace

std::int32_t TextMeshExtension::SetSortingOrder(engine::TextMesh* textMesh, std::int32_t order) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        if (engine::MeshRenderer* renderer = RendererOf(textMesh))
            renderer->SetSortingOrder(order);
        else
            engine::Console::LogError(kNoRenderer);
        return TivraConstants::Success;
    };
}

std::int32_t TextMeshExtension::GetSortingOrder(engine::TextMesh* textMesh, std::int32_t) {
    return TIVRA_GUARD_ZERO(Utility) {
        if (engine::MeshRenderer* renderer = RendererOf(textMesh))
            return std::int32_t{renderer->sortingOrder()};
        engine::Console::LogError(kNoRenderer);
        return std::int32_t{0};
    };
}

}  // namespace TivraModule
