#pragma once
// Keyframed properties of an object and its children, with frame events, read from JSON:
//   {"frameRate": 60, "length": 20, "loop": false,
//    "curves": [{"path": "Image", "property": "color.a", "keys": [[0, 1], [6, 0.5]]}],
//    "events": [{"frame": 6, "function": "OnMergeAniTrigger"}]}
// Keys are [frame, value] or {"frame": f, "value": v}; "interpolation" is "linear"
// (default) or "constant". "length" (frames) defaults to the last key or event.
// Properties: localPosition.x|y|z, localScale.x|y|z, localEulerAngles.x|y|z,
// anchoredPosition.x|y, sizeDelta.x|y, color.r|g|b|a, alpha and active.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class GameObject;

enum class CurveInterpolation { Linear, Constant };

struct AnimationKey {
    float frame = 0;
    float value = 0;
};

struct AnimationCurve {
    std::string path;  // child path from the animated object; "" is the object itself
    std::string property;
    std::vector<AnimationKey> keys;  // sorted by frame, never empty
    CurveInterpolation interpolation = CurveInterpolation::Linear;

    float Evaluate(float frame) const;
};

struct AnimationEvent {
    int frame = 0;
    std::string function;  // a message registered on the animated object's components
};

class AnimationClip : public Object {
  public:
    // nullptr (and an error naming the clip) when the JSON is not a valid clip.
    // With `failure` given, the reason goes there instead of to the console.
    static std::shared_ptr<AnimationClip> FromJson(std::string name, const nlohmann::ordered_json& json,
                                                   std::string* failure = nullptr);
    static std::shared_ptr<AnimationClip> Parse(std::string name, std::string_view text,
                                                std::string* failure = nullptr);
    // Resources::Load<AnimationClip> with the loader installed.
    static std::shared_ptr<AnimationClip> Load(std::string_view path);

    float frameRate() const { return frameRate_; }
    float frameCount() const { return frames_; }
    double length() const { return frames_ / frameRate_; }  // seconds
    bool loop() const { return loop_; }
    const std::vector<AnimationCurve>& curves() const { return curves_; }
    const std::vector<AnimationEvent>& events() const { return events_; }  // sorted by frame
    double EventTime(const AnimationEvent& event) const { return event.frame / frameRate_; }

    // Writes every curve's value at `seconds` (clamped into the clip) under `root`.
    // Curves whose object or property is missing are skipped.
    void Sample(GameObject* root, double seconds) const;

  private:
    float frameRate_ = 60;
    float frames_ = 0;
    bool loop_ = false;
    std::vector<AnimationCurve> curves_;
    std::vector<AnimationEvent> events_;
};

}  // namespace engine
