#pragma once
// Layers by number (0..31) and a small settable table of their names.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

struct LayerMask {
    static constexpr int kLayerCount = 32;

    std::uint32_t value = 0;

    bool Contains(int layer) const {
        return layer >= 0 && layer < kLayerCount && (value & (1u << layer)) != 0;
    }

    // -1 when no layer has the name.
    static int NameToLayer(std::string_view name);
    // Empty when the layer is out of range or unnamed.
    static std::string LayerToName(int layer);
    // Names a layer; an empty name clears it. Out-of-range layers are refused.
    static bool SetLayerName(int layer, std::string name);
    // The mask of the named layers; unknown names are skipped.
    static LayerMask GetMask(std::initializer_list<std::string_view> names);

    // Back to the defaults: "Default" = 0, "UI" = 5.
    static void ResetNames();
};

}  // namespace engine
