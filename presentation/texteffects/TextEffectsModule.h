#pragma once
// Registers the text effects for screen templates (once).
namespace TivraModule {

struct TextEffectsModule {
    static void Install();
};

}  // namespace TivraModule
