/*
 * Clones a seeded generator through its copy constructor, with allocation and copy both inside the
 * guard.
 */
#include "foundation/util/RandomExtension.h"

#include "foundation/diagnostics/OperationGuard.h"

namespace TivraModule::Utility {

std::shared_ptr<SeededRandomGenerator> RandomExtension::DeepClone(const SeededRandomGenerator& source) {
    return GuardRun(GuardStyle::Utility, "DeepClone",
                    [&] { return std::make_shared<SeededRandomGenerator>(source); });
}

}  // namespace TivraModule::Utility
