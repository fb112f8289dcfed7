#pragma once
// Registers the pager, the level grid and the recycling list for screen templates (once).
namespace TivraModule {

struct ScrollViewsModule {
    static void Install();
};

}  // namespace TivraModule
