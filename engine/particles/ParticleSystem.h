#pragma once
// A simple particle emitter: bursts and a steady rate over a duration (optionally looping),
// particles with a lifetime, a speed along a shape's directions, gravity and a colour over
// their life. Particles live in the system's local space and advance on scaled game time.
// Play, Stop and Clear reach the child systems too unless told otherwise.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// A value drawn between two bounds (equal bounds give a constant).
struct MinMaxValue {
    float min = 0;
    float max = 0;
    MinMaxValue() = default;
    MinMaxValue(float value) : min(value), max(value) {}  // NOLINT: a constant reads as a number
    MinMaxValue(float lo, float hi) : min(lo), max(hi) {}
    float Draw() const;
};

struct GradientKey {
    float time = 0;  // 0..1 of the particle's life
    Color color;
};

// Linear between keys; white without keys.
struct ColorGradient {
    std::vector<GradientKey> keys;
    Color Evaluate(float t) const;
};

struct ParticleBurst {
    float time = 0;  // seconds into the duration
    int count = 0;
};

enum class ParticleShape { Sphere, Circle, Cone };
enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };

struct ParticleSettings {
    float duration = 1;
    bool looping = false;
    bool playOnAwake = false;
    MinMaxValue startLifetime = 1;
    MinMaxValue startSpeed = 5;
    MinMaxValue startSize = 1;
    Color startColor = Color::white();
    float gravity = 0;  // units per second squared, downwards
    int maxParticles = 1000;
    float rateOverTime = 0;  // particles per second
    std::vector<ParticleBurst> bursts;
    ParticleShape shape = ParticleShape::Sphere;
    float shapeRadius = 0;  // where particles start, inside this radius
    float coneAngle = 25;   // degrees either side of up, for the cone
    ColorGradient colorOverLifetime;
};

struct Particle {
    Vector3 position;  // local to the system
    Vector3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 1;
    Color startColor;
    Color color;  // startColor times the colour over life, at the current age
};

class ParticleSystem : public Behaviour {
  public:
    // Registers the template components "ParticleSystem" and "ParticleSystemRenderer".
    static void Install();
    ParticleSystem();

    ParticleSettings& settings() { return settings_; }
    const ParticleSettings& settings() const { return settings_; }

    // Starts emitting from the start of the duration; a paused system resumes; a playing
    // one goes on. Particles already in flight live out their life.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    void Pause(bool withChildren = true);
    void Clear(bool withChildren = true);
    // Emits at once, playing or not.
    void Emit(int count);
    // Advances by `seconds` as Update does with the frame's delta.
    void Simulate(double seconds);

    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    bool isEmitting() const { return emitting_ && !paused_; }
    bool isStopped() const { return !playing_ && particles_.empty(); }
    // Emitting or with particles still alive.
    bool IsAlive() const { return emitting_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Seconds into the current loop of the duration.
    double time() const { return elapsed_ - cycleStart_; }

    void ReadProperties(const TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void Update() override;

  private:
    std::vector<ParticleSystem*> Targets(bool withChildren);
    void Spawn(double age);
    void EmitUntil(double end);

    ParticleSettings settings_;
    std::vector<Particle> particles_;
    bool playing_ = false;
    bool paused_ = false;
    bool emitting_ = false;
    double elapsed_ = 0;     // since Play, not wrapped
    double cycleStart_ = 0;  // where the current loop began
    std::size_t nextBurst_ = 0;
    std::int64_t rateEmitted_ = 0;  // this loop
    std::vector<ParticleBurst> sortedBursts_;
};

}  // namespace engine
