#pragma once
// Registers the tab swiper's ready-made component for screen templates (once); the
// swiper, tab and button bases are derived by each screen and registered there.
namespace TivraModule {

struct TabsModule {
    static void Install();
};

}  // namespace TivraModule
