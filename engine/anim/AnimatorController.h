#pragma once
// The state machine an Animator runs, read from JSON:
//   {"layers": [{"name": "Base", "defaultState": "Idle",
//     "states": [{"name": "Idle", "clip": "Anim/Idle"},
//                {"name": "Merge2", "clip": {...inline clip...}, "speed": 1}],
//     "transitions": [{"from": "Any", "to": "Merge2", "trigger": "Merge"},
//                     {"from": "Merge2", "to": "Idle", "exitTime": 1}]}]}
// A clip is a Resources name or an inline clip object. A transition fires when its
// trigger is set (and consumes it) and, with "exitTime", once the state's normalized time
// reaches it. "from" "Any" (or omitted) means from every state.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Object.h"

namespace engine {

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;  // may be null: an empty state
    float speed = 1;
};

struct AnimatorTransition {
    std::string from;  // empty: any state
    std::string to;
    std::string trigger;            // empty: none
    std::optional<float> exitTime;  // normalized
};

struct AnimatorLayer {
    std::string name;
    std::string defaultState;  // the first state when not given
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;

    const AnimatorState* FindState(std::string_view name) const;
};

class AnimatorController : public Object {
  public:
    // nullptr (and an error naming the controller) when the JSON is not a valid one.
    // With `failure` given, the reason goes there instead of to the console.
    static std::shared_ptr<AnimatorController> FromJson(std::string name, const nlohmann::ordered_json& json,
                                                        std::string* failure = nullptr);
    static std::shared_ptr<AnimatorController> Parse(std::string name, std::string_view text,
                                                     std::string* failure = nullptr);
    // Resources::Load<AnimatorController> with the loader installed.
    static std::shared_ptr<AnimatorController> Load(std::string_view path);

    const std::vector<AnimatorLayer>& layers() const { return layers_; }

  private:
    std::vector<AnimatorLayer> layers_;
};

}  // namespace engine
