/*
 * Keeps the layer names in one list where a name's index is both its id and its draw rank. Names
 * are appended and not reordered, so ids hold until a reset.
 */
#include "engine/render/SortingLayer.h"

#include <vector>

#include "engine/core/TestResets.h"

namespace engine {
namespace {

std::vector<std::string>& Layers() {
    // Registers the reset once, on first use of the list.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("engine::SortingLayer", &SortingLayer::ResetForTests);
    static auto* layers = new std::vector<std::string>{"Default"};
    return *layers;
}

}  // namespace

int SortingLayer::Add(std::string name) {
    auto& layers = Layers();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (layers[i] == name) return static_cast<int>(i);
    }
    layers.push_back(std::move(name));
    return static_cast<int>(layers.size() - 1);
}

// Scans the list with an exact, case-sensitive match.
int SortingLayer::NameToID(std::string_view name) {
    auto& layers = Layers();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (layers[i] == name) return static_cast<int>(i);
    }
    return 0;
}

std::string SortingLayer::IDToName(int id) {
    auto& layers = Layers();
    if (id < 0 || static_cast<std::size_t>(id) >= layers.size()) return {};
    return layers[static_cast<std::size_t>(id)];
}

// With "Default" and two added layers, ids 0 to 2 return themselves, while 3 or -1 rank with
// "Default".
int SortingLayer::GetLayerValueFromID(int id) {
    return id >= 0 && static_cast<std::size_t>(id) < Layers().size() ? id : 0;
}

// Ids handed out earlier may then be out of range, or name another layer once new ones are added.
void SortingLayer::ResetForTests() {
    Layers() = {"Default"};
}

}  // namespace engine
