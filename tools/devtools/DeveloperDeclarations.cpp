/*
 * Keeps a process-wide map from caller pointer to its bound hot keys and cheats, which outlives
 * individual bindings.
 */
#include "tools/devtools/DeveloperDeclarations.h"

#include <map>

namespace Tools {

namespace {
// Allocated once and never freed, so a binding destroyed during static destruction can still call
// Unbind.
std::map<const void*, BoundDeclarations>& Bound() {
    static auto* bound = new std::map<const void*, BoundDeclarations>();
    return *bound;
}
}  // namespace

void DeveloperDeclarations::Bind(const void* caller, BoundDeclarations declarations) {
    if (caller == nullptr) return;
    Bound()[caller] = std::move(declarations);
}

void DeveloperDeclarations::Unbind(const void* caller) {
    Bound().erase(caller);
}

// The pointer refers into the map, so it is valid only until that caller is unbound.
const BoundDeclarations* DeveloperDeclarations::Find(const void* caller) {
    auto it = Bound().find(caller);
    return it != Bound().end() ? &it->second : nullptr;
}

}  // namespace Tools
