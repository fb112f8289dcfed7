#pragma once
// Runs an AnimatorController on its object: one current state per layer, advanced each
// Update by the frame delta, its clip sampled onto the object's children, its frame
// events sent as messages (the frame number is the argument) to the object's components.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"

namespace engine {

enum class AnimatorUpdateMode { Normal, UnscaledTime };

struct AnimatorStateInfo {
    std::string name;           // empty when the layer has no state
    double normalizedTime = 0;  // time in the state over the clip's length; past 1 once it ends or loops
    double length = 0;          // seconds
    bool loop = false;

    bool IsName(std::string_view stateName) const { return name == stateName; }
};

class Animator : public Behaviour {
  public:
    // Registers the clip and controller loaders (".json") and the template component.
    static void Install();

    Animator();

    // Every layer enters its default state from the start.
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }

    int layerCount() const { return static_cast<int>(layers_.size()); }
    int GetLayerIndex(std::string_view layerName) const;  // -1 when none
    bool HasState(int layer, std::string_view state) const;

    // Plays the state from `normalizedTime` on the layer, or with layer -1 on the first
    // layer that has it. False (and a warning) when there is no such state.
    bool Play(std::string_view state, int layer = -1, float normalizedTime = 0);

    // Triggers stay set until a transition uses them or they are reset.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    std::string GetCurrentStateName(int layer = 0) const { return GetCurrentAnimatorStateInfo(layer).name; }

    float speed() const { return speed_; }
    void SetSpeed(float speed);  // 0..1000; others are ignored
    AnimatorUpdateMode updateMode() const { return updateMode_; }
    void SetUpdateMode(AnimatorUpdateMode mode) { updateMode_ = mode; }

    // Advances every layer by `seconds`; Update does this with the frame's delta.
    void Step(double seconds);

    void ReadProperties(const TemplateProperties& properties) override;

  protected:
    void Update() override;

  private:
    struct Layer {
        const AnimatorState* state = nullptr;
        double time = 0;        // seconds in the state, not wrapped
        double cycleStart = 0;  // where the current loop of the clip began
        std::size_t nextEvent = 0;
        // The state's own, kept here so a clipless state's step stays in this layer.
        float stateSpeed = 1;
        bool stateHasClip = false;
    };

    void Enter(std::size_t layer, const AnimatorState* state, double normalizedTime);
    // Fires the first transition whose conditions hold; true when one did.
    bool TryTransition(std::size_t layer);
    // False when an event handler changed the state (or removed this animator).
    bool Advance(std::size_t layer, double seconds);

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<Layer> layers_;
    std::vector<std::string> triggers_;
    std::uint64_t generation_ = 0;  // bumped by every state entry
    bool hasTransitions_ = false;   // some layer of the controller has one
    float speed_ = 1;
    AnimatorUpdateMode updateMode_ = AnimatorUpdateMode::Normal;
};

}  // namespace engine
