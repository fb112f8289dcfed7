/*
 * Tracks enabled raycasters in one registry, which All filters for the event system. OnEnable
 * appends and OnDisable removes, so a subclass overriding either must call the base version.
 */
#include "engine/input/BaseRaycaster.h"

#include <algorithm>

#include "engine/input/InputModule.h"

namespace engine {
namespace {

std::vector<Ref<BaseRaycaster>>& Registry() {
    static auto* registry = new std::vector<Ref<BaseRaycaster>>();
    return *registry;
}

}  // namespace

BaseRaycaster::BaseRaycaster() {
    InputModule::Install();
}

BaseRaycaster::~BaseRaycaster() {
    auto& r = Registry();
    // Removes any entry still left if the object is destroyed without OnDisable having run.
    std::erase_if(r, [this](const Ref<BaseRaycaster>& x) { return x.Key() == this; });
}

void BaseRaycaster::OnEnable() {
    Registry().emplace_back(this);
}

void BaseRaycaster::OnDisable() {
    auto& r = Registry();
    std::erase_if(r, [this](const Ref<BaseRaycaster>& x) { return x.Key() == this; });
}

std::vector<BaseRaycaster*> BaseRaycaster::All() {
    auto& r = Registry();
    std::erase_if(r, [](const Ref<BaseRaycaster>& x) { return x.Get() == nullptr; });
    std::vector<BaseRaycaster*> out;
    for (const auto& ref : r) {
        BaseRaycaster* raycaster = ref.Get();
        // Being registered is not enough: the object's active state is checked again at each
        // query.
        if (raycaster != nullptr && raycaster->isActiveAndEnabled()) out.push_back(raycaster);
    }
    return out;
}

}  // namespace engine
