#pragma once
// Registers the safe-area components for screen templates (once).
namespace TivraModule {

struct SafeAreaModule {
    static void Install();
};

}  // namespace TivraModule
