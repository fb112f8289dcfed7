#include "foundation/collections/CollectionExtension.h"

namespace TivraModule::Utility {

std::shared_ptr<IRandomGenerator> CollectionExtension::RandomCache() {
    // Made once and never replaced; the engine's source is seeded differently every run.
    static const std::shared_ptr<IRandomGenerator> randomCache = std::make_shared<EngineRandomGenerator>();
    return randomCache;
}

}  // namespace TivraModule::Utility
