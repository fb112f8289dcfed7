/*
 * Runs a block of one or two tiles through its life: GenerateBlock fills it from the pool, pointer
 * events drag it, and Abandon gives it back. The controller is asked at each pointer stage and can
 * refuse with Fail. isInRotateArea_ separates a tap from a drag, so ReleaseStep can choose between
 * a turn and the slide home. isSnapping_ shuts out drag and release during that slide. scale and
 * tileSize_ must change together, since IsUnder measures with the latter. Tweens are found again
 * by ids derived from the transform, which lets a reused block stop its old ones.
 */
#include "puzzle/block/Block.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/UiModule.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "navigation/core/PopupManager.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/pool/Pool.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/block/BlockInputManager.h"
#include "puzzle/block/BlockSprites.h"
#include "puzzle/block/BlockTile.h"
#include "puzzle/view/ConstData.h"

namespace Puzzle::View {

namespace {

using TivraModule::TivraConstants;

constexpr float kSnapSeconds = 0.2f;
constexpr float kTurnSeconds = 0.1f;
// One half of a number's swing. Both halves take 0.14 s, so the sequence in RotateZ60 outlasts the
// 0.1 s turn of the block.
constexpr float kNumberSwingSeconds = 0.07f;
constexpr float kIndicatorSeconds = 0.1f;
constexpr float kIndicatorTurnSeconds = 10.0f;

// A z angle in (-180, 180], so a text tween can swing through 0 without a wrap.
float SignedZ(float degrees) {
    // fmod keeps the sign of its input, so both ends need folding: 350 becomes -10, -190 becomes
    // 170 and -180 becomes 180.
    float z = std::fmod(degrees, 360.0f);
    if (z > 180.0f) z -= 360.0f;
    if (z <= -180.0f) z += 360.0f;
    return z;
}

void Upright(engine::Transform* t) {
    // Sets the world rotation, not the local one, so it cancels whatever turn the parent has.
    if (t != nullptr) t->SetRotation(engine::Quaternion::identity());
}

// The camera a screen point goes through for the canvas the object is drawn on: none for an
// overlay canvas (its world is the screen), else the canvas's camera or the main one.
engine::Camera* EventCamera(const engine::Component& under) {
    auto* canvas = under.GetComponentInParent<engine::Canvas>(true);
    // Render mode and camera are taken from the root canvas, not from a nested one between it and
    // the block.
    if (canvas != nullptr) canvas = canvas->rootCanvas();
    if (canvas == nullptr || canvas->renderMode() == engine::RenderMode::ScreenSpaceOverlay) return nullptr;
    if (engine::Camera* camera = canvas->worldCamera()) return camera;
    return engine::Camera::main();
}

}  // namespace

void Block::RegisterTemplateTypes() {
    engine::UiModule::Install();
    // The pooled types are registered through the Recycler; "BlockTile" is the name GenerateBlock
    // asks the pool for.
    TivraModule::Recycler::RegisterTemplateType<Block>("Block");
    TivraModule::Recycler::RegisterTemplateType<BlockTile>("BlockTile");
    engine::TemplateRegistry::RegisterComponent<BlockInputManager>("BlockInputManager");
    BlockSprites::Register();
}

// Arguments are checked before any state changes, so a refused call leaves the block as it was. If
// the pool runs out later, the tiles already taken stay in tiles_, where the next GenerateBlock or
// Abandon gives them back.
std::int32_t Block::GenerateBlock(std::int32_t id, const std::vector<TYPE>& types, bool canRotate,
                                  IBlockDragHandler* gameManager) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        if (types.empty() || types.size() > 2) {
            TivraModule::TivraLogger::LogError(
                fmt::format("Block.GenerateBlock : a block has 1 or 2 tiles, not {}", types.size()));
            return TivraConstants::Fail;
        }
        // The controller is kept as a component reference, so GameManager can tell when it is
        // gone; that is why it must be a component. Null is accepted, and the pointer handlers
        // then do nothing.
        auto* controller = dynamic_cast<engine::Component*>(gameManager);
        if (gameManager != nullptr && controller == nullptr) {
            TivraModule::TivraLogger::LogError(
                "Block.GenerateBlock : the game controller is not a component");
            return TivraConstants::Fail;
        }
        // A block given back mid-slide or mid-turn must not carry that animation into its new life.
        KillTweens();
        // The completions that would clear these flags belong to the tweens just killed, so they
        // are cleared by hand.
        isSnapping_ = false;
        isRotating_ = false;

        id_ = id;
        AbandonBlockTiles();
        rotation_ = ROTATION::A0;
        canRotateMultiBlock_ = canRotate;
        // Half the distance between the outer tile centres: 0 for one tile, half a tile width for
        // two, whose centres then lie at -0.5 and +0.5 widths. The size check above keeps the
        // unsigned subtraction from wrapping.
        offset_ = static_cast<float>(types.size() - 1) * ConstData::TILE_WIDTH * 0.5f;
        // The supply hands the block over upright; make sure a reused one is.
        transform()->SetLocalRotation(engine::Quaternion::identity());

        if (Indicator) Indicator->gameObject()->SetActive(canRotate);
        AnimateRotateIndicator(canRotate);

        baseGameManager_ = controller;

        for (std::size_t i = 0; i < types.size(); ++i) {
            auto* tile = TivraModule::Pool::GetItem<BlockTile>("BlockTile", transform());
            if (tile == nullptr) {
                TivraModule::TivraLogger::LogError("Block.GenerateBlock : no BlockTile from the pool");
                return TivraConstants::Fail;
            }
            engine::Transform* t = tile->transform();
            t->SetLocalPosition({static_cast<float>(i) * ConstData::TILE_WIDTH - offset_, 0.0f, 0.0f});
            t->SetLocalScale(engine::Vector3::one());
            Upright(t);
            tile->SetTile(types[i], false);
            tile->ActiveDropShadow(false);
            tiles_.emplace_back(tile);
        }

        scale = 1.0f;
        isInRotateArea_ = true;
        const float s = ConstData::TILE_SPRITE_SCALE;
        indicatorScale = {s, s, s};
        // AnimateRotateIndicator ran before indicatorScale was set for this life, so the new size
        // is applied here.
        if (Indicator) Indicator->SetLocalScale(indicatorScale);
        // Computed here too: a block that never went back to its slot would otherwise test
        // the limit line with its tiles' centres.
        InitTilesScale();

        // The present position becomes the home that ReturnBlock slides to, so the block must
        // already stand in its slot. The anchored position is preferred because SnapTo animates
        // that same value.
        if (engine::RectTransform* rect = Rect()) {
            engine::Vector2 at = rect->anchoredPosition();
            blockOriginPos_ = {at.x, at.y, 0.0f};
        } else {
            engine::Vector3 at = transform()->localPosition();
            blockOriginPos_ = {at.x, at.y, 0.0f};
        }
        return TivraConstants::Success;
    };
}

void Block::OnPointerDown(engine::PointerEventData& data) {
    TIVRA_GUARD_ZERO(Game) {
        if (isLock) return;
        if (!IsInputAllowed()) return;
        // Stored before the controller is called, so the block already holds the new point during
        // that call.
        pointerPosition_ = data.position;
        IBlockDragHandler* controller = GameManager();
        if (controller == nullptr) return;
        // A refusal leaves the block without sound, shadow or a new touch start.
        if (controller->HandleBlockMouseDown(*this) == TivraConstants::Fail) return;
        TivraModule::KVSoundHelper::Play(kSoundPick);
        ActiveTilesDropShadow(true);
        // OnDrag measures its distance from this point to tell a tap from a drag.
        touchBeginPos_ = {data.position.x, data.position.y, 0.0f};
    };
}

void Block::OnInitializePotentialDrag(engine::PointerEventData& data) {
    // With the event system's own threshold off, drag events arrive from the first movement and
    // OnDrag applies the block's own minimum distance.
    data.useDragThreshold = false;
}

void Block::OnDrag(engine::PointerEventData& data) {
    TIVRA_GUARD_ZERO(Game) {
        // A drag during the slide home would fight the tween over the same position.
        if (isSnapping_) return;
        if (!IsInputAllowed()) return;
        pointerPosition_ = data.position;
        IBlockDragHandler* controller = GameManager();
        if (controller == nullptr) return;
        if (controller->HandleBlockMouseDragBefore(*this) == TivraConstants::Fail) return;

        if (isInRotateArea_) {
            float dx = data.position.x - touchBeginPos_.x;
            float dy = data.position.y - touchBeginPos_.y;
            // Still a tap up to this distance, measured in a straight line: 3 across and 4 up
            // count as 5. Once it is passed the flag stays down until a snap ends, so bringing the
            // finger back does not make it a tap again.
            if (std::sqrt(dx * dx + dy * dy) < ConstData::BLOCK_MOVE_MIN_DISTANCE) return;
            isInRotateArea_ = false;
            // Picked up: the size the controller gives a dragged block (the board's cells).
            const float dragged = controller->DragScale(*this);
            if (dragged > 0.0f && scale > 0.0f && dragged != scale) {
                // Multiplying by the ratio keeps any extra shrink already on the transform: with
                // scale 1, a dragged size of 1.5 and a local scale of 0.5 the result is 0.75. The
                // tests above avoid dividing by zero and ignore a size that is not positive.
                transform()->SetLocalScale(transform()->localScale() * (dragged / scale));
                scale = dragged;
                tileSize_ = TILE_HEIGHT * scale;
            }
        }
        ActiveIndicator(false);

        engine::RectTransform* rect = Rect();
        auto* parent = dynamic_cast<engine::RectTransform*>(transform()->parent());
        if (rect != nullptr && parent != nullptr) {
            engine::Vector2 local;
            if (engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(parent, data.position,
                                                                                 EventCamera(*this), local)) {
                // Ride one tile above the finger, half that while shrunk over the wastebasket.
                float lift = transform()->localScale().x > scale * 0.5f ? ConstData::TILE_HEIGHT
                                                                        : ConstData::TILE_HEIGHT * 0.5f;
                rect->SetAnchoredPosition({local.x, local.y + lift});
            }
        }

        // The controller may have gone in the meantime.
        controller = GameManager();
        if (controller == nullptr) return;
        controller->HandleBlockMouseDrag(*this);
    };
}

void Block::OnPointerUp(engine::PointerEventData& data) {
    TIVRA_GUARD_ZERO(Game) {
        if (isSnapping_ || !IsInputAllowed()) return;
        pointerPosition_ = data.position;
        ReleaseStep();
    };
}

// Release without an event: pointerPosition_ keeps the last point it was given.
void Block::OnPointerUp() {
    TIVRA_GUARD_ZERO(Game) {
        if (isSnapping_ || !IsInputAllowed()) return;
        ReleaseStep();
    };
}

// The controller decides first; on Fail the block stays exactly as it is. Otherwise a tap on a
// block that can rotate turns it, and everything else goes home, including a tap on one that
// cannot.
void Block::ReleaseStep() {
    IBlockDragHandler* controller = GameManager();
    if (controller == nullptr) return;
    if (controller->HandleBlockMouseUp(*this) == TivraConstants::Fail) return;
    if (canRotateMultiBlock_ && isInRotateArea_) {
        TivraModule::KVSoundHelper::Play(kSoundRotate);
        ActiveTilesDropShadow(false);
        // The message goes out when the whole sequence completes, after the numbers have swung
        // back, not when the turn starts.
        RotateZ60([] { Flow::MessageManager::Send(Flow::MessageKey::OnClickRotate, {}); });
    } else {
        ReturnBlock();
    }
}

void Block::ReturnBlock() {
    TIVRA_GUARD_ZERO(Game) {
        // Only a block that was really dragged makes this sound; a mere tap returns silently.
        if (!isInRotateArea_) TivraModule::KVSoundHelper::Play(kSoundCannot);
        ActiveTilesDropShadow(false);
        SetTilesAlpha(1.0f);
        scale = 1.0f;  // the slot's size again
        // Must follow the change of scale, which it applies to the transform and to tileSize_;
        // this also undoes any shrink left from the drag.
        InitTilesScale();
        SnapTo(blockOriginPos_);
    };
}

engine::Tween Block::SnapTo(engine::Vector3 anchor) {
    return TIVRA_GUARD_ZERO(Game) {
        isSnapping_ = true;
        // The tween may outlast the block, so the completion holds a reference that it can test
        // instead of a bare pointer.
        engine::Ref<Block> self(this);
        auto done = [self] {
            Block* block = self.Get();
            if (block == nullptr) return;
            block->isSnapping_ = false;
            // Only now can the next touch count as a tap again.
            block->isInRotateArea_ = true;
            block->ActiveIndicator(true);
        };
        engine::RectTransform* rect = Rect();
        // Without a RectTransform there is nothing to slide: the end state is set at once, the
        // position stays, and the returned tween is empty.
        if (rect == nullptr) {
            done();
            return engine::Tween();
        }
        return engine::Tweens::AnchorPos(rect, {anchor.x, anchor.y}, kSnapSeconds)
            .SetEase(engine::Ease::OutQuad)
            .SetId(TweenId())
            .OnComplete(done);
    };
}

std::int32_t Block::RotateZ60(std::function<void()> completeRotateCb) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        // SnapTo uses the same id, so completing it also finishes a slide that is still running.
        // The indicator's animations have their own tags and go on undisturbed.
        const int id = TweenId();
        // A tap during a turn first jumps that turn to its end. The flag is raised after
        // that jump, whose completion clears it, so it holds for the new turn.
        engine::Tweens::Complete(id);
        isRotating_ = true;

        engine::Transform* self = transform();
        // Rounding removes the drift of repeated turns: 299.99997 becomes 300, and the turn then
        // ends at exactly 240.
        const float start = std::nearbyint(self->localEulerAngles().z);  // halves to even
        engine::Ref<engine::Transform> selfRef(self);
        engine::Ref<Block> blockRef(this);
        engine::Tweens::To<float>(
            self, [start] { return start; },
            [selfRef, blockRef](float z) {
                if (engine::Transform* t = selfRef.Get()) t->SetLocalEulerAngles({0.0f, 0.0f, z});
                // The tiles counter-turn in the same step, so a hexagon never shows a tilt.
                if (Block* block = blockRef.Get()) block->KeepTilesUpright();
            },
            start - 60.0f, kTurnSeconds)
            .SetEase(engine::Ease::Linear)
            .SetId(id)
            .OnComplete([blockRef] {
                if (Block* block = blockRef.Get()) block->isRotating_ = false;
            });

        // The tiles and numbers run in a sequence beside the turn itself; the caller's callback
        // hangs on this sequence, while isRotating_ is cleared by the turn.
        engine::Sequence sequence = engine::Tweens::CreateSequence();
        sequence.SetId(id);
        for (const engine::Ref<BlockTile>& tileRef : tiles_) {
            BlockTile* tile = tileRef.Get();
            // A missing tile is reported and skipped, so the remaining ones still turn.
            if (TivraModule::Assertion::Check(tile != nullptr, "Block.RotateZ60 : blockTile is null") ==
                TivraConstants::Fail)
                continue;
            sequence.Insert(0.0f,
                            engine::Tweens::Rotate(tile->transform(), engine::Vector3::zero(), kTurnSeconds)
                                .SetEase(engine::Ease::Linear)
                                .SetId(id));
            engine::Text* text = tile->numberText.Get();
            if (text == nullptr) continue;
            engine::Ref<engine::Transform> textRef(text->transform());
            auto getZ = [textRef] {
                engine::Transform* t = textRef.Get();
                // The sign matters for the second half of the swing: an angle read as 300 becomes
                // -60, so the number returns through 60 degrees and not through 300.
                return t != nullptr ? SignedZ(t->eulerAngles().z) : 0.0f;
            };
            auto setZ = [textRef](float z) {
                if (engine::Transform* t = textRef.Get()) t->SetEulerAngles({0.0f, 0.0f, z});
            };
            sequence.Insert(
                0.0f, engine::Tweens::To<float>(text->transform(), getZ, setZ, -60.0f, kNumberSwingSeconds)
                          .SetEase(engine::Ease::Linear)
                          .SetId(id));
            // Starts where the first half ends, bringing the number from -60 back to upright.
            sequence.Insert(kNumberSwingSeconds, engine::Tweens::To<float>(text->transform(), getZ, setZ,
                                                                           0.0f, kNumberSwingSeconds)
                                                     .SetEase(engine::Ease::Linear)
                                                     .SetId(id));
        }
        if (completeRotateCb) sequence.OnComplete(std::move(completeRotateCb));

        // Changed at once, not when the animation ends, so a reader during the turn gets the new
        // state. After index 5 it wraps to 0.
        rotation_ = static_cast<ROTATION>((ToInt(rotation_) + 1) % 6);
        sequence.Play();
        return TivraConstants::Success;
    };
}

void Block::RandomRotateZ60() {
    TIVRA_GUARD_ZERO(Game) {
        ApplyRotation(engine::Random::Range(0, 6));
    };
}

void Block::RandomRotateZ60(const std::vector<ROTATION>& range) {
    TIVRA_GUARD_ZERO(Game) {
        if (range.empty()) {
            TivraModule::TivraLogger::LogWarning("Block.RandomRotateZ60 : no rotation to choose from");
            return;
        }
        int pick = engine::Random::Range(0, static_cast<int>(range.size()));
        // An unexpected index falls back to the first entry, which exists because an empty list
        // was refused above.
        if (pick < 0 || pick >= static_cast<int>(range.size())) pick = 0;
        ApplyRotation(ToInt(range[static_cast<std::size_t>(pick)]));
    };
}

void Block::RandomRotateZ60(const std::vector<std::int32_t>& range) {
    std::vector<ROTATION> rotations;
    rotations.reserve(range.size());
    // The indices are not checked here; ApplyRotation refuses the chosen one if it lies outside
    // the table.
    for (std::int32_t k : range) rotations.push_back(static_cast<ROTATION>(k));
    RandomRotateZ60(rotations);
}

void Block::GetRotateSavedZ60(std::int32_t rotationIndex) {
    TIVRA_GUARD_ZERO(Game) {
        ApplyRotation(rotationIndex);
    };
}

// Sets an absolute rotation without animation, where RotateZ60 turns relative to the present one.
// A bad index only logs a warning and leaves both the transform and rotation_ unchanged.
void Block::ApplyRotation(std::int32_t k) {
    if (k < 0 || k >= static_cast<std::int32_t>(degreeRotation.size())) {
        TivraModule::TivraLogger::LogWarning(fmt::format("Block : rotation index {} is out of range", k));
        return;
    }
    transform()->SetLocalEulerAngles(
        {0.0f, 0.0f, static_cast<float>(degreeRotation[static_cast<std::size_t>(k)])});
    rotation_ = static_cast<ROTATION>(k);
    for (const engine::Ref<BlockTile>& tileRef : tiles_) {
        BlockTile* tile = tileRef.Get();
        if (tile == nullptr) continue;
        // The tiles have just turned along with their parent, so they are set upright after it;
        // the number text has a rotation of its own and needs the same.
        Upright(tile->transform());
        if (tile->numberText) Upright(tile->numberText->transform());
    }
}

// Leaves out the number texts, which swing by their own tweens during a turn.
void Block::KeepTilesUpright() {
    for (const engine::Ref<BlockTile>& tile : tiles_) {
        if (tile) Upright(tile->transform());
    }
}

void Block::ActiveIndicator(bool active) {
    TIVRA_GUARD_ZERO(Game) {
        if (!canRotateMultiBlock_ || !Indicator) return;
        const std::string tag = ScaleTag();
        // Finishing the earlier scaling first keeps two tweens from pulling at the same indicator.
        engine::Tweens::Complete(tag);
        engine::Tweens::Scale(Indicator.Get(), active ? indicatorScale : engine::Vector3::zero(),
                              kIndicatorSeconds)
            .SetEase(engine::Ease::OutQuad)
            .SetId(tag);
    };
}

void Block::AnimateRotateIndicator(bool isRotate) {
    TIVRA_GUARD_ZERO(Game) {
        if (!Indicator) return;
        const std::string tag = RotationTag();
        // Killed, not completed, because the endless spin has no end to jump to.
        engine::Tweens::Kill(tag);
        if (!isRotate) {
            Indicator->SetLocalScale(engine::Vector3::zero());
            return;
        }
        Indicator->SetLocalScale(indicatorScale);
        // A relative turn of -360 is one full clockwise round in 10 s, 36 degrees each second. The
        // mode asks for the whole turn, since the shortest way to the same angle would be no
        // movement.
        engine::Tweens::LocalRotate(Indicator.Get(), {0.0f, 0.0f, -360.0f}, kIndicatorTurnSeconds,
                                    engine::RotateMode::WholeTurn)
            .SetRelative()
            .SetLoops(-1, engine::LoopType::Restart)
            .SetId(tag);
    };
}

void Block::TurnOn() {
    AnimateRotateIndicator(true);
}

void Block::TurnOff() {
    ReturnBlock();
    AnimateRotateIndicator(false);
}

void Block::ActiveTilesDropShadow(bool active) {
    for (const engine::Ref<BlockTile>& tile : tiles_) {
        if (tile) tile->ActiveDropShadow(active);
    }
}

void Block::SetTilesAlpha(float alpha) {
    for (const engine::Ref<BlockTile>& tile : tiles_) {
        if (tile) tile->SetTileAlpha(alpha);
    }
}

void Block::InitTilesScale() {
    transform()->SetLocalScale(engine::Vector3::one() * scale);
    // Keeps the size used by IsUnder in step with the visible scale; a new scale needs this call
    // or the same update by hand.
    tileSize_ = TILE_HEIGHT * scale;
}

bool Block::IsUnder(engine::Vector3 position, float offset) const {
    return TIVRA_GUARD_ZERO(Game) {
        for (const engine::Ref<BlockTile>& tileRef : tiles_) {
            const BlockTile* tile = tileRef.Get();
            if (tile == nullptr) continue;
            // One tile is enough. With a centre at 5, tileSize_ 1 and offset 0.5 the tested height
            // is 3.5, which is under a position at 4. A larger offset therefore reports the block
            // sooner.
            if (tile->transform()->position().y - tileSize_ - offset < position.y) return true;
        }
        return false;
    };
}

void Block::Abandon() {
    TIVRA_GUARD_ZERO(Game) {
        // Tweens stop before anything goes back to the pool, so none keeps moving an object that
        // is waiting or in use again. The tiles leave before the block because they are its
        // children and are pooled separately.
        KillTweens();
        AbandonBlockTiles();
        TivraModule::Pool::Abandon(gameObject());
    };
}

void Block::AbandonBlockTiles() {
    std::vector<engine::Ref<BlockTile>> tiles;
    // The list is emptied before the first pool call, so a tile cannot be given back twice through
    // this block.
    tiles.swap(tiles_);
    for (const engine::Ref<BlockTile>& tile : tiles) {
        if (tile) TivraModule::Pool::Abandon(tile->gameObject());
    }
}

// Covers the slide and turn under the plain id, and the indicator's scaling and spin under their
// tags. A new tween under another id must be added here, or it survives into the next use.
void Block::KillTweens() {
    engine::Tweens::Kill(TweenId());
    engine::Tweens::Kill(ScaleTag());
    engine::Tweens::Kill(RotationTag());
}

std::string Block::ScaleTag() const {
    // Built from the instance id, so 42 gives "42_scale" and one block's indicator is never
    // confused with another's.
    return fmt::format("{}_scale", TweenId());
}

std::string Block::RotationTag() const {
    return fmt::format("{}_rotation", TweenId());
}

int Block::TweenId() const {
    // The id belongs to the transform and stays with it through the pool, which is how
    // GenerateBlock can find tweens from an earlier use.
    return transform()->GetInstanceID();
}

engine::RectTransform* Block::Rect() const {
    return dynamic_cast<engine::RectTransform*>(transform());
}

IBlockDragHandler* Block::GameManager() const {
    // Asked afresh by each handler, because the controller can disappear between events; null then
    // means stop.
    engine::Component* controller = baseGameManager_.Get();
    return controller != nullptr ? dynamic_cast<IBlockDragHandler*>(controller) : nullptr;
}

bool Block::IsInputAllowed() {
    Navlor::IPopupHandler* top = Navlor::PopupManager::CurrentPopup();
    if (top == nullptr) return true;
    // A search within the name, so a longer one such as "TutorialPopup2" also lets input through.
    // Any other popup on top blocks it.
    return top->GetName().find("TutorialPopup") != std::string::npos;
}

std::vector<Block::TYPE> Block::TileTypes() const {
    std::vector<TYPE> out;
    out.reserve(tiles_.size());
    for (const engine::Ref<BlockTile>& tile : tiles_) {
        // Tiles that are gone are skipped, so the result can be shorter than tiles_.
        if (tile) out.push_back(tile->Type());
    }
    return out;
}

// Copies the state into plain data with no link to the tiles, so the result stays valid after the
// block is abandoned.
Puzzle::OfferedBlock Block::ToOfferedBlock() const {
    Puzzle::OfferedBlock out;
    out.Id = id_;
    out.tiles = TileTypes();
    out.rotation = rotation_;
    out.canRotateMultiBlock = canRotateMultiBlock_;
    return out;
}

void Block::ReadProperties(const engine::TemplateProperties& properties) {
    Recycler::ReadProperties(properties);
    // A template without this reference leaves Indicator as it was; the methods that use it test
    // it first.
    if (auto* rect = properties.GetReference<engine::RectTransform>("Indicator")) Indicator = rect;
}

}  // namespace Puzzle::View
