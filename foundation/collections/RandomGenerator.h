#pragma once
// The pseudo-random generator the helpers draw from. EngineRandomGenerator reads the
// engine's one injectable source (tests script it); SeededRandomGenerator is a private,
// reproducible stream with the same interface that can be copied mid-sequence.
#include <cstdint>
#include <random>

namespace TivraModule::Utility {

class IRandomGenerator {
  public:
    virtual ~IRandomGenerator() = default;
    // [0, 2147483647).
    virtual std::int32_t Next() = 0;
    // [minValue, maxValue); minValue when maxValue <= minValue.
    virtual std::int32_t Next(std::int32_t minValue, std::int32_t maxValue) = 0;
    // [0, 1).
    virtual double NextDouble() = 0;
};

class EngineRandomGenerator final : public IRandomGenerator {
  public:
    std::int32_t Next() override;
    std::int32_t Next(std::int32_t minValue, std::int32_t maxValue) override;
    double NextDouble() override;
};

class SeededRandomGenerator final : public IRandomGenerator {
  public:
    explicit SeededRandomGenerator(std::int32_t seed);
    // Copies continue the same sequence independently.
    SeededRandomGenerator(const SeededRandomGenerator&) = default;
    SeededRandomGenerator& operator=(const SeededRandomGenerator&) = default;

    std::int32_t Next() override;
    std::int32_t Next(std::int32_t minValue, std::int32_t maxValue) override;
    double NextDouble() override;

  private:
    std::mt19937_64 engine_;
};

}  // namespace TivraModule::Utility
