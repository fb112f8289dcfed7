/*
 * Holds the property and field tables, keyed by exact type, and searches them by name. An
 * unregistered type gives the same null as an unknown name.
 */
#include "foundation/util/ObjectExt.h"

namespace Korvane {

ObjectExt::Table& ObjectExt::Properties() {
    static Table table;
    return table;
}

ObjectExt::Table& ObjectExt::Fields() {
    static Table table;
    return table;
}

const ObjectExt::Member* ObjectExt::FindProperty(std::type_index type, std::string_view name) {
    auto it = Properties().find(type);
    if (it == Properties().end()) return nullptr;
    const Member* found = nullptr;
    // The scan goes on after a hit, since only a full pass can show that the name is registered
    // twice.
    for (const auto& entry : it->second) {
        if (entry.name != name) continue;
        if (found != nullptr)
            throw TivraModule::TivraException("Ambiguous match found for '" + std::string(name) + "'.");
        found = &entry.member;
    }
    return found;
}

const ObjectExt::Member* ObjectExt::FindField(std::type_index type, std::string_view name) {
    auto it = Fields().find(type);
    if (it == Fields().end()) return nullptr;
    // Fields have no ambiguity check: the first one registered under the name wins.
    for (const auto& entry : it->second) {
        if (entry.name == name) return &entry.member;
    }
    return nullptr;
}

const ObjectExt::Member& ObjectExt::Required(const Member* member, std::string_view) {
    // The platform's lookup answers nothing and the following call fails on it.
    if (member == nullptr) throw TivraModule::NullReferenceException();
    return *member;
}

}  // namespace Korvane
