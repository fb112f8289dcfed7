/*
 * Passes the world corners of a mask to a particle material as shader values. Awake finds the
 * material and the mask once and then calls SetClip, which reads the corners afresh on each call,
 * so later calls need no new lookup. A missing piece throws instead of leaving the effect
 * unclipped unnoticed.
 */
#include "presentation/popupanim/ParticleMask.h"

#include "engine/core/GameObject.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/render/Vector4.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/widgets/RectMask2D.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {

void ParticleMask::Awake() {
    auto* renderer = GetComponent<engine::ParticleSystemRenderer>();
    if (renderer == nullptr) throw NullReferenceException("ParticleMask: no ParticleSystemRenderer");
    mt = renderer->material();
    mask = gameObject()->GetComponentInParent<engine::RectMask2D>(true);
    if (mask.Get() == nullptr) throw NullReferenceException("ParticleMask: no RectMask2D above");
    SetClip();
}

void ParticleMask::SetClip() {
    engine::RectMask2D* area = mask.Get();
    if (area == nullptr || mt == nullptr) throw NullReferenceException("ParticleMask: nothing to clip with");
    auto* rect = dynamic_cast<engine::RectTransform*>(area->transform());
    if (rect == nullptr) throw NullReferenceException("ParticleMask: the mask has no RectTransform");
    // Bottom-left, top-left, top-right, bottom-right.
    const auto corners = rect->GetWorldCorners();
    // Opposite corners describe the whole rectangle while it is not rotated: (1, 2) and (5, 4) are
    // packed as 1, 2, 5, 4.
    mt->SetVector("_ClipRect", engine::Vector4{corners[0].x, corners[0].y, corners[2].x, corners[2].y});
    mt->SetFloat("_UseClipRect", 1.0f);
}

}  // namespace TivraModule
