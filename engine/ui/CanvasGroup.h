#pragma once
// A group opacity (and interaction switches) for everything under an object: alphas of
// nested groups multiply unless a group ignores its parents.
#include "engine/core/Component.h"
#include "engine/tween/TweenTargets.h"

namespace engine {

class CanvasGroup : public Behaviour, public IAlphaTarget {
  public:
    float alpha() const override { return alpha_; }
    // Clamped to [0, 1].
    void SetAlpha(float alpha) override;
    bool interactable() const { return interactable_; }
    void SetInteractable(bool value) { interactable_ = value; }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool value) { blocksRaycasts_ = value; }
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool value) { ignoreParentGroups_ = value; }

    // The opacity an object's graphics get from the groups above and on it.
    static float InheritedAlpha(const GameObject* object);
    // False when an enabled group on the way up is not interactable (or blocks nothing).
    static bool InheritedInteractable(const GameObject* object);
    static bool InheritedBlocksRaycasts(const GameObject* object);

    // "alpha", "interactable", "blocksRaycasts", "ignoreParentGroups".
    void ReadProperties(const TemplateProperties& properties) override;

  private:
    float alpha_ = 1.0f;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

}  // namespace engine
