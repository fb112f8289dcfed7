#pragma once
// A copy of a seeded generator that continues the same sequence, advancing independently.
#include <memory>

#include "foundation/collections/RandomGenerator.h"

namespace TivraModule::Utility {

class RandomExtension {
  public:
    // None after a caught failure. (The engine's shared source has no state of its own to
    // copy, so only seeded generators can be cloned.)
    static std::shared_ptr<SeededRandomGenerator> DeepClone(const SeededRandomGenerator& source);
};

}  // namespace TivraModule::Utility
