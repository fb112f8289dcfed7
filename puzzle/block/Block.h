#pragma once
// The block the player moves: one or two numbered tiles side by side in a slot under the
// board. It tells a tap from a drag, follows the finger, turns by 60 degrees on a tap and
// slides back to its slot; every pointer step goes to its game controller first, which
// decides whether a release places the block, throws it away or leaves it to the block.
// Pooled under "Block"; the tiles are pooled "BlockTile"s.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/input/PointerEventData.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "presentation/pool/Recycler.h"
#include "puzzle/block/IBlockDragHandler.h"
#include "puzzle/rules/OfferedBlock.h"
#include "puzzle/rules/RuleTypes.h"

namespace Puzzle::View {

class BlockTile;

class Block : public TivraModule::Recycler,
              public engine::IPointerDownHandler,
              public engine::IInitializePotentialDragHandler,
              public engine::IDragHandler,
              public engine::IPointerUpHandler {
  public:
    using ROTATION = Puzzle::Block::ROTATION;
    using TYPE = Puzzle::Tile::TYPE;

    // z angle for each rotation index; index k is a turn of 60 x k degrees clockwise.
    static constexpr std::array<std::int32_t, 6> degreeRotation = {0, -60, 240, 180, 120, 60};
    // A tile's height allowance in world units, for the limit test.
    static constexpr float TILE_HEIGHT = 0.65f;
    // Sounds the block plays.
    static constexpr const char* kSoundPick = "block_pick";
    static constexpr const char* kSoundRotate = "block_rotate";
    static constexpr const char* kSoundCannot = "block_cannot";

    // Builds the block from 1 or 2 numbers. `gameManager` must be a component implementing
    // IBlockDragHandler (the block keeps a Ref to it and never owns it). The block's anchored
    // position at this call is its slot. Success, or Fail for bad arguments.
    std::int32_t GenerateBlock(std::int32_t id, const std::vector<TYPE>& types, bool canRotate,
                               IBlockDragHandler* gameManager);

    // Pointer steps from the event system; only the event's screen position is read.
    void OnPointerDown(engine::PointerEventData& data) override;
    // Turns off the event system's own drag threshold: the block tells a tap from a drag
    // itself, at BLOCK_MOVE_MIN_DISTANCE.
    void OnInitializePotentialDrag(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;
    // A forced release (the controller's limit line): the same release without an event.
    void OnPointerUp();

    // Back to the slot: "block_cannot" after a drag, then SnapTo(slot).
    void ReturnBlock();
    // Slides the anchored position to `anchor` (x, y) in 0.2 s; isSnapping meanwhile.
    engine::Tween SnapTo(engine::Vector3 anchor);
    // Turns 60 degrees clockwise (0.1 s); `completeRotateCb` runs when the tiles settle.
    std::int32_t RotateZ60(std::function<void()> completeRotateCb = {});
    // Rotation set at once, nothing animated.
    void RandomRotateZ60();
    void RandomRotateZ60(const std::vector<ROTATION>& range);
    void RandomRotateZ60(const std::vector<std::int32_t>& range);
    void GetRotateSavedZ60(std::int32_t rotationIndex);
    void GetRotateSavedZ60(ROTATION rotationIndex) { GetRotateSavedZ60(ToInt(rotationIndex)); }

    // Rotate indicator: grow/shrink (nothing for a non-rotatable block), and endless spin.
    void ActiveIndicator(bool active);
    void AnimateRotateIndicator(bool isRotate);
    void TurnOn();
    void TurnOff();

    void ActiveTilesDropShadow(bool active);
    void SetTilesAlpha(float alpha);
    // Local scale back to `scale`, tileSize = TILE_HEIGHT x scale.
    void InitTilesScale();
    // The limit test: some tile's world y - tileSize - offset is below position.y.
    bool IsUnder(engine::Vector3 position, float offset) const;
    // Hands the tiles and then the block back to the pool.
    void Abandon();

    // Makes "Block", "BlockTile" and "BlockInputManager" known to templates and the pool,
    // with the UI components and the block sprites the templates name (safe to call again).
    // Call before the pool first hands out a "Block" or "BlockTile".
    static void RegisterTemplateTypes();

    // Template references: "Indicator" (a RectTransform).
    void ReadProperties(const engine::TemplateProperties& properties) override;

    std::int32_t GetRotation() const { return ToInt(rotation_); }
    ROTATION Rotation() const { return rotation_; }
    bool IsSnapping() const { return isSnapping_; }
    bool IsRotating() const { return isRotating_; }
    bool CanRotate() const { return canRotateMultiBlock_ && isInRotateArea_; }
    bool CanRotateMultiBlock() const { return canRotateMultiBlock_; }
    bool IsInRotateArea() const { return isInRotateArea_; }
    const std::vector<engine::Ref<BlockTile>>& Tiles() const { return tiles_; }
    std::int32_t GetId() const { return id_; }
    float Offset() const { return offset_; }
    float TileSize() const { return tileSize_; }
    engine::Vector3 BlockOriginPos() const { return blockOriginPos_; }
    engine::Vector3 TouchBeginPos() const { return touchBeginPos_; }
    // Screen pixels of the last pointer step this block received (down, drag or up).
    engine::Vector2 PointerPosition() const { return pointerPosition_; }
    // The tile numbers in tile order.
    std::vector<TYPE> TileTypes() const;
    // The block as the rules see it (id, numbers, rotation, rotatable).
    Puzzle::OfferedBlock ToOfferedBlock() const;
    // The controller given to GenerateBlock, or null once it is gone.
    IBlockDragHandler* GameManager() const;
    // The tag of this block's tweens: its transform's instance number.
    int TweenId() const;

    // Set by the block supply while the block slides into its slot: presses are ignored.
    bool isLock = false;
    // The block's size factor: 1 in its slot, the controller's DragScale while dragged (the
    // controller halves the local scale over the wastebasket).
    float scale = 1.0f;
    engine::Ref<engine::RectTransform> Indicator;
    engine::Vector3 indicatorScale{1.0f, 1.0f, 1.0f};

  private:
    // The input test: no popup, or a tutorial popup on top.
    static bool IsInputAllowed();
    void AbandonBlockTiles();
    void ReleaseStep();
    void ApplyRotation(std::int32_t rotationIndex);
    void KillTweens();
    void KeepTilesUpright();
    std::string ScaleTag() const;
    std::string RotationTag() const;
    engine::RectTransform* Rect() const;

    std::vector<engine::Ref<BlockTile>> tiles_;
    float offset_ = 0.0f;
    bool isSnapping_ = false;
    bool isRotating_ = false;
    ROTATION rotation_ = ROTATION::A0;
    bool canRotateMultiBlock_ = false;
    bool isInRotateArea_ = true;
    std::int32_t id_ = 0;
    float tileSize_ = 0.0f;
    engine::Vector3 blockOriginPos_{};
    engine::Vector3 touchBeginPos_{};
    engine::Vector2 pointerPosition_{};
    engine::Ref<engine::Component> baseGameManager_;
};

}  // namespace Puzzle::View
