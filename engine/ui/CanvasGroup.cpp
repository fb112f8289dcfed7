/*
 * Combines the canvas groups on an object and its ancestors into one opacity and two switches. The
 * three static queries share one walk: upwards from the object, skipping disabled groups, and
 * ending after the first object with an enabled group that ignores its parents. Nothing is cached,
 * so a change shows at the next query.
 */
#include "engine/ui/CanvasGroup.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"

namespace engine {

// NaN becomes 0, since one NaN would spread through the product to everything below the group.
void CanvasGroup::SetAlpha(float alpha) {
    alpha_ = std::isnan(alpha) ? 0.0f : Mathf::Clamp01(alpha);
}

float CanvasGroup::InheritedAlpha(const GameObject* object) {
    float alpha = 1.0f;
    for (const GameObject* go = object; go != nullptr;) {
        bool stop = false;
        // The stop flag takes effect after this loop, so other groups on the same object still
        // count. With 0.5 on the object, an ignoring 0.8 on its parent and 0.1 above that, the
        // result is 0.4.
        for (CanvasGroup* g : go->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            alpha *= g->alpha();
            if (g->ignoreParentGroups()) stop = true;
        }
        if (stop) break;
        Transform* parent = go->transform()->parent();
        go = parent != nullptr ? parent->gameObject() : nullptr;
    }
    return alpha;
}

bool CanvasGroup::InheritedInteractable(const GameObject* object) {
    for (const GameObject* go = object; go != nullptr;) {
        bool stop = false;
        for (CanvasGroup* g : go->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            // Tested before the ignore flag, so a group that ignores its parents still applies its
            // own switch.
            if (!g->interactable()) return false;
            if (g->ignoreParentGroups()) stop = true;
        }
        if (stop) break;
        Transform* parent = go->transform()->parent();
        go = parent != nullptr ? parent->gameObject() : nullptr;
    }
    return true;
}

bool CanvasGroup::InheritedBlocksRaycasts(const GameObject* object) {
    for (const GameObject* go = object; go != nullptr;) {
        bool stop = false;
        for (CanvasGroup* g : go->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (!g->blocksRaycasts()) return false;
            if (g->ignoreParentGroups()) stop = true;
        }
        if (stop) break;
        Transform* parent = go->transform()->parent();
        go = parent != nullptr ? parent->gameObject() : nullptr;
    }
    return true;
}

void CanvasGroup::ReadProperties(const TemplateProperties& p) {
    // Goes through SetAlpha so that template values are clamped too: 1.5 is stored as 1.
    SetAlpha(p.Get<float>("alpha", alpha_));
    interactable_ = p.Get<bool>("interactable", interactable_);
    blocksRaycasts_ = p.Get<bool>("blocksRaycasts", blocksRaycasts_);
    ignoreParentGroups_ = p.Get<bool>("ignoreParentGroups", ignoreParentGroups_);
}

}  // namespace engine
