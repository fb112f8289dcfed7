#pragma once
// Registers the popup slide animation and the particle mask for screen templates (once).
namespace TivraModule {

struct PopupAnimModule {
    static void Install();
};

}  // namespace TivraModule
