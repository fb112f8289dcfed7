#pragma once
// Registers the small widgets for screen templates (once).
namespace TivraModule {

struct SmallWidgetsModule {
    static void Install();
};

}  // namespace TivraModule
