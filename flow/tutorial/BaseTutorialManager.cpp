/*
 * Carries a block from the first press to its place on the tutorial board. The press records the
 * block as the selected one, the drag shows its landing cells, and a release that finds cells
 * starts a coroutine hosted by this controller. That routine writes the block's numbers into the
 * board model, merges groups from the smallest number up and calls ProcessTutorial before the
 * screen is unlocked. The finger hints share one tween and one start position, so starting a hint
 * first stops the previous one.
 */
#include "flow/tutorial/BaseTutorialManager.h"

#include <algorithm>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "navigation/core/ScreenLock.h"
#include "presentation/ui/SceneObjectExt2Ui.h"
#include "puzzle/block/Block.h"
#include "puzzle/block/BlockTile.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/view/BoardTile.h"

namespace Flow {

namespace {

using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

std::function<void(std::string_view)>& Observer() {
    static std::function<void(std::string_view)> observer;
    return observer;
}

// The root canvas decides which camera the pointer conversion needs. Null is the answer for an
// overlay canvas, whose points are already in screen space, and for a component outside any
// canvas; a canvas without its own camera falls back to the main one.
engine::Camera* EventCamera(const engine::Component& under) {
    auto* canvas = under.GetComponentInParent<engine::Canvas>(true);
    if (canvas != nullptr) canvas = canvas->rootCanvas();
    if (canvas == nullptr || canvas->renderMode() == engine::RenderMode::ScreenSpaceOverlay) return nullptr;
    if (engine::Camera* camera = canvas->worldCamera()) return camera;
    return engine::Camera::main();
}

// Holds the plain screen lock and the placing flag for one placement and gives both back
// however the routine ends: at its end, or dropped half-way with its host.
class PlacementScope {
  public:
    PlacementScope(BaseTutorialManager* owner, bool& placing) : owner_(owner), placing_(&placing) {
        *placing_ = true;
    }
    ~PlacementScope() { Release(); }
    PlacementScope(const PlacementScope&) = delete;
    PlacementScope& operator=(const PlacementScope&) = delete;

    // Works once: the routine calls it before its last step, and the destructor then has nothing
    // left to do.
    void Release() {
        if (released_) return;
        released_ = true;
        lock_.Dispose();
        // The flag is a member of the owner, so without a live owner its memory is gone too and
        // only the lock is given back.
        if (owner_) *placing_ = false;
    }

  private:
    Navlor::ScreenLock lock_{false};
    engine::Ref<BaseTutorialManager> owner_;
    bool* placing_;
    bool released_ = false;
};

}  // namespace

void BaseTutorialManager::SetStepObserver(std::function<void(std::string_view)> observer) {
    Observer() = std::move(observer);
}

void BaseTutorialManager::Step(std::string_view step) {
    // Calling an empty std::function would throw, so with no observer the step passes unseen.
    if (Observer()) Observer()(step);
}

void BaseTutorialManager::Awake() {
    BaseGameManager::Awake();
    if (blockManager) fingerStartPos = blockManager->transform()->position();
}

void BaseTutorialManager::Update() {
    BaseGameManager::Update();
    StateElpSec += static_cast<float>(engine::Time::deltaTime());
}

// The placement and the merge it runs are ended while this controller still exists, so
// everything they hold on to is given back to a live object.
void BaseTutorialManager::OnDestroy() {
    engine::StopRoutine(placement_);
    placement_ = {};
    BaseGameManager::OnDestroy();
}

std::int32_t BaseTutorialManager::HandleBlockMouseDown(Block& block) {
    return TivraModule::GuardRun(TivraModule::GuardStyle::Game, "HandleBlockMouseDown", Success, [&] {
        // Set before the size test, so that the drag and release handlers, which refuse a block
        // that is not the selected one, also accept a two-tile block.
        selectedBlock = &block;
        // A two-tile block stays put: the press may be a tap that turns it.
        if (block.Tiles().size() != 1) return Success;
        auto* rect = dynamic_cast<engine::RectTransform*>(block.transform());
        auto* parent = dynamic_cast<engine::RectTransform*>(block.transform()->parent());
        if (rect == nullptr || parent == nullptr) return Success;
        engine::Vector2 local;
        // The pointer is converted into the parent's space because the anchored position is
        // measured there. If that fails, the press still counts but the block does not move.
        if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(parent, block.PointerPosition(),
                                                                              EventCamera(block), local))
            return Success;
        // With a local point at y 100 the block goes to 261.8 at a controller scale of 1, and to
        // 180.9 at a scale of 0.5 or less.
        float lift = transform()->localScale().x <= 0.5f ? kPressLiftSmall : kPressLift;
        rect->SetAnchoredPosition({local.x, local.y + lift});
        return Success;
    });
}

std::int32_t BaseTutorialManager::HandleBlockMouseDrag(Block& block) {
    if (selectedBlock.Get() != &block) return Fail;
    return TivraModule::GuardRun(TivraModule::GuardStyle::Game, "HandleBlockMouseDrag", Fail, [&] {
        if (!board) throw TivraModule::NullReferenceException("HandleBlockMouseDrag: board is missing");
        // Cleared on every move, even when no target is found, or the shadows of the cells just
        // left would stay.
        board->HideAllShadows();
        if (auto cells = CheckTargetBoardTile(block)) {
            const auto& tiles = block.Tiles();
            for (std::size_t k = 0; k < cells->size() && k < tiles.size(); ++k)
                if ((*cells)[k] != nullptr) (*cells)[k]->ShowShadow(tiles[k].Get());
        }
        if (block.IsUnder(tutoLimitPosition_, kLimitOffset)) block.OnPointerUp();
        return Success;
    });
}

std::int32_t BaseTutorialManager::HandleBlockMouseUp(Block& block) {
    if (selectedBlock.Get() != &block) return Fail;
    // Cleared before any work, so a second release of the same block is refused until it is
    // pressed again.
    selectedBlock = nullptr;
    return TivraModule::GuardRun(TivraModule::GuardStyle::Game, "HandleBlockMouseUp", Success, [&] {
        auto cells = CheckTargetCells(block);
        if (!cells || cells->empty()) return Success;
        StartPlacement(block, std::move(*cells));
        // Fail is not an error here: it tells the caller that the block went into a placement,
        // while the Success above means that no cells were found and nothing was started.
        return Fail;
    });
}

std::int32_t BaseTutorialManager::StartPlacement(Block& block, std::vector<int> cells) {
    placement_ = engine::StartRoutine(engine::Ref<engine::Object>(this),
                                      coPlaceBlock(engine::Ref<Block>(&block), std::move(cells)));
    return placement_.IsValid() ? Success : Fail;
}

engine::RoutineGenerator BaseTutorialManager::RunMerge(std::vector<Puzzle::MergedOrder> group, int pivot,
                                                       bool isFinal, std::int32_t index) {
    engine::RoutineGenerator merge = coMergeTiles(std::move(group), pivot, isFinal, index);
    co_yield std::move(merge);
}

engine::RoutineGenerator BaseTutorialManager::coPlaceBlock(engine::Ref<Block> blockRef,
                                                           std::optional<std::vector<int>> targetTiles) {
    if (!targetTiles) {
        TivraModule::Assertion::Check(false, "coPlaceBlock : parameter targetTiles is null");
        co_return;
    }
    // The lock and the flag are given back however the routine ends.
    PlacementScope scope(this, placing_);
    Step("Lock");
    trace_ = {};
    Block* block = blockRef.Get();
    if (block == nullptr || !board) {
        TivraLogger::LogError("coPlaceBlock: the block or the board is gone");
        Step("Unlock");
        co_return;
    }
    Puzzle::BoardModel& model = board->Model();
    const std::vector<int> cells = *targetTiles;
    const std::vector<TYPE> numbers = block->TileTypes();
    // Tile k goes onto cell k, so unequal counts would read past the end of the numbers or leave
    // tiles out. The test comes before the first write, which leaves the board as it was.
    if (cells.size() != numbers.size()) {
        TivraLogger::LogError("coPlaceBlock: the block has " + std::to_string(numbers.size()) +
                              " tiles for " + std::to_string(cells.size()) + " cells");
        Step("Unlock");
        co_return;
    }
    block->ActiveTilesDropShadow(false);
    board->HideAllShadows();

    // The guiding finger stops and hides.
    StopFinger();
    if (finger) finger->gameObject()->SetActive(false);

    // The block's numbers go onto the cells.
    PlaySfx("block_put");
    for (std::size_t k = 0; k < cells.size(); ++k) {
        model.SetTile(cells[k], numbers[k]);
        board->SyncCell(cells[k]);
    }
    block->Abandon();
    Step("PlaceBlock");

    // The cells in merge order: smallest number first; equal numbers keep the block's tile order.
    std::vector<int> sorted = cells;
    // The numbers are read from the model, so the tiles must already be on it. Cells 30 and 29
    // holding 2 and 1 come out as 29, 30.
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        return Puzzle::ToInt(model.Type(a)) < Puzzle::ToInt(model.Type(b));
    });

    // The merges: the later of two equal cells is the pivot; a pivot that merged is tested again
    // with its new number.
    bool isFinal = false;
    std::size_t i = 0;
    // The index stays put after a merge that changed the cell. Say the block put down a 1 and a 2,
    // and the merge turns the 1 into a 2: the same index is read again, the two cells now match,
    // so the index moves on and the second cell becomes the pivot.
    while (i < sorted.size()) {
        const int cell = sorted[i];
        const TYPE number = model.Type(cell);
        if (i + 1 < sorted.size() && model.Type(sorted[i + 1]) == number) {
            ++i;
            continue;
        }
        if (!Puzzle::Tile::IsNumber(number)) {
            ++i;
            continue;
        }
        trace_.pivots.push_back(cell);
        // The pivot opens its own group, so the minimum of three means the pivot and at least two
        // connected tiles.
        std::vector<Puzzle::MergedOrder> group{Puzzle::MergedOrder(Puzzle::BoardModel::NoCell, cell, 0)};
        GetConnectedTileWithSameNumber(cell, group, -1);
        // Set once the second cell in the order is tested and kept from then on; a one-tile block
        // never reaches it.
        if (i == 1) isFinal = true;
        if (static_cast<std::int32_t>(group.size()) < CAN_MERGE_MIN_COUNT) {
            ++i;
            continue;
        }
        const auto index = static_cast<std::int32_t>(trace_.merges.size());
        // The size is read here because the group is moved away just below. The index is the count
        // of merges before this one, so the first gets 0.
        trace_.merges.push_back({number, static_cast<std::int32_t>(group.size()), cell, isFinal, index});
        Step("Merge");
        {
            engine::RoutineGenerator merge = RunMerge(std::move(group), cell, isFinal, index);
            co_yield std::move(merge);
        }
        // A merge that changed nothing would be tested again for ever.
        if (!board || board->Model().Type(cell) == number) {
            TivraLogger::LogError("coPlaceBlock: the merge on cell " + std::to_string(cell) +
                                  " changed nothing");
            ++i;
        }
    }

    // The tutorial's next step, then unlock.
    Step("ProcessTutorial");
    // Runs with the lock held and the placing flag set, so a tutorial can rebuild its board here
    // before input returns.
    ProcessTutorial();
    // Released by hand so that an observer of the last step finds the lock already given back; the
    // destructor would run only after that step.
    scope.Release();
    Step("Unlock");
}

void BaseTutorialManager::StopFinger() {
    fingerTween_.Kill();
    fingerTween_ = {};
    if (finger) {
        engine::Transform* t = finger->transform();
        engine::Tweens::Kill(static_cast<const engine::Object*>(t));
        t->SetPosition(fingerStartPos);
    }
}

void BaseTutorialManager::AnimateMoveFinger(engine::Vector3 target) {
    StopFinger();
    if (!finger) return;
    engine::Transform* t = finger->transform();
    // Only x and y travel; z stays that of the start position. StopFinger has just put the finger
    // back there, and each loop begins again from that point.
    fingerTween_ = engine::Tweens::Move(t, {target.x, target.y, fingerStartPos.z}, kFingerSeconds)
                       .SetEase(engine::Ease::InOutQuad)
                       .SetLoops(-1, engine::LoopType::Restart);
}

void BaseTutorialManager::AnimateTapFinger() {
    StopFinger();
    if (!finger) return;
    engine::Transform* t = finger->transform();
    // The tween starts from the current scale, so this sets where each pulse begins: 1.2 shrinks
    // to 0.8 in one second, then jumps back.
    t->SetLocalScale({kTapScaleFrom, kTapScaleFrom, kTapScaleFrom});
    fingerTween_ = engine::Tweens::Scale(t, kTapScaleTo, kFingerSeconds)
                       .SetEase(engine::Ease::InOutQuad)
                       .SetLoops(-1, engine::LoopType::Restart);
}

void BaseTutorialManager::ResetHintScales() {
    if (finger) finger->transform()->SetLocalScale({1, 1, 1});
    if (tapText) tapText->transform()->SetLocalScale({1, 1, 1});
}

void BaseTutorialManager::SetDesc(const char* text) {
    if (desc) desc->SetText(text);
}

void BaseTutorialManager::ShowTapCaption(bool show) {
    if (!tapText) return;
    engine::GameObject* go = tapText->gameObject();
    if (!show) {
        TivraModule::SceneObjectExt2Ui::StopBlink(go);
        go->SetActive(false);
        return;
    }
    go->SetActive(true);
    TivraModule::SceneObjectExt2Ui::Blink(go, kCaptionBlinkFrequency);
}

engine::Vector3 BaseTutorialManager::CellPosition(int cell) const {
    if (board)
        if (Puzzle::View::BoardTile* view = board->ViewOf(cell)) return view->transform()->position();
    TivraLogger::LogError("BaseTutorialManager: cell " + std::to_string(cell) + " has no view");
    return fingerStartPos;
}

BaseTutorialManager::Block* BaseTutorialManager::TrayBlock() const {
    if (!blockManager) return nullptr;
    std::vector<Block*> blocks = blockManager->GetBlocks();
    return blocks.empty() ? nullptr : blocks.back();
}

void BaseTutorialManager::ReadProperties(const engine::TemplateProperties& properties) {
    BaseGameManager::ReadProperties(properties);
    if (auto* p = properties.GetReference<engine::Image>("finger")) finger = p;
    if (auto* p = properties.GetReference<engine::Text>("tapText")) tapText = p;
    if (auto* p = properties.GetReference<engine::Text>("desc")) desc = p;
}

}  // namespace Flow
