#pragma once
// The one random source of the engine and the game. Tests script its draws; once
// a script runs out it continues with its seeded stream, so rejection loops end.
#include <cstdint>
#include <deque>
#include <random>
#include <variant>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

using Vector3f = Vector3;  // the scene layer's vector

class Random {
  public:
    // [min, max) for integers; min when max <= min.
    static int Range(int min, int max);
    // [min, max] for floats.
    static float Range(float min, float max);
    static float Value();  // [0, 1]
    static Vector3f InsideUnitSphere();

    // Draws of view effects (shakes, spins, particles), which may come once a frame: a
    // stream of their own, never scripted, so the game's own draws stay the same whatever
    // the frame rate or time scale.
    static float EffectRange(float min, float max);
    static int EffectRange(int min, int max);
    static Vector3f EffectInsideUnitSphere();

    // Seeds both streams.
    static void Seed(std::uint32_t seed);
    // Scripted draws: integers answer integer ranges (clamped into range), floats float ones.
    static void ScriptInts(std::vector<int> values);
    static void ScriptFloats(std::vector<float> values);
    static void ClearScript();
    static std::size_t ScriptedIntsLeft();

  private:
    static std::mt19937& Engine();
    static std::mt19937& EffectEngine();
};

}  // namespace engine
