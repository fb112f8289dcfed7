#pragma once
// Named sorting layers: draw order between groups of renderers and canvases before their
// sorting order counts. "Default" (id 0) always exists with value 0; layers added later
// draw above it in the order added.
#include <string>
#include <string_view>

namespace engine {

class SortingLayer {
  public:
    // The new layer's id; an existing name answers its id.
    static int Add(std::string name);
    // 0 ("Default") for an unknown name.
    static int NameToID(std::string_view name);
    static std::string IDToName(int id);
    // Draw rank of the layer; 0 for an unknown id.
    static int GetLayerValueFromID(int id);
    static void ResetForTests();
};

}  // namespace engine
