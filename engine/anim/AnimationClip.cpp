/*
 * Loads keyframe animation clips from JSON and poses a tree of game objects from them. Parse turns
 * text into JSON, and FromJson checks it strictly, sorts keys and events by frame and works out
 * the length; a bad input gives null and one message, not a partly filled clip. Sample then
 * converts seconds to a frame, evaluates the curves in file order and writes each value through
 * Apply. The strict loading is what lets the sampling code run without checks of its own on
 * property names or key order.
 */
#include "engine/anim/AnimationClip.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "engine/anim/Animator.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/TemplateProperties.h"
#include "engine/tween/TweenTargets.h"

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

// The names a curve may use. They must match the branches in Apply: a name listed here without a
// branch there would load and then do nothing.
constexpr std::array<std::string_view, 19> kProperties = {"localPosition.x",
                                                          "localPosition.y",
                                                          "localPosition.z",
                                                          "localScale.x",
                                                          "localScale.y",
                                                          "localScale.z",
                                                          "localEulerAngles.x",
                                                          "localEulerAngles.y",
                                                          "localEulerAngles.z",
                                                          "anchoredPosition.x",
                                                          "anchoredPosition.y",
                                                          "sizeDelta.x",
                                                          "sizeDelta.y",
                                                          "color.r",
                                                          "color.g",
                                                          "color.b",
                                                          "color.a",
                                                          "alpha",
                                                          "active"};

bool KnownProperty(std::string_view property) {
    return std::find(kProperties.begin(), kProperties.end(), property) != kProperties.end();
}

// The limit of 1e9 also keeps an event frame within a 32-bit int, whose maximum is 2147483647,
// when FromJson casts it.
float Finite(const Json& node, const char* what) {
    if (!node.is_number()) throw std::invalid_argument(fmt::format("{} is not a number", what));
    const double v = node.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > 1e9)
        throw std::invalid_argument(fmt::format("{} is out of range", what));
    return static_cast<float>(v);
}

// Gives the first component that implements T, in component order; later ones that implement it
// too are left alone. Null when there is none, and Apply then skips the value.
template <typename T>
T* FindTarget(GameObject* object) {
    for (int i = 0; i < object->componentCount(); ++i) {
        if (auto* t = dynamic_cast<T*>(object->GetComponentAt(i))) return t;
    }
    return nullptr;
}

void SetAxis(Vector3& v, char axis, float value) {
    if (axis == 'x') v.x = value;
    if (axis == 'y') v.y = value;
    if (axis == 'z') v.z = value;
}

void SetAxis(Vector2& v, char axis, float value) {
    if (axis == 'x') v.x = value;
    if (axis == 'y') v.y = value;
}

// Writes one number into one channel. Vectors and colours are read, changed in one component and
// written back, so the x, y and z curves of a property can run one after another without undoing
// each other.
void Apply(GameObject* object, const std::string& property, float value) {
    const auto dot = property.find('.');
    // "localPosition.x" has its dot at 13, giving the group "localPosition" and the axis 'x'.
    // "alpha" has no dot, so the group is the whole name and the axis stays '\0'.
    const std::string_view group = std::string_view(property).substr(0, dot);
    const char axis = dot == std::string::npos ? '\0' : property[dot + 1];
    Transform* t = object->transform();
    if (group == "localPosition") {
        Vector3 p = t->localPosition();
        SetAxis(p, axis, value);
        t->SetLocalPosition(p);
    } else if (group == "localScale") {
        Vector3 s = t->localScale();
        SetAxis(s, axis, value);
        t->SetLocalScale(s);
    } else if (group == "localEulerAngles") {
        Vector3 e = t->localEulerAngles();
        SetAxis(e, axis, value);
        t->SetLocalEulerAngles(e);
    } else if (group == "anchoredPosition") {
        if (auto* target = FindTarget<IAnchoredPositionTarget>(object)) {
            Vector2 p = target->anchoredPosition();
            SetAxis(p, axis, value);
            target->SetAnchoredPosition(p);
        }
    } else if (group == "sizeDelta") {
        if (auto* target = FindTarget<ISizeDeltaTarget>(object)) {
            Vector2 s = target->sizeDelta();
            SetAxis(s, axis, value);
            target->SetSizeDelta(s);
        }
    } else if (group == "color") {
        if (auto* target = FindTarget<IColorTarget>(object)) {
            Color c = target->color();
            if (axis == 'r') c.r = value;
            if (axis == 'g') c.g = value;
            if (axis == 'b') c.b = value;
            if (axis == 'a') c.a = value;
            target->SetColor(c);
        }
    } else if (group == "alpha") {
        if (auto* target = FindTarget<IAlphaTarget>(object)) target->SetAlpha(value);
    } else if (group == "active") {
        // 0.5 and above means active. SetActive is called on a change, not on each sample.
        const bool active = value >= 0.5f;
        if (object->activeSelf() != active) object->SetActive(active);
    }
}

// Throws on any malformed part, and FromJson turns that into its failure message. A curve that is
// returned has a known property and at least one key, with its keys in frame order.
AnimationCurve ReadCurve(const Json& node) {
    if (!node.is_object()) throw std::invalid_argument("a curve is not an object");
    AnimationCurve curve;
    curve.path = node.value("path", std::string());
    curve.property = node.value("property", std::string());
    if (!KnownProperty(curve.property)) {
        throw std::invalid_argument(fmt::format("unknown property '{}'", curve.property));
    }
    const std::string interpolation = node.value("interpolation", std::string("linear"));
    // An active curve is made constant whatever the JSON asks for. With keys (0, 0) and (10, 1),
    // linear blending would cross 0.5 and switch the object on at frame 5; held constant, it
    // switches at frame 10.
    if (interpolation == "constant" || curve.property == "active") {
        curve.interpolation = CurveInterpolation::Constant;
    } else if (interpolation != "linear") {
        throw std::invalid_argument(fmt::format("unknown interpolation '{}'", interpolation));
    }
    // The two branches differ in value category, so this is a temporary copy of the node, kept
    // alive by the reference. A missing list becomes null and fails the array check below.
    const Json& keys = node.contains("keys") ? node.at("keys") : Json();
    if (!keys.is_array() || keys.empty()) {
        throw std::invalid_argument(fmt::format("curve '{}' has no keys", curve.property));
    }
    for (const Json& key : keys) {
        AnimationKey k;
        if (key.is_array() && key.size() == 2) {
            k.frame = Finite(key[0], "a key frame");
            k.value = Finite(key[1], "a key value");
        } else if (key.is_object() && key.contains("frame") && key.contains("value")) {
            k.frame = Finite(key.at("frame"), "a key frame");
            k.value = Finite(key.at("value"), "a key value");
        } else {
            throw std::invalid_argument("a key is neither [frame, value] nor {frame, value}");
        }
        if (k.frame < 0) throw std::invalid_argument("a key frame is negative");
        curve.keys.push_back(k);
    }
    // Evaluate relies on this order for its binary search. The sort is stable so that keys on the
    // same frame keep their file order, which is how a curve expresses a sudden jump.
    std::stable_sort(curve.keys.begin(), curve.keys.end(),
                     [](const AnimationKey& a, const AnimationKey& b) { return a.frame < b.frame; });
    return curve;
}

}  // namespace

float AnimationCurve::Evaluate(float frame) const {
    if (keys.empty()) return 0;
    // Outside its keys a curve holds the first or last value; it does not extrapolate.
    if (frame <= keys.front().frame) return keys.front().value;
    if (frame >= keys.back().frame) return keys.back().value;
    // The returns above leave a frame strictly between the first and last key, so next is neither
    // the first key nor the end, and next - 1 exists. With keys (0, 0), (10, 1), (10, 5), (20, 5),
    // frame 9 blends towards 1, while frame 10 already gives 5.
    auto next = std::upper_bound(keys.begin(), keys.end(), frame,
                                 [](float f, const AnimationKey& k) { return f < k.frame; });
    auto prev = next - 1;
    if (interpolation == CurveInterpolation::Constant) return prev->value;
    const float span = next->frame - prev->frame;
    if (span <= 0) return next->value;
    // Between keys (10, 2) and (20, 6), frame 15 gives 2 + 4 * 0.5 = 4.
    return prev->value + (next->value - prev->value) * ((frame - prev->frame) / span);
}

std::shared_ptr<AnimationClip> AnimationClip::FromJson(std::string name, const Json& json,
                                                       std::string* failure) {
    try {
        if (!json.is_object()) throw std::invalid_argument("not a JSON object");
        auto clip = std::make_shared<AnimationClip>();
        // The name is copied, not moved, because the failure message below still needs it.
        clip->SetName(name);
        if (json.contains("frameRate")) clip->frameRate_ = Finite(json.at("frameRate"), "frameRate");
        if (clip->frameRate_ <= 0) throw std::invalid_argument("frameRate must be above 0");
        clip->loop_ = json.value("loop", false);
        if (json.contains("curves")) {
            if (!json.at("curves").is_array()) throw std::invalid_argument("curves is not an array");
            for (const Json& c : json.at("curves")) clip->curves_.push_back(ReadCurve(c));
        }
        float last = 0;
        // ReadCurve rejects empty key lists and sorts the rest, so the last key exists and has the
        // curve's highest frame.
        for (const auto& c : clip->curves_) last = std::max(last, c.keys.back().frame);
        if (json.contains("events")) {
            if (!json.at("events").is_array()) throw std::invalid_argument("events is not an array");
            for (const Json& e : json.at("events")) {
                if (!e.is_object() || !e.contains("frame") || !e.contains("function")) {
                    throw std::invalid_argument("an event needs a frame and a function");
                }
                const float frame = Finite(e.at("frame"), "an event frame");
                // Key frames may be fractional, event frames may not: 12 passes, 12.5 is refused.
                if (frame < 0 || frame != std::floor(frame)) {
                    throw std::invalid_argument("an event frame is not a whole frame number");
                }
                clip->events_.push_back({static_cast<int>(frame), e.at("function").get<std::string>()});
                last = std::max(last, frame);
            }
            std::stable_sort(
                clip->events_.begin(), clip->events_.end(),
                [](const AnimationEvent& a, const AnimationEvent& b) { return a.frame < b.frame; });
        }
        // An explicit length counts in frames and wins even when it is shorter than the content.
        // Without it, the latest key or event decides: keys up to 30 and an event at 45 give 45.
        clip->frames_ = json.contains("length") ? Finite(json.at("length"), "length") : last;
        if (clip->frames_ < 0) throw std::invalid_argument("length is negative");
        return clip;
    } catch (const std::exception& e) {
        std::string line = fmt::format("AnimationClip '{}': {}", name, e.what());
        if (failure != nullptr)
            *failure = std::move(line);
        else
            Console::LogError(line);
        return nullptr;
    }
}

std::shared_ptr<AnimationClip> AnimationClip::Parse(std::string name, std::string_view text,
                                                    std::string* failure) {
    // Exceptions are off here, so a syntax error comes back as a discarded value and is reported
    // in the same form as the failures of FromJson.
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        std::string line = fmt::format("AnimationClip '{}': not valid JSON", name);
        if (failure != nullptr)
            *failure = std::move(line);
        else
            Console::LogError(line);
        return nullptr;
    }
    return FromJson(std::move(name), json, failure);
}

std::shared_ptr<AnimationClip> AnimationClip::Load(std::string_view path) {
    // Runs before the lookup on each load, so Install has to tolerate being called repeatedly.
    Animator::Install();
    return Resources::Load<AnimationClip>(path);
}

// Sets the pose for one moment; it neither wraps the time for looping clips nor fires events, so
// the caller has to do both. If two curves drive the same property of the same object, the later
// one in the file wins.
void AnimationClip::Sample(GameObject* root, double seconds) const {
    if (root == nullptr) return;
    // Times before 0 give the first frame and times past the end the last one. At a frame rate of
    // 30, 0.5 seconds is frame 15.
    const double clamped = std::clamp(seconds, 0.0, length());
    const auto frame = static_cast<float>(clamped * frameRate_);
    for (const auto& curve : curves_) {
        GameObject* target = ResolveTemplatePath(root, curve.path);
        // A path that resolves to nothing skips its own curve, and the others still apply.
        if (target == nullptr) continue;
        Apply(target, curve.property, curve.Evaluate(frame));
    }
}

}  // namespace engine
