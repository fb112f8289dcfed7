/*
 * Draws random values from two separate generators. Game draws take scripted values first and fall
 * back to Engine() when the queue is empty, while effect draws use EffectEngine() alone. Value and
 * InsideUnitSphere go through the float Range, so they use up scripted floats too. Nothing here
 * locks.
 */
#include "engine/core/Random.h"

#include <cmath>

#include "engine/core/TestResets.h"

namespace engine {
namespace {
std::deque<int>& Ints() {
    [[maybe_unused]] static const bool reset = TestResets::Add("engine::Random", &Random::ClearScript);
    static std::deque<int> q;
    return q;
}
std::deque<float>& Floats() {
    [[maybe_unused]] static const bool reset = TestResets::Add("engine::Random", &Random::ClearScript);
    static std::deque<float> q;
    return q;
}
}  // namespace

std::mt19937& Random::Engine() {
    static std::mt19937 engine(std::random_device{}());
    return engine;
}

std::mt19937& Random::EffectEngine() {
    static std::mt19937 engine(std::random_device{}());
    return engine;
}

float Random::EffectRange(float min, float max) {
    // Written as a negation so that a NaN bound also returns min.
    if (!(max > min)) return min;
    return std::uniform_real_distribution<float>(min, max)(EffectEngine());
}

int Random::EffectRange(int min, int max) {
    if (max <= min) return min;
    // The distribution includes both ends, hence max - 1; it cannot overflow, as max > min here.
    return std::uniform_int_distribution<int>(min, max - 1)(EffectEngine());
}

Vector3f Random::EffectInsideUnitSphere() {
    // The ball fills about 52% of the cube, so 64 misses in a row are next to impossible; the
    // bound still guarantees an end.
    for (int i = 0; i < 64; ++i) {
        Vector3f v{EffectRange(-1.0f, 1.0f), EffectRange(-1.0f, 1.0f), EffectRange(-1.0f, 1.0f)};
        if (v.x * v.x + v.y * v.y + v.z * v.z <= 1.0f) return v;
    }
    return {};
}

int Random::Range(int min, int max) {
    // Returns before the queue is touched, so an empty range uses up no scripted value.
    if (max <= min) return min;
    if (!Ints().empty()) {
        int v = Ints().front();
        Ints().pop_front();
        // For Range(0, 5) a scripted 9 becomes 4 and a scripted -2 becomes 0.
        if (v < min) v = min;
        if (v >= max) v = max - 1;
        return v;
    }
    std::uniform_int_distribution<int> dist(min, max - 1);
    return dist(Engine());
}

float Random::Range(float min, float max) {
    if (!(max > min)) return min;
    if (!Floats().empty()) {
        float v = Floats().front();
        Floats().pop_front();
        return v < min ? min : (v > max ? max : v);
    }
    std::uniform_real_distribution<float> dist(min, max);
    return dist(Engine());
}

float Random::Value() {
    return Range(0.0f, 1.0f);
}

Vector3f Random::InsideUnitSphere() {
    for (int i = 0; i < 64; ++i) {
        // Each try takes three floats in x, y, z order; a scripted 1, 1, 1 has squared length 3
        // and is rejected.
        Vector3f v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (v.x * v.x + v.y * v.y + v.z * v.z <= 1.0f) return v;
    }
    return {};
}

void Random::Seed(std::uint32_t seed) {
    Engine().seed(seed);
    // The XOR gives the effect stream a different seed, so the two streams do not run in step.
    EffectEngine().seed(seed ^ 0x9e3779b9u);
}
void Random::ScriptInts(std::vector<int> values) {
    // Replaces whatever was left of an earlier script.
    Ints().assign(values.begin(), values.end());
}
void Random::ScriptFloats(std::vector<float> values) {
    Floats().assign(values.begin(), values.end());
}
void Random::ClearScript() {
    Ints().clear();
    Floats().clear();
}
std::size_t Random::ScriptedIntsLeft() {
    return Ints().size();
}

}  // namespace engine
