/*
 * Finds the walker for a sequence by the exact type held in the std::any and lets it pass the
 * elements to the visitor; a type without a walker throws.
 */
#include "foundation/util/AotSafe.h"

#include <string>
#include <vector>

#include "engine/core/TypeName.h"

namespace Korvane {

std::map<std::type_index, AotSafe::Walker>& AotSafe::Walkers() {
    static std::map<std::type_index, Walker> table;
    return table;
}

void AotSafe::Walk(const std::any& enumerable, const ElementVisitor& visit) {
    // The static initialiser registers the common vectors once, on the first walk, before the
    // lookup below needs them.
    static const bool common = [] {
        RegisterSequence<std::vector<int>>();
        RegisterSequence<std::vector<float>>();
        RegisterSequence<std::vector<double>>();
        RegisterSequence<std::vector<std::string>>();
        RegisterSequence<std::vector<std::any>>();
        return true;
    }();
    (void)common;
    auto it = Walkers().find(std::type_index(enumerable.type()));
    if (it == Walkers().end()) {
        throw TivraModule::InvalidOperationException(engine::TypeNameOf(enumerable.type()) +
                                                     " does not implement a sequence.");
    }
    it->second(enumerable, visit);
}

}  // namespace Korvane
