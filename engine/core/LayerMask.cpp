/*
 * Holds the process-wide table of layer names and turns names into layer numbers and bit masks.
 * Lookups read the table as it stands, so renaming a layer affects later masks but not those
 * already built.
 */
#include "engine/core/LayerMask.h"

#include <array>

namespace engine {
namespace {

std::array<std::string, LayerMask::kLayerCount> DefaultNames() {
    std::array<std::string, LayerMask::kLayerCount> names;
    names[0] = "Default";
    names[5] = "UI";
    return names;
}

std::array<std::string, LayerMask::kLayerCount>& Names() {
    static auto* names = new std::array<std::string, LayerMask::kLayerCount>(DefaultNames());
    return *names;
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so with the default names an empty name would match layer
    // 1.
    if (name.empty()) return -1;
    // Names need not be unique; the lowest layer wins.
    for (int i = 0; i < kLayerCount; ++i) {
        if (Names()[i] == name) return i;
    }
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) return {};
    return Names()[layer];
}

bool LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= kLayerCount) return false;
    Names()[layer] = std::move(name);
    return true;
}

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    LayerMask mask;
    for (auto n : names) {
        int layer = NameToLayer(n);
        // With the default names, "Default" and "UI" give 1 | 32 = 33.
        if (layer >= 0) mask.value |= 1u << layer;
    }
    return mask;
}

void LayerMask::ResetNames() {
    Names() = DefaultNames();
}

}  // namespace engine
