/*
 * Steps particle emitters through time. Each frame's delta goes to Simulate, which first ages,
 * removes and moves the particles already there, then has EmitUntil work out which bursts and
 * steady-rate births fall due by the end of the step. Spawn creates each of those with the age it
 * has already reached, so emission does not depend on frame boundaries. Play resets the clock and
 * counters that EmitUntil consumes, and template properties fill the settings that all of this
 * reads.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Template.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Time.h"
#include "engine/particles/ParticleSystemRenderer.h"

namespace engine {
namespace {

// Sums of frame deltas reach a particle's lifetime only up to rounding.
constexpr double kEpsilon = 1e-6;
constexpr double kMaxRate = 1e6;
constexpr int kMaxParticlesCap = 100000;

// Needed ahead of std::clamp, which hands NaN back unchanged.
float Finite(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}

// A single number sets both bounds, so 5 is constant, while [2, 5] gives a range. A missing key
// keeps the fallback silently; a malformed one is reported as well.
MinMaxValue ReadMinMax(const TemplateProperties& properties, const char* key, MinMaxValue fallback) {
    if (!properties.Has(key)) return fallback;
    const auto& node = properties.json().at(key);
    if (node.is_number()) return MinMaxValue(node.get<float>());
    if (node.is_array() && node.size() == 2 && node[0].is_number() && node[1].is_number()) {
        return {node[0].get<float>(), node[1].get<float>()};
    }
    properties.ReportError(key, "is neither a number nor [min, max]");
    return fallback;
}

Color ReadColor(const TemplateProperties& properties, const TemplateJson& node, Color fallback) {
    // Reuse the property reader's colour forms by wrapping the node.
    TemplateJson wrapper = {{"c", node}};
    TemplateProperties inner(wrapper, properties.templateName(), properties.componentType(), {});
    return inner.GetColor("c", fallback);
}

}  // namespace

float MinMaxValue::Draw() const {
    // Equal or reversed bounds, or a NaN one, give min without using up a random number.
    if (!(max > min)) return min;
    return Random::EffectRange(min, max);
}

Color ColorGradient::Evaluate(float t) const {
    if (keys.empty()) return Color::white();
    // Written as a negation so that a NaN t also ends here, at the first key.
    if (!(t > keys.front().time)) return keys.front().color;
    if (t >= keys.back().time) return keys.back().color;
    // The scan relies on keys in time order. ReadProperties sorts them; code filling settings()
    // directly must keep the order itself. With keys at 0.2 and 0.6, t = 0.3 blends a quarter of
    // the way.
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (t < keys[i].time) {
            const GradientKey& a = keys[i - 1];
            const GradientKey& b = keys[i];
            const float span = b.time - a.time;
            return span > 0 ? Color::Lerp(a.color, b.color, (t - a.time) / span) : b.color;
        }
    }
    return keys.back().color;
}

void ParticleSystem::Install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    TemplateRegistry::RegisterComponent<ParticleSystem>("ParticleSystem");
    TemplateRegistry::RegisterComponent<ParticleSystemRenderer>("ParticleSystemRenderer");
}

ParticleSystem::ParticleSystem() {
    Install();
}

std::vector<ParticleSystem*> ParticleSystem::Targets(bool withChildren) {
    if (!withChildren) return {this};
    return GetComponentsInChildren<ParticleSystem>(true);
}

void ParticleSystem::Play(bool withChildren) {
    for (ParticleSystem* s : Targets(withChildren)) {
        // Pausing leaves the clock and counters alone, so dropping the flag resumes mid-loop.
        if (s->paused_) {
            s->paused_ = false;
            continue;
        }
        // A system that has finished emitting but still has live particles is playing without
        // emitting, so it passes this test and restarts.
        if (s->playing_ && s->emitting_) continue;
        s->playing_ = true;
        s->emitting_ = true;
        s->elapsed_ = 0;
        s->cycleStart_ = 0;
        s->nextBurst_ = 0;
        s->rateEmitted_ = 0;
        // EmitUntil walks this sorted copy by index, so bursts changed in the settings count only
        // from the next fresh start.
        s->sortedBursts_ = s->settings_.bursts;
        std::stable_sort(s->sortedBursts_.begin(), s->sortedBursts_.end(),
                         [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
    }
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
    for (ParticleSystem* s : Targets(withChildren)) {
        s->playing_ = false;
        // Simulate does nothing while paused, so the flag must go or the remaining particles would
        // hang frozen.
        s->paused_ = false;
        s->emitting_ = false;
        if (behavior == ParticleStopBehavior::StopEmittingAndClear) s->particles_.clear();
    }
}

void ParticleSystem::Pause(bool withChildren) {
    for (ParticleSystem* s : Targets(withChildren)) {
        // A stopped system is not paused, even if particles from before the stop are still moving.
        if (s->playing_) s->paused_ = true;
    }
}

void ParticleSystem::Clear(bool withChildren) {
    for (ParticleSystem* s : Targets(withChildren)) s->particles_.clear();
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) Spawn(0);
}

void ParticleSystem::Simulate(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0 || paused_) return;
    const auto dt = static_cast<float>(seconds);
    const float gravity = Finite(settings_.gravity, 0);
    // Expired particles go before the move, which also keeps age / lifetime below 1 for the colour
    // lookup.
    std::erase_if(particles_, [&](Particle& p) {
        p.age += dt;
        return p.age + kEpsilon >= p.lifetime;
    });
    for (Particle& p : particles_) {
        p.velocity.y -= gravity * dt;
        p.position = p.position + p.velocity * dt;
        p.color = p.startColor * settings_.colorOverLifetime.Evaluate(p.age / p.lifetime);
    }
    // Must follow the loop above: Spawn already places newborns at the end of the step, and
    // advancing them here too would age them twice.
    if (emitting_) EmitUntil(elapsed_ + seconds);
    elapsed_ += seconds;
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

// Handles one loop of the duration per turn. With duration 1, rate 10 and looping on, a step from
// 0.95 to 1.25 spawns the tenth particle at age 0.25, then two of the next loop at ages 0.15 and
// 0.05.
void ParticleSystem::EmitUntil(double end) {
    const double duration = std::max(0.0f, Finite(settings_.duration, 0));
    const double rate = std::clamp(static_cast<double>(Finite(settings_.rateOverTime, 0)), 0.0, kMaxRate);
    const int cap = std::clamp(settings_.maxParticles, 0, kMaxParticlesCap);
    int loops = 0;
    while (emitting_) {
        const double cycleEnd = cycleStart_ + duration;
        const double segmentEnd = std::min(end, cycleEnd);
        // A burst timed beyond the duration is never reached, since segmentEnd stops at the loop's
        // end.
        while (nextBurst_ < sortedBursts_.size() &&
               cycleStart_ + sortedBursts_[nextBurst_].time <= segmentEnd + kEpsilon) {
            const ParticleBurst& burst = sortedBursts_[nextBurst_++];
            const double age = end - (cycleStart_ + burst.time);
            for (int i = 0; i < std::min(burst.count, cap); ++i) Spawn(age);
        }
        if (rate > 0) {
            // Counting from the loop's start carries fractions across steps: at rate 10, steps of
            // 0.05 give targets 0, 1, 1, 2.
            const auto target =
                static_cast<std::int64_t>(std::floor((segmentEnd - cycleStart_) * rate + kEpsilon));
            // Beyond the cap they would die unseen; skip them instead of looping.
            if (target - rateEmitted_ > cap) rateEmitted_ = target - cap;
            for (std::int64_t n = rateEmitted_ + 1; n <= target; ++n) {
                Spawn(end - (cycleStart_ + static_cast<double>(n) / rate));
            }
            // Lowering the rate mid-loop can put target below the count; the count must not fall
            // back.
            rateEmitted_ = std::max(rateEmitted_, target);
        }
        if (end < cycleEnd) break;
        // A zero duration ends here even when looping, because cycleStart_ would never advance.
        if (!settings_.looping || duration <= 0) {
            emitting_ = false;
            break;
        }
        // The jump below keeps the phase: with duration 0.1 and end 10.05, four turns reach 0.4,
        // then 96 whole loops lead to 10.0.
        cycleStart_ = cycleEnd;
        nextBurst_ = 0;
        rateEmitted_ = 0;
        // A step of many loops: jump to the last one rather than emitting them all.
        if (++loops >= 4) cycleStart_ += std::floor((end - cycleStart_) / duration) * duration;
    }
}

void ParticleSystem::Spawn(double age) {
    const int cap = std::clamp(settings_.maxParticles, 0, kMaxParticlesCap);
    // When full, new particles are dropped; living ones are not replaced.
    if (static_cast<int>(particles_.size()) >= cap) return;
    Particle p;
    // The lower bound keeps the divisions by lifetime valid.
    p.lifetime = std::max(1e-4f, Finite(settings_.startLifetime.Draw(), 1));
    const float speed = Finite(settings_.startSpeed.Draw(), 0);
    p.size = std::max(0.0f, Finite(settings_.startSize.Draw(), 1));
    const float radius = std::max(0.0f, Finite(settings_.shapeRadius, 0));
    Vector3 direction = Vector3::up();
    Vector3 start;
    switch (settings_.shape) {
        case ParticleShape::Sphere:
        case ParticleShape::Circle: {
            Vector3 v = Random::EffectInsideUnitSphere();
            if (settings_.shape == ParticleShape::Circle) v.z = 0;
            // A point almost at the centre has no usable direction, so it keeps up.
            if (v.sqrMagnitude() > 1e-12f) direction = v.normalized();
            start = v * radius;
            break;
        }
        case ParticleShape::Cone: {
            const float half = std::clamp(Finite(settings_.coneAngle, 0), 0.0f, 180.0f);
            const float angle = Random::EffectRange(-half, half) * Mathf::Deg2Rad;
            // Angle 0 points up and the fan stays in the XY plane: 30 degrees gives about (0.5,
            // 0.87, 0).
            direction = {std::sin(angle), std::cos(angle), 0};
            start = {Random::EffectRange(-radius, radius), 0, 0};
            break;
        }
    }
    // Catches NaN as well as the slightly negative ages that the burst tolerance allows.
    if (!(age >= 0)) age = 0;
    if (age + kEpsilon >= p.lifetime) return;  // born and gone within this step
    const auto a = static_cast<float>(age);
    p.age = a;
    p.velocity = direction * speed;
    // Uses the launch velocity, before gravity is taken off: speed 5 straight up, gravity 10 and
    // age 0.1 give a height of 0.5 and an upward velocity of 4.
    p.position = start + p.velocity * a;
    p.velocity.y -= Finite(settings_.gravity, 0) * a;
    p.startColor = settings_.startColor;
    p.color = p.startColor * settings_.colorOverLifetime.Evaluate(p.age / p.lifetime);
    particles_.push_back(p);
}

void ParticleSystem::ReadProperties(const TemplateProperties& properties) {
    ParticleSettings& s = settings_;
    // Current values serve as defaults, so an absent key leaves its setting alone.
    s.duration = properties.Get<float>("duration", s.duration);
    s.looping = properties.Get<bool>("looping", s.looping);
    s.playOnAwake = properties.Get<bool>("playOnAwake", s.playOnAwake);
    s.startLifetime = ReadMinMax(properties, "startLifetime", s.startLifetime);
    s.startSpeed = ReadMinMax(properties, "startSpeed", s.startSpeed);
    s.startSize = ReadMinMax(properties, "startSize", s.startSize);
    s.startColor = properties.GetColor("startColor", s.startColor);
    s.gravity = properties.Get<float>("gravity", s.gravity);
    s.maxParticles = properties.Get<int>("maxParticles", s.maxParticles);
    s.rateOverTime = properties.Get<float>("rateOverTime", s.rateOverTime);
    s.shapeRadius = properties.Get<float>("shapeRadius", s.shapeRadius);
    s.coneAngle = properties.Get<float>("coneAngle", s.coneAngle);
    // Unlike the other settings, an absent shape resets to sphere; an unknown name is reported and
    // keeps the current one.
    const std::string shape = properties.GetString("shape", "sphere");
    if (shape == "circle") {
        s.shape = ParticleShape::Circle;
    } else if (shape == "cone") {
        s.shape = ParticleShape::Cone;
    } else if (shape == "sphere") {
        s.shape = ParticleShape::Sphere;
    } else {
        properties.ReportError("shape", "is not sphere, circle or cone");
    }
    if (properties.Has("bursts")) {
        // A given list replaces the old one. Bad entries are skipped one by one, a missing time
        // means 0 and negative counts become 0.
        s.bursts.clear();
        for (const auto& b : properties.json().at("bursts")) {
            if (!b.is_object() || !b.value("count", TemplateJson()).is_number()) {
                properties.ReportError("bursts", "needs entries with a time and a count");
                continue;
            }
            s.bursts.push_back({b.value("time", 0.0f), std::max(0, b.value("count", 0))});
        }
    }
    if (properties.Has("colorOverLifetime")) {
        s.colorOverLifetime.keys.clear();
        for (const auto& k : properties.json().at("colorOverLifetime")) {
            if (!k.is_object() || !k.contains("color")) {
                properties.ReportError("colorOverLifetime", "needs entries with a time and a color");
                continue;
            }
            s.colorOverLifetime.keys.push_back(
                {k.value("time", 0.0f), ReadColor(properties, k.at("color"), {})});
        }
        std::stable_sort(s.colorOverLifetime.keys.begin(), s.colorOverLifetime.keys.end(),
                         [](const GradientKey& a, const GradientKey& b) { return a.time < b.time; });
    }
}

void ParticleSystem::Awake() {
    // Children are left out, so each one follows its own playOnAwake.
    if (settings_.playOnAwake) Play(false);
}

void ParticleSystem::Update() {
    Simulate(Time::deltaTime());
}

}  // namespace engine
