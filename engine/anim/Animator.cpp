/*
 * Moves each layer of a controller through its states and turns elapsed time into sampled poses
 * and event messages. Update hands a delta to Step, which for each layer tries a transition,
 * advances the clock and tries again; transitions, Play and SetController change a layer's state
 * through Enter. Layers hold raw pointers into the controller's states, so controller_ must stay
 * alive as long as they are used. Event handlers run in the middle of Advance and may switch
 * states, swap the controller or destroy the animator; generation_ and the Ref to self let Step
 * and Advance notice this before they touch a layer again.
 */
#include "engine/anim/Animator.h"

#include <fmt/format.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// Frame times like 6 / 60 are reached by sums of 1/60 deltas only up to rounding.
constexpr double kEpsilon = 1e-6;

// A file that cannot be opened reads as empty text, which AnimatorController::Parse then rejects
// as invalid JSON.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

void Animator::Install() {
    // The constructor and AnimatorController::Load both call this, in whichever order; only the
    // first call registers.
    static bool installed = false;
    if (installed) return;
    installed = true;
    Resources::RegisterLoader<AnimationClip>(
        {".json"}, [](const std::filesystem::path& file, const std::string& name) {
            std::string failure;
            auto clip = AnimationClip::Parse(name, ReadFile(file), &failure);
            // Resources names the file beside the reason.
            if (!clip) throw std::runtime_error(failure);
            return clip;
        });
    Resources::RegisterLoader<AnimatorController>(
        {".json"}, [](const std::filesystem::path& file, const std::string& name) {
            std::string failure;
            auto controller = AnimatorController::Parse(name, ReadFile(file), &failure);
            if (!controller) throw std::runtime_error(failure);
            return controller;
        });
    TemplateRegistry::RegisterComponent<Animator>("Animator");
}

Animator::Animator() {
    Install();
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    // Bumped here as well as in Enter, because a null or layerless controller never reaches Enter
    // below.
    ++generation_;  // an event handler that swaps controllers must not touch the old layers
    controller_ = std::move(controller);
    layers_.assign(controller_ ? controller_->layers().size() : 0, Layer());
    triggers_.clear();
    // Controllers never change once read; most have no transitions to check at all.
    hasTransitions_ = false;
    if (controller_) {
        for (const AnimatorLayer& def : controller_->layers()) hasTransitions_ |= !def.transitions.empty();
    }
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        const AnimatorLayer& def = controller_->layers()[i];
        // A layer without states has an empty default name, so FindState gives null and the layer
        // stays stateless.
        Enter(i, def.FindState(def.defaultState), 0);
    }
}

// Layer names are not checked for duplicates on reading; the first match wins.
int Animator::GetLayerIndex(std::string_view layerName) const {
    if (!controller_) return -1;
    const auto& layers = controller_->layers();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].name == layerName) return static_cast<int>(i);
    }
    return -1;
}

bool Animator::HasState(int layer, std::string_view state) const {
    if (!controller_ || layer < 0 || layer >= layerCount()) return false;
    return controller_->layers()[static_cast<std::size_t>(layer)].FindState(state) != nullptr;
}

bool Animator::Play(std::string_view state, int layer, float normalizedTime) {
    // Each layer's states are searched once: the first layer that has the state, or the one given.
    const AnimatorState* found = nullptr;
    if (controller_) {
        const auto& defs = controller_->layers();
        if (layer < 0) {
            for (int i = 0; i < layerCount() && found == nullptr; ++i) {
                found = defs[static_cast<std::size_t>(i)].FindState(state);
                if (found != nullptr) layer = i;
            }
        } else if (layer < layerCount()) {
            found = defs[static_cast<std::size_t>(layer)].FindState(state);
        }
    }
    if (found == nullptr) {
        Console::LogWarning(fmt::format("Animator '{}': no state '{}'", GetName(), state));
        return false;
    }
    // Negative, NaN and infinite starts all become 0; values above 1 are kept and mean later loops
    // of a looping clip.
    const double start = std::isfinite(normalizedTime) ? std::max(0.0f, normalizedTime) : 0.0;
    Enter(static_cast<std::size_t>(layer), found, start);
    return true;
}

void Animator::SetTrigger(std::string_view name) {
    // Names are kept unique, so one use by a transition clears the trigger however often it was
    // set. All layers share the list, and the lowest layer that can use a trigger takes it.
    if (!IsTriggerSet(name)) triggers_.emplace_back(name);
}

void Animator::ResetTrigger(std::string_view name) {
    std::erase(triggers_, name);
}

bool Animator::IsTriggerSet(std::string_view name) const {
    return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (layer < 0 || layer >= layerCount()) return info;
    const Layer& l = layers_[static_cast<std::size_t>(layer)];
    if (l.state == nullptr) return info;
    info.name = l.state->name;
    const AnimationClip* clip = l.state->clip.get();
    info.length = clip != nullptr ? clip->length() : 0;
    info.loop = clip != nullptr && clip->loop();
    // An empty or zero-length state is done at once.
    info.normalizedTime = info.length > 0 ? l.time / info.length : 1.0;
    return info;
}

void Animator::SetSpeed(float speed) {
    if (std::isfinite(speed) && speed >= 0 && speed <= 1000) speed_ = speed;
}

// A layer can make up to two transitions here, one before and one after its advance. A state
// entered by the first one receives the whole delta. The layer count is read again on each round
// because a handler may have installed a controller with fewer layers.
void Animator::Step(double seconds) {
    if (!controller_ || !std::isfinite(seconds) || seconds < 0) return;
    Ref<Animator> self(this);
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        if (hasTransitions_) TryTransition(i);
        if (!self) return;
        const std::uint64_t before = generation_;
        if (!Advance(i, seconds)) {
            if (!self) return;
            continue;
        }
        // Skipped once the generation has moved, so a state that was just entered is not judged in
        // the same breath.
        if (hasTransitions_ && generation_ == before) TryTransition(i);
        if (!self) return;
    }
}

// Restarts the layer in the given state and samples its clip at once, so the pose does not wait
// for the next Step. Null leaves the layer without a state.
void Animator::Enter(std::size_t layer, const AnimatorState* state, double normalizedTime) {
    ++generation_;
    Layer& l = layers_[layer];
    l = Layer();
    l.state = state;
    if (state != nullptr) {
        l.stateSpeed = state->speed;
        l.stateHasClip = state->clip != nullptr;
    }
    if (state == nullptr || !state->clip) return;
    const AnimationClip& clip = *state->clip;
    const double length = clip.length();
    l.time = normalizedTime * length;
    // Starting a looping 2 s clip at 2.25 gives time 4.5, cycleStart 4 and a local time of 0.5.
    if (clip.loop() && length > 0) l.cycleStart = std::floor(normalizedTime) * length;
    const double local = std::min(l.time - l.cycleStart, length);
    const auto& events = clip.events();
    // Events before the starting point count as past. One exactly at it is left for the next
    // Advance, which is how frame 0 events get fired.
    while (l.nextEvent < events.size() && clip.EventTime(events[l.nextEvent]) < local - kEpsilon)
        ++l.nextEvent;
    clip.Sample(gameObject(), local);
}

bool Animator::TryTransition(std::size_t layer) {
    const AnimatorLayer& def = controller_->layers()[layer];
    if (def.transitions.empty()) return false;
    const Layer& l = layers_[layer];
    // The layer is not changed before a transition fires, so the state is read in place.
    const std::string_view current =
        l.state != nullptr ? std::string_view(l.state->name) : std::string_view();
    bool haveNormalized = false;
    double normalized = 0;
    // Worked out at most once per call, and only for transitions with an exit time. A state
    // without a clip, or with a zero-length one, counts as 1, so an exit time of 1 or less is met
    // immediately.
    auto normalizedTime = [&] {
        if (!haveNormalized) {
            const AnimationClip* clip = l.state->clip.get();
            const double length = clip != nullptr ? clip->length() : 0;
            normalized = length > 0 ? l.time / length : 1.0;
            haveNormalized = true;
        }
        return normalized;
    };
    // Transitions from any state are checked before those of the current one.
    for (int pass = 0; pass < 2; ++pass) {
        for (const AnimatorTransition& t : def.transitions) {
            // The first pass takes only transitions with an empty source, the second only those
            // naming one.
            if ((pass == 0) != t.from.empty()) continue;
            if (!t.from.empty() && t.from != current) continue;
            if (!t.trigger.empty() && !IsTriggerSet(t.trigger)) continue;
            // The null check must come first, since normalizedTime reads l.state. The margin lets
            // twenty steps of 1/60 s reach exit time 1 of a 20 frame clip even if they sum to
            // slightly less.
            if (t.exitTime && (l.state == nullptr || normalizedTime() + kEpsilon < *t.exitTime)) continue;
            // Consumed only after the exit time has also been met; until then the trigger stays
            // set and waits.
            if (!t.trigger.empty()) ResetTrigger(t.trigger);
            Enter(layer, def.FindState(t.to), 0);
            return true;
        }
    }
    return false;
}

bool Animator::Advance(std::size_t layer, double seconds) {
    Layer& l = layers_[layer];
    if (l.state == nullptr) return true;
    // Both speeds multiply: 0.1 s at animator speed 2 and state speed 0.5 advances 0.1 s.
    const double delta = seconds * speed_ * l.stateSpeed;
    if (!l.stateHasClip) {
        l.time += delta;
        return true;
    }
    std::shared_ptr<const AnimationClip> clip = l.state->clip;  // kept alive through the handlers
    const double length = clip->length();
    const bool loop = clip->loop() && length > 0;
    const auto& events = clip->events();
    const std::uint64_t generation = generation_;
    Ref<Animator> self(this);
    const double to = l.time + delta;
    // Stored before any event fires, so handlers that ask for the state info see the new time.
    l.time = to;

    auto fireUpTo = [&](double local) {
        while (l.nextEvent < events.size() && clip->EventTime(events[l.nextEvent]) <= local + kEpsilon) {
            // The index moves on before the message is sent, because l may no longer be valid once
            // a handler has run.
            const AnimationEvent& event = events[l.nextEvent++];
            GameObject* go = gameObject();
            if (go == nullptr) return false;
            if (go->SendMessage(event.function, std::any(event.frame)) == 0) {
                Console::LogWarning(fmt::format("Animator '{}': event '{}' at frame {} has no receiver",
                                                GetName(), event.function, event.frame));
            }
            // The animator may be gone, so self is tested before the member is read. A state
            // entered on another layer also stops this one; its clock and event index are kept,
            // and its remaining events fire on a later step.
            if (!self || generation_ != generation) return false;
        }
        return true;
    };

    int wraps = 0;
    // Each completed loop fires its remaining events up to the end before the index returns to 0.
    // For a 1 s clip going from 0 to 10.5, four loops fire, then cycleStart jumps from 4 to 10 and
    // the local time is 0.5.
    while (loop && to - l.cycleStart >= length) {
        if (!fireUpTo(length)) return false;
        l.cycleStart += length;
        l.nextEvent = 0;
        // A huge step: skip whole loops instead of firing every one of their events.
        if (++wraps >= 4) l.cycleStart += std::floor((to - l.cycleStart) / length) * length;
    }
    // A clip that does not loop holds its last pose while l.time keeps growing.
    const double local = loop ? to - l.cycleStart : std::min(to, length);
    if (!fireUpTo(local)) return false;
    clip->Sample(gameObject(), local);
    return true;
}

void Animator::ReadProperties(const TemplateProperties& properties) {
    if (properties.Has("controller")) {
        const auto& node = properties.json().at("controller");
        if (node.is_string()) {
            // A text is a Resources name; anything else is read as an inline controller, named
            // after the template and object for its error messages.
            SetController(AnimatorController::Load(node.get<std::string>()));
        } else {
            SetController(AnimatorController::FromJson(properties.templateName() + "/" + GetName(), node));
        }
        if (!controller_) properties.ReportError("controller", "is not a usable animator controller");
    }
    // An omitted speed keeps the present one, as does a value SetSpeed refuses.
    SetSpeed(properties.Get<float>("speed", speed_));
    if (properties.GetString("updateMode") == "unscaled") updateMode_ = AnimatorUpdateMode::UnscaledTime;
}

void Animator::Update() {
    Step(updateMode_ == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

}  // namespace engine
