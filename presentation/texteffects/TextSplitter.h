#pragma once
// Replaces a text by a row of one-character texts ("SplitRoot" holding "Char_<c>" for
// each character, in order), laid out side by side, so each character can be animated
// as an object of its own. A character outside the 16-bit range stays one text.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Text;
}

namespace TivraModule {

class TextSplitter : public engine::Behaviour {
  public:
    engine::Ref<engine::Text> originalText;

    // Hides the source; every call makes a new root from it.
    std::int32_t Split();

    // "originalText" (a reference).
    void ReadProperties(const engine::TemplateProperties& properties) override;
};

}  // namespace TivraModule
