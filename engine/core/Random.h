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

    static void Seed(std::uint32_t seed);
    // Scripted draws: integers answer integer ranges (clamped into range), floats float ones.
    static void ScriptInts(std::vector<int> values);
    static void ScriptFloats(std::vector<float> values);
    static void ClearScript();
    static std::size_t ScriptedIntsLeft();

  private:
    static std::mt19937& Engine();
};

}  // namespace engine
