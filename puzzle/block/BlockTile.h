#pragma once
// A tile of a block: a Tile with a drop shadow shown while the block is held. Pooled under
// "BlockTile".
#include "engine/core/Object.h"
#include "engine/ui/Image.h"
#include "puzzle/view/Tile.h"

namespace Puzzle::View {

class BlockTile : public Tile {
  public:
    // Handed out: seven look, hexagon, digit and shadow hidden; the tile object shown.
    void Reset() override;
    // Nothing for a tile without a shadow.
    void ActiveDropShadow(bool active);
    bool IsDropShadowActive() const;

    // Template references: Tile's plus "dropShadowImg".
    void ReadProperties(const engine::TemplateProperties& properties) override;

    engine::Ref<engine::Image> dropShadowImg;
};

}  // namespace Puzzle::View
