#pragma once
// Shrinks the drop shadows under a button's target graphic to nothing while the button is
// pressed with the pointer over it and grows them back when it is released or left, so
// the button seems pushed down. Both runs go the whole way (base to zero, zero to base)
// in game time; only their duration shortens with the part still to go.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/input/PointerEventData.h"

namespace engine {
class Selectable;
class Shadow;
}  // namespace engine

namespace TivraModule {

class SelectableEffectShadow : public engine::Behaviour,
                               public engine::IPointerEnterHandler,
                               public engine::IPointerExitHandler,
                               public engine::IPointerDownHandler,
                               public engine::IPointerUpHandler {
  public:
    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    engine::Selectable* selectableTarget();
    std::vector<engine::Shadow*> shadows();
    // The offset the shadow had when the component was created.
    engine::Vector2 BaseDistance(const engine::Shadow* shadow) const;
    bool IsShrinking(const engine::Shadow* shadow) const;
    bool IsGrowing(const engine::Shadow* shadow) const;

    void OnPointerEnter(engine::PointerEventData& data) override;
    void OnPointerExit(engine::PointerEventData& data) override;
    void OnPointerDown(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

  private:
    struct Run {
        bool running = false;
        float elapsed = 0;
        float duration = 0;
        int startFrame = -1;  // its first step ran in the start call
    };
    struct Entry {
        engine::Ref<engine::Shadow> shadow;
        engine::Vector2 base;
        Run down;  // shrink
        Run up;    // grow back
    };

    void LookUp();
    float FadeDuration();
    void StartShrink(Entry& entry);
    void StartGrow(Entry& entry);
    // One frame of a run; false once it has ended.
    bool StepShrink(Entry& entry);
    bool StepGrow(Entry& entry);

    bool hovered_ = false;
    bool pressed_ = false;
    bool lookedUp_ = false;
    engine::Ref<engine::Selectable> selectableTarget_;
    std::vector<Entry> entries_;
};

}  // namespace TivraModule
