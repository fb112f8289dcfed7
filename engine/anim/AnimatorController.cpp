/*
 * Builds a controller from JSON and checks it completely, so that an Animator can look up states
 * by name without handling broken references. Parse turns text into JSON and passes it to
 * FromJson, which reads each layer's states, then its default state, then its transitions, in that
 * order because the later parts are checked against the states. The helpers report problems by
 * throwing, and FromJson turns any of these into one message and a null result. One bad entry
 * therefore rejects the whole controller rather than leaving a partial one.
 */
#include "engine/anim/AnimatorController.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

#include "engine/anim/Animator.h"
#include "engine/core/Console.h"
#include "engine/core/Resources.h"

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

// A missing key gives an empty string, which callers treat as "not given"; a key holding another
// type, null included, throws.
std::string Text(const Json& node, const char* key, const char* what) {
    if (!node.contains(key)) return {};
    if (!node.at(key).is_string())
        throw std::invalid_argument(fmt::format("{} '{}' is not a text", what, key));
    return node.at(key).get<std::string>();
}

AnimatorState ReadState(const std::string& controller, const Json& node) {
    if (!node.is_object()) throw std::invalid_argument("a state is not an object");
    AnimatorState state;
    state.name = Text(node, "name", "state");
    // Since no state has an empty name, FindState("") finds nothing, and the checks for missing
    // names further down rely on that.
    if (state.name.empty()) throw std::invalid_argument("a state has no name");
    // Leaving the clip out makes a valid empty state, but a clip that is given and fails to load
    // rejects the controller.
    if (node.contains("clip")) {
        const Json& clip = node.at("clip");
        if (clip.is_string()) {
            state.clip = AnimationClip::Load(clip.get<std::string>());
        } else {
            // The inline clip is named "controller/state", so an error about it can be traced to
            // its place.
            state.clip = AnimationClip::FromJson(controller + "/" + state.name, clip);
        }
        if (!state.clip)
            throw std::invalid_argument(fmt::format("state '{}' has no usable clip", state.name));
    }
    if (node.contains("speed")) {
        if (!node.at("speed").is_number()) throw std::invalid_argument("a state speed is not a number");
        const double speed = node.at("speed").get<double>();
        // Checked as a double, before narrowing to float. The range matches the one
        // Animator::SetSpeed accepts.
        if (!std::isfinite(speed) || speed < 0 || speed > 1000) {
            throw std::invalid_argument(fmt::format("state '{}' has a bad speed", state.name));
        }
        state.speed = static_cast<float>(speed);
    }
    return state;
}

// The layer must already hold all its states, because both ends of the transition are looked up in
// it.
AnimatorTransition ReadTransition(const AnimatorLayer& layer, const Json& node) {
    if (!node.is_object()) throw std::invalid_argument("a transition is not an object");
    AnimatorTransition t;
    t.from = Text(node, "from", "transition");
    // "Any" is stored as the empty source, so a state with that name cannot be singled out as a
    // source.
    if (t.from == "Any") t.from.clear();
    t.to = Text(node, "to", "transition");
    t.trigger = Text(node, "trigger", "transition");
    if (node.contains("exitTime")) {
        if (!node.at("exitTime").is_number()) throw std::invalid_argument("exitTime is not a number");
        const double exit = node.at("exitTime").get<double>();
        if (!std::isfinite(exit) || exit < 0) throw std::invalid_argument("exitTime is out of range");
        t.exitTime = static_cast<float>(exit);
    }
    // This also catches a missing "to". Animator passes the result of the same lookup straight to
    // Enter, where null would leave the layer without a state.
    if (layer.FindState(t.to) == nullptr) {
        throw std::invalid_argument(fmt::format("a transition goes to the unknown state '{}'", t.to));
    }
    if (!t.from.empty() && layer.FindState(t.from) == nullptr) {
        throw std::invalid_argument(fmt::format("a transition comes from the unknown state '{}'", t.from));
    }
    // Without a condition it would fire on every frame.
    if (t.trigger.empty() && !t.exitTime) {
        throw std::invalid_argument(
            fmt::format("the transition to '{}' has neither trigger nor exitTime", t.to));
    }
    return t;
}

}  // namespace

// The pointer leads into the states vector and holds only while that vector is unchanged and
// alive. Animator keeps such pointers for as long as it holds the controller.
const AnimatorState* AnimatorLayer::FindState(std::string_view stateName) const {
    for (const auto& s : states) {
        if (s.name == stateName) return &s;
    }
    return nullptr;
}

std::shared_ptr<AnimatorController> AnimatorController::FromJson(std::string name, const Json& json,
                                                                 std::string* failure) {
    try {
        if (!json.is_object() || !json.contains("layers") || !json.at("layers").is_array()) {
            throw std::invalid_argument("needs an array of layers");
        }
        auto controller = std::make_shared<AnimatorController>();
        controller->SetName(name);
        for (const Json& node : json.at("layers")) {
            if (!node.is_object()) throw std::invalid_argument("a layer is not an object");
            AnimatorLayer layer;
            layer.name = Text(node, "name", "layer");
            if (node.contains("states")) {
                if (!node.at("states").is_array()) throw std::invalid_argument("states is not an array");
                for (const Json& s : node.at("states")) {
                    AnimatorState state = ReadState(name, s);
                    // Lookups go by name and return the first match, so a second state with the
                    // same name could never be reached.
                    if (layer.FindState(state.name) != nullptr) {
                        throw std::invalid_argument(fmt::format("state '{}' appears twice", state.name));
                    }
                    layer.states.push_back(std::move(state));
                }
            }
            layer.defaultState = Text(node, "defaultState", "layer");
            // A layer with no states keeps an empty default and is accepted; the Animator then
            // runs it without a state.
            if (layer.defaultState.empty() && !layer.states.empty())
                layer.defaultState = layer.states.front().name;
            if (!layer.defaultState.empty() && layer.FindState(layer.defaultState) == nullptr) {
                throw std::invalid_argument(fmt::format("unknown default state '{}'", layer.defaultState));
            }
            if (node.contains("transitions")) {
                if (!node.at("transitions").is_array())
                    throw std::invalid_argument("transitions is not an array");
                for (const Json& t : node.at("transitions"))
                    layer.transitions.push_back(ReadTransition(layer, t));
            }
            controller->layers_.push_back(std::move(layer));
        }
        return controller;
    } catch (const std::exception& e) {
        std::string line = fmt::format("AnimatorController '{}': {}", name, e.what());
        if (failure != nullptr)
            *failure = std::move(line);
        else
            Console::LogError(line);
        return nullptr;
    }
}

std::shared_ptr<AnimatorController> AnimatorController::Parse(std::string name, std::string_view text,
                                                              std::string* failure) {
    // The last argument turns parse exceptions off; bad text comes back as a discarded value
    // instead.
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        std::string line = fmt::format("AnimatorController '{}': not valid JSON", name);
        if (failure != nullptr)
            *failure = std::move(line);
        else
            Console::LogError(line);
        return nullptr;
    }
    return FromJson(std::move(name), json, failure);
}

std::shared_ptr<AnimatorController> AnimatorController::Load(std::string_view path) {
    // The loader has to be registered before Resources is asked, and no Animator may have been
    // constructed yet.
    Animator::Install();
    return Resources::Load<AnimatorController>(path);
}

}  // namespace engine
