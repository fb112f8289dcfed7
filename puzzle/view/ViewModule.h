#pragma once
// Makes the board cell loadable by name: the "BoardTile" recycler type and the components its
// template uses (UI, widgets, animators, particles, the fireworks stand-in) in the template
// registry, and the cell's drawn sprites in the sprite library. Call once at start-up, before
// the first `Pool::GetItem("BoardTile")`; further calls only register the sprites again.
namespace Puzzle::View {

class ViewModule {
  public:
    static constexpr const char* BoardTileTemplate = "BoardTile";

    static void Install();
};

}  // namespace Puzzle::View
