#pragma once
// Sits on a cell's merge animation object: the merge clip's frame events (frames 6 and 15)
// arrive here as the message "OnMergeAnimationTrigger" and go on to the cell that owns the
// object (BoardTile::OnMergeAniTrigger), which lives on an ancestor.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Puzzle::View {

class BoardTile;

class MergeAnimationEventHandler : public engine::Behaviour {
  public:
    static constexpr const char* kMessage = "OnMergeAnimationTrigger";
    // Registers the component type "MergeAnimationEventHandler" for templates.
    static void Install();

    MergeAnimationEventHandler();

    // Forwards to the cell; a missing cell is logged.
    void OnMergeAnimationTrigger(std::int32_t frame);
    void OnMergeAniTrigger(std::int32_t frame) { OnMergeAnimationTrigger(frame); }

    // Template reference: "boardTile" (the cell root).
    void ReadProperties(const engine::TemplateProperties& properties) override;

    // The cell it forwards to: set by hand, else the nearest BoardTile above this object.
    engine::Ref<BoardTile> boardTile;
    BoardTile* Target();

    // Adds the handler to a cell's merge object when its template has none; the Board does
    // this for every cell it takes from the pool.
    static MergeAnimationEventHandler* EnsureOn(BoardTile& cell);
};

}  // namespace Puzzle::View
