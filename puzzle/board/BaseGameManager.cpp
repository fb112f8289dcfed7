/*
 * Answers a block's pointer steps, finds the board cells under it, and replays merges and seven
 * explosions as routines. MergeRules changes the board model first; the routines then bring the
 * cell views to that result and update sounds, mission counts and saved counters along the way.
 * One coMergeTiles overload replays a merge that is already applied, while the other and
 * coExplodeMAXType apply the rule themselves before replaying. runningRoutines_ counts the replays
 * in progress. A screen lock taken for a merged seven is handed to the band that follows its
 * explosion.
 */
#include "puzzle/board/BaseGameManager.h"

#include <cmath>
#include <concepts>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "flow/facades/AchievementHandler.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "navigation/core/ScreenLock.h"
#include "presentation/effects/BandLucky7.h"
#include "presentation/effects/PopCombo.h"
#include "presentation/pool/Pool.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/block/Block.h"
#include "puzzle/block/BlockTile.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/data/GameData.h"
#include "puzzle/data/SavedGameWriter.h"
#include "puzzle/view/BoardTile.h"

namespace Puzzle::View {

namespace {

using TivraModule::TivraConstants;
using TivraModule::TivraLogger;
using TYPE = Puzzle::Tile::TYPE;

// The sum is formed in 64 bits, where two 32-bit values cannot overflow, and then clamped:
// 2147483647 + 5 stays 2147483647 instead of wrapping to a negative score.
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    std::int64_t sum = static_cast<std::int64_t>(a) + b;
    if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}

// Stops at the largest value, since one more step would be signed overflow.
void Increment(std::int32_t& counter) {
    if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
}

// The cell animations of a seven's explosion answer tweens that the explosion lays out on
// its own timeline. A cell without them still ends in the model's state (the routine syncs
// the cells at its end), it just does not fly.
template <typename Cell>
void InsertExplodeMax(engine::Sequence& seq, float at, Cell& cell) {
    if constexpr (requires {
                      { cell.AnimateExplodeMAX() } -> std::convertible_to<engine::Tween>;
                  }) {
        // The animation method is called now, while the timeline is built; `at` only places the
        // tween it returns.
        seq.Insert(at, cell.AnimateExplodeMAX());
    }
}

template <typename Cell>
void InsertThrowOff(engine::Sequence& seq, float at, Cell& cell) {
    if constexpr (requires {
                      { cell.AnimateAfterExplode5() } -> std::convertible_to<engine::Tween>;
                  }) {
        seq.Insert(at, cell.AnimateAfterExplode5());
    }
}

// Both tweens start together at `at`, and a cell type must offer both methods or neither is used.
template <typename Cell>
void InsertRingPush(engine::Sequence& seq, float at, Cell& cell, Puzzle::ConstData::DIR dir) {
    if constexpr (requires {
                      { cell.AnimateAfterExplode6(dir) } -> std::convertible_to<engine::Tween>;
                      { cell.AnimateAfterExplode7(dir) } -> std::convertible_to<engine::Tween>;
                  }) {
        seq.Insert(at, cell.AnimateAfterExplode6(dir));
        seq.Insert(at, cell.AnimateAfterExplode7(dir));
    }
}

template <typename Cell>
void InsertRingClear(engine::Sequence& seq, float at, Cell& cell, Puzzle::ConstData::DIR dir) {
    if constexpr (requires {
                      { cell.AnimateAfterExplode8(dir, false) } -> std::convertible_to<engine::Tween>;
                  }) {
        seq.Insert(at, cell.AnimateAfterExplode8(dir, false));
    } else {
        // Without the tween the cell still has to turn empty at the same moment. The Ref lets the
        // callback skip a cell that is gone by then.
        engine::Ref<Cell> ref(&cell);
        seq.InsertCallback(at, [ref] {
            if (ref) ref->SetTile(TYPE::EMPTY, false);
        });
    }
}

// A borrowed pointer, null when no save is loaded. Fetch it again after a wait instead of keeping
// it, because the save may have been replaced.
GameData::BlockData* CurrentData() {
    return GameData::saveData.get();
}

// Counts the routine as running from its first step to its end, whatever way it ends.
struct RunningScope {
    // Keeps a reference to the controller's counter, so the controller must outlive the routine's
    // frame, which runs the destructor even when it is dropped halfway.
    explicit RunningScope(std::int32_t& counter) : counter_(counter) { ++counter_; }
    ~RunningScope() { --counter_; }
    // A copy would lower the counter a second time for one start.
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
    std::int32_t& counter_;
};

}  // namespace

BaseGameManager::BaseGameManager() = default;
BaseGameManager::~BaseGameManager() = default;

// Null without a board; callers treat a null view as a cell that cannot be shown and carry on or
// give up.
BoardTile* BaseGameManager::Cell(int index) const {
    if (!board) return nullptr;
    return board->ViewOf(index);
}

std::int32_t BaseGameManager::HandleBlockMouseDown(Block& block) {
    // The last pressed block becomes the one whose drags are accepted by
    // HandleBlockMouseDragBefore.
    selectedBlock = &block;
    return Success;
}

std::int32_t BaseGameManager::HandleBlockMouseDragBefore(Block& block) {
    // A drag from a block other than the last pressed one fails, and so does a drag after the
    // selected block is gone.
    if (!selectedBlock || selectedBlock.Get() != &block) return Fail;
    return Success;
}

// The game controller decides; the base lets the block follow and fly back.
std::int32_t BaseGameManager::HandleBlockMouseDrag(Block& /*block*/) {
    return Success;
}

std::int32_t BaseGameManager::HandleBlockMouseUp(Block& /*block*/) {
    return Success;
}

// The factor that makes a block in its tray appear at the board's tile size. With a board world
// scale of 1.2 and a tray world scale of 0.8 it is 1.5. Without a board, a cell parent or a tray
// the block keeps its size at 1.
float BaseGameManager::DragScale(const Block& block) {
    if (!board) return 1.0f;
    engine::Transform* cells = board->CellParent();
    engine::Transform* tray = block.transform()->parent();
    if (cells == nullptr || tray == nullptr) return 1.0f;
    // Both hold their tiles at the same local size, so equal world scales give equal spacing.
    const float factor = cells->lossyScale().x / tray->lossyScale().x;
    // A tray scaled to zero gives infinity or NaN, and a mirrored parent gives a negative factor;
    // neither may reach the block's local scale.
    if (!std::isfinite(factor) || factor <= 0.0f) return 1.0f;
    return factor;
}

// Returns nullopt when the block cannot be placed where it is. A missing board or tile is thrown
// as an error inside the guard, whose given fallback is that same nullopt, while a tile that is
// merely off the board is an ordinary miss.
std::optional<std::vector<int>> BaseGameManager::CheckTargetCells(Block& block) {
    return TIVRA_GUARD(Game, std::optional<std::vector<int>>{}) {
        if (!board) throw TivraModule::NullReferenceException("the controller has no board");
        std::vector<int> under;
        for (const auto& tileRef : block.Tiles()) {
            BlockTile* tile = tileRef.Get();
            if (tile == nullptr) throw TivraModule::NullReferenceException("a block tile is gone");
            int cell = board->GetCellByPos(tile->transform()->position());
            // One tile off the board rejects the whole block, so a pair is never half placed.
            if (cell == BoardModel::NoCell) return std::optional<std::vector<int>>{};
            under.push_back(cell);
        }
        if (under.empty()) return std::optional<std::vector<int>>{};
        // `under` is in tile order, which together with the rotation tells the rules which cell
        // belongs to which number.
        return MergeRules::CheckTargetBoardTile(board->Model(), under, block.Rotation());
    };
}

// All or nothing: the views come in the order of the cells, and one missing view gives nullopt
// rather than a shorter list that would no longer line up with the tiles.
std::optional<std::vector<BoardTile*>> BaseGameManager::CheckTargetBoardTile(Block& block) {
    std::optional<std::vector<int>> cells = CheckTargetCells(block);
    if (!cells) return std::nullopt;
    std::vector<BoardTile*> views;
    for (int cell : *cells) {
        BoardTile* view = Cell(cell);
        if (view == nullptr) {
            TivraLogger::LogError("CheckTargetBoardTile: no view for cell " + std::to_string(cell));
            return std::nullopt;
        }
        views.push_back(view);
    }
    return views;
}

// Returns the caller's own list, so the result lives as long as that list; without a board it
// comes back unchanged.
std::vector<BaseGameManager::MergedOrder>& BaseGameManager::GetConnectedTileWithSameNumber(
    int cell, std::vector<MergedOrder>& list, std::int32_t level) {
    if (!board) {
        TivraLogger::LogError("GetConnectedTileWithSameNumber: the controller has no board");
        return list;
    }
    return MergeRules::GetConnectedTileWithSameNumber(board->Model(), cell, list, level);
}

void BaseGameManager::PlaySfx(const std::string& clipName) {
    TivraModule::KVSoundHelper::Play(clipName, false, 1.0f);
}

void BaseGameManager::PlayMergeSound(TYPE made) {
    PlaySfx(MergeRules::MergeSoundName(made));
}

void BaseGameManager::PlayComboSound(std::int32_t combo) {
    PlaySfx(MergeRules::ComboSoundName(combo));
}

BaseGameManager::DIR BaseGameManager::GetDirectionByPT(float boardSize, Point from, Point to) const {
    // Converting a float outside the integer range is undefined, so NaN, infinity and sizes beyond
    // a million are answered with DIR::MAX before the cast.
    if (!std::isfinite(boardSize) || std::fabs(boardSize) > 1.0e6f) return DIR::MAX;
    return MergeRules::GetDirectionByPT(static_cast<std::int32_t>(boardSize), from, to);
}

// Appends six entries without clearing the list, with nulls kept so that positions stay
// meaningful. In the rows above and below, the neighbours are x and x + 1: a centre at (3, 3)
// gives (4, 4), (4, 3), (4, 2), (3, 2), (2, 3), (3, 4).
void BaseGameManager::GetOddTiles(std::vector<BoardTile*>& list, const BoardTile& centre) const {
    const int x = centre.PT.x;
    const int y = centre.PT.y;
    const Point ring[6] = {{x + 1, y + 1}, {x + 1, y}, {x + 1, y - 1}, {x, y - 1}, {x - 1, y}, {x, y + 1}};
    for (Point p : ring) list.push_back(board ? board->GetTile(p.x, p.y) : nullptr);
}

// Here the neighbours in the adjacent rows are x - 1 and x: (3, 2) gives (3, 3), (4, 2), (3, 1),
// (2, 1), (2, 2), (2, 3). The order matches GetOddTiles, so one index means the same side in both
// lists.
void BaseGameManager::GetEvenTiles(std::vector<BoardTile*>& list, const BoardTile& centre) const {
    const int x = centre.PT.x;
    const int y = centre.PT.y;
    const Point ring[6] = {{x, y + 1}, {x + 1, y}, {x, y - 1}, {x - 1, y - 1}, {x - 1, y}, {x - 1, y + 1}};
    for (Point p : ring) list.push_back(board ? board->GetTile(p.x, p.y) : nullptr);
}

void BaseGameManager::ShowCombo(std::int32_t combo) {
    if (combo < 1) return;
    // The counters take exact lengths, not "at least": a combo of 3 raises just the third, and a
    // combo of 4 raises none of them but still gets its sound, report and pop-up.
    if (combo == 1) Increment(dailyMissionCombo1);
    if (combo == 2) Increment(dailyMissionCombo2);
    if (combo == 3) Increment(dailyMissionCombo3);
    PlayComboSound(combo);
    Flow::AchievementHandler::ReportComboAchievement(combo);
    engine::Transform* parent = targetPopupCombo ? targetPopupCombo.Get() : nullptr;
    auto* pop = TivraModule::Pool::GetItem<Screens::PopCombo>(kComboTemplate, parent);
    if (pop == nullptr) {
        TivraLogger::LogError("coMergeTiles: no \"PopCombo\" from the pool");
        return;
    }
    engine::Transform* t = pop->transform();
    // A pooled pop-up may still carry the scale and position of its last use.
    t->SetLocalScale({1, 1, 1});
    if (auto* rect = dynamic_cast<engine::RectTransform*>(t))
        rect->SetAnchoredPosition({0, 0});
    else
        t->SetLocalPosition({0, 0, 0});
    engine::Ref<engine::GameObject> object(pop->gameObject());
    pop->Do(0, combo, [object] {
        // The end callback can come after the object is destroyed or already handed back, and
        // returning it twice would upset the pool.
        if (object && TivraModule::Pool::IsOccupied(object.Get())) TivraModule::Pool::Abandon(object.Get());
    });
}

// Reports start at a made 2; from 7 on the mission counters rise too, the second one just while
// isRotateBlock is false.
void BaseGameManager::CountMade(TYPE made) {
    std::int32_t n = ToInt(made);
    if (n >= 2) Flow::AchievementHandler::ReportMakeAchievement(n);
    if (n >= 7) {
        Increment(dailyMissionZentra);
        if (!isRotateBlock) Increment(dailyMissionZentraWithoutRotate);
    }
    Flow::AchievementHandler::ReportMadeSeven10TimeinBombMode();
}

// Plays the plan's steps in order, changing views and not the model. The plan is taken by value
// because the routine's frame must own it across the waits.
engine::RoutineGenerator BaseGameManager::FoldGroup(MergePlan plan, MergeTimings timings) {
    const int pivot = plan.members.empty() ? BoardModel::NoCell : plan.members.front().boardTile;
    // Everything the fold will show, at once: pads lit, numbers and bomb marks hidden.
    for (const MergeStep& step : plan.steps) {
        BoardTile* member = Cell(step.member);
        BoardTile* target = Cell(step.target);
        if (member == nullptr || target == nullptr) {
            TivraLogger::LogError("coMergeTiles: a cell of the group has no view");
            continue;
        }
        member->SetActualTile7Active(false);
        target->SetPadActive(step.dir, true);
        target->SetNumberTextActive(false);
        if (step.target == pivot) target->SetActualTile7Active(false);
        target->SetBombActive(false);
        member->SetNumberTextActive(false);
        member->SetBombActive(false);
    }
    for (std::size_t k = 0; k < plan.steps.size(); ++k) {
        const MergeStep step = plan.steps[k];
        // Tells the target's animation that no further step follows it.
        const bool last = k + 1 == plan.steps.size();
        BoardTile* member = Cell(step.member);
        BoardTile* target = Cell(step.target);
        if (member == nullptr || target == nullptr) {
            TivraLogger::LogError("coMergeTiles: a cell of the group has no view");
        } else if (step.order == 0) {
            // A step of order 0 always passes true and empties its member at once; other orders
            // pass true just for the final step, so three such steps pass false, false, true.
            target->AnimateMergeSource(step.dir, true);
            member->SetTile(TYPE::EMPTY, false);
        } else {
            member->SetActualTileActive(false);
            member->SetNumberTextActive(false);
            target->AnimateMergeSource(step.dir, last);
            if (!step.emptyAfterWait) member->SetTile(TYPE::EMPTY, false);
        }
        // Without a wait the next step starts in the same frame, so neighbouring steps can fold
        // together. A step with a missing view still waits, which keeps the rhythm of the rest.
        if (step.wait == MergeStep::Wait::NONE) continue;
        double seconds = step.wait == MergeStep::Wait::T1 ? timings.t1 : timings.t2;
        engine::RoutineStep wait = engine::WaitSeconds{seconds};
        co_yield std::move(wait);
        // Looked up again: the cell may have gone back to the pool during the wait.
        if (step.emptyAfterWait)
            if (BoardTile* again = Cell(step.member)) again->SetTile(TYPE::EMPTY, false);
        // The slide sound follows a T1 wait, not a T2 one.
        if (step.wait == MergeStep::Wait::T1) PlaySfx(kSoundSlide);
    }
}

// Replays a merge whose outcome is already in the model: fold, combo, then either the explosion or
// the new number. The score is left alone here.
engine::RoutineGenerator BaseGameManager::coMergeTiles(TurnMerge merge, bool /*isFinal*/) {
    RunningScope running(runningRoutines_);
    MergeTimings timings = MergeRules::TimingsOf(GameData::GameMode());
    {
        engine::RoutineGenerator fold = FoldGroup(merge.plan, timings);
        // Yielding the inner routine runs it to its end before this one goes on, so the combo
        // appears after the fold.
        co_yield std::move(fold);
    }
    ShowCombo(merge.combo);
    if (merge.outcome.exploded) {
        if (GameData::BlockData* data = CurrentData()) {
            Increment(data->explosion7Count);
            GameData::SaveBlock();
        }
        // Taken before the explosion starts and released by its band. When the turn already holds
        // the lock, neither side touches it.
        if (!TurnHoldsScreenLock()) Navlor::ScreenLock::Lock();
        {
            engine::RoutineGenerator explosion = coAnimateExplosion(merge.outcome.explosion);
            co_yield std::move(explosion);
        }
        Flow::AchievementHandler::ReportExplosion7Achievement();
        Increment(dailyMissionCombine7);
        // A seven that explodes leaves no new number, so the made-number steps below do not apply.
        co_return;
    }
    TYPE made = merge.outcome.made;
    std::int32_t n = ToInt(made);
    if (blockManager) blockManager->AddCanUseType(made);
    if (BoardTile* pivot = Cell(merge.pivot)) {
        pivot->SetTile(made, false);
    } else {
        TivraLogger::LogError("coMergeTiles: the pivot has no view");
    }
    if (GameData::BlockData* data = CurrentData()) {
        // Slot 0 counts made 2s, so a made 5 goes to slot 3. The n >= 2 test comes first because a
        // negative difference would turn into a huge unsigned index.
        if (n >= 2 && data->makeCount && static_cast<std::size_t>(n - 2) < data->makeCount->size()) {
            Increment((*data->makeCount)[static_cast<std::size_t>(n - 2)]);
            GameData::SaveBlock();
        }
    }
    PlayMergeSound(made);
    if (BoardTile* pivot = Cell(merge.pivot)) pivot->AnimateMergeResult();
    {
        engine::RoutineStep wait = engine::WaitSeconds{timings.tr};
        co_yield std::move(wait);
    }
    // Mission counts and achievements wait until the result animation has had its time.
    CountMade(made);
}

// For a caller that has a group but has not run the rule. The pivot must be the group's first
// entry; a group that fails the checks is logged and the routine ends without a wait.
engine::RoutineGenerator BaseGameManager::coMergeTiles(std::vector<MergedOrder> group, int pivot,
                                                       bool isFinal, std::int32_t combo) {
    TurnMerge merge;
    bool ready = false;
    if (!board) {
        TivraLogger::LogError("coMergeTiles: the controller has no board");
    } else if (group.empty() || group.front().boardTile != pivot) {
        TivraLogger::LogError("coMergeTiles: the group does not start with its pivot");
    } else {
        BoardModel& model = board->Model();
        merge.pivot = pivot;
        merge.group = group;
        merge.combo = combo;
        // The plan describes the group as it stands before the merge, so it has to be made before
        // ApplyMerge changes the model.
        merge.plan = MergeRules::PlanMerge(model, group);
        // An empty plan stops the test early, leaving the model untouched.
        ready = !merge.plan.members.empty() && MergeRules::ApplyMerge(model, group, merge.outcome) == Success;
        merge.bombCells = merge.outcome.bombCells;
        if (!ready) TivraLogger::LogError("coMergeTiles: the group could not merge");
    }
    if (ready) {
        // Read before `merge` is moved into the replay, after which its contents can no longer be
        // relied on.
        const std::int32_t ringScore = merge.outcome.exploded ? merge.outcome.explosion.scoreAdded : 0;
        engine::RoutineGenerator replay = coMergeTiles(std::move(merge), isFinal);
        co_yield std::move(replay);
        // This path ran the rule itself, so the ring's score is its to add.
        currentScore = SaturatingAdd(currentScore, ringScore);
    }
}

// Applies the explosion to the model at once, then shows it. The resume path waits first, plays
// without the band and ends with a save.
engine::RoutineGenerator BaseGameManager::coExplodeMAXType(int cell, bool isForResume) {
    ExplosionResult result;
    bool ready = false;
    if (!board) {
        TivraLogger::LogError("coExplodeMAXType: the controller has no board");
    } else {
        ready = MergeRules::ExplodeMAXType(board->Model(), cell, isForResume, result) == Success;
        if (!ready) TivraLogger::LogError("coExplodeMAXType: the seven could not explode");
    }
    if (isForResume) {
        engine::RoutineStep wait = engine::WaitSeconds{kResumeExplodeDelay};
        co_yield std::move(wait);
    }
    if (ready) {
        engine::RoutineGenerator replay = coAnimateExplosion(result);
        co_yield std::move(replay);
    }
    // Reached even when the rule refused the explosion, so the resume path always gets to its save
    // step.
    if (isForResume) OnResumeExplosionSave();
}

// Shows an explosion the model has already been through. One timeline carries the seven's fade and
// throw and the ring's push and clear; the routine waits for it and then syncs the touched cells
// with the model.
engine::RoutineGenerator BaseGameManager::coAnimateExplosion(ExplosionResult explosion) {
    RunningScope running(runningRoutines_);
    const bool resume = explosion.isForResume;
    // Without a board the default width still lets the ring directions be worked out.
    const std::int32_t n = board ? board->Model().BoardSize().x : BOARD_SIZE.x;
    engine::Sequence seq = engine::Tweens::CreateSequence();
    // The lock of a merged seven is released when the band ends, never before; a band that
    // cannot run releases it at once.
    auto bandStarted = std::make_shared<bool>(false);
    engine::Ref<Screens::BandLucky7> band = bandLucky7;
    // Inside a turn the lock is the turn's: the band's end must not drop it.
    const bool ownsLock = !TurnHoldsScreenLock();
    // Starts the band at most once, though it is called from the timeline and again after it. The
    // flag is shared because the timeline holds its own copy of this closure. Nothing here
    // captures the controller, so the unlock does not depend on it.
    auto startBand = [band, bandStarted, ownsLock] {
        if (*bandStarted) return;
        *bandStarted = true;
        if (!band) {
            if (ownsLock) {
                TivraLogger::LogWarning(
                    "coExplodeMAXType: no lucky-seven band; the screen is unlocked at once");
                Navlor::ScreenLock::Unlock();
            }
            return;
        }
        band->gameObject()->SetActive(true);
        engine::Ref<Screens::BandLucky7> shown = band;
        band->Do(0, [shown, ownsLock] {
            // The band may be gone when its end is reported; the unlock below must happen either
            // way.
            if (shown) shown->gameObject()->SetActive(false);
            if (ownsLock) Navlor::ScreenLock::Unlock();
        });
    };

    BoardTile* seven = Cell(explosion.seven);
    if (seven == nullptr) TivraLogger::LogError("coExplodeMAXType: the seven has no view");
    if (seven != nullptr && Puzzle::Tile::IsNumber(explosion.sevenValue)) {
        // Asked for before the cell is emptied, while it still shows the seven. The throw-off is
        // asked for after that, so keep these three calls in this order.
        InsertExplodeMax(seq, kExplodeFadeAt, *seven);
        seven->SetTile(TYPE::EMPTY, false);
        InsertThrowOff(seq, kExplodeThrowAt, *seven);
    }
    PlaySfx(kSound7Explode);
    if (!resume) seq.InsertCallback(kExplodeThrowAt, startBand);

    Point sevenPoint = seven != nullptr ? seven->PT : Point();
    // The model's point is preferred, since it holds even when the seven has no view; the view's
    // own point serves when there is no board.
    if (board && explosion.seven != BoardModel::NoCell) sevenPoint = board->Model().PointOf(explosion.seven);
    for (std::size_t k = 0; k < explosion.ring.size(); ++k) {
        int cell = explosion.ring[k];
        TYPE value = explosion.ringValues[k];
        // ring and ringValues run in parallel. Places off the board and cells that held no number
        // have nothing to push or clear.
        if (cell == BoardModel::NoCell || !Puzzle::Tile::IsNumber(value)) continue;
        BoardTile* view = Cell(cell);
        if (view == nullptr) {
            TivraLogger::LogError("coExplodeMAXType: a ring cell has no view");
            continue;
        }
        Point at = board ? board->Model().PointOf(cell) : view->PT;
        // The direction points from the seven to this cell, so the ring is pushed outwards.
        DIR dir = GetDirectionByPT(static_cast<float>(n), sevenPoint, at);
        InsertRingPush(seq, kRingPushAt, *view, dir);
        InsertRingClear(seq, kRingClearAt, *view, dir);
    }
    // An empty timeline still lasts until the ring would have cleared.
    seq.InsertCallback(kRingClearAt, [] {});
    seq.Play();
    {
        // Inactive covers both a finished and a killed timeline, so the routine cannot hang on a
        // tween that was cut short.
        engine::WaitCondition ended{[seq] { return !seq.IsActive(); }};
        engine::RoutineStep wait = std::move(ended);
        co_yield std::move(wait);
    }
    // A killed timeline skips its callbacks: the band and the lock must still come.
    if (!resume) startBand();
    if (board) {
        // Brings the views to the model's state whatever the tweens left behind, including cells
        // whose animation was missing or cut off.
        board->SyncCell(explosion.seven);
        for (int cell : explosion.ring)
            if (cell != BoardModel::NoCell) board->SyncCell(cell);
    }
}

// Saves the board after a resumed explosion; nothing is written unless both the board and the
// block manager are set.
void BaseGameManager::OnResumeExplosionSave() {
    if (!board || !blockManager) {
        TivraLogger::LogError("coExplodeMAXType: no board or block manager to save");
        return;
    }
    Puzzle::SavedGameWriter::WriteTurn(*state);
}

// A reference the template does not name leaves its field as it was. Binding comes last, so the
// views found here are the ones that follow the state.
void BaseGameManager::ReadProperties(const engine::TemplateProperties& properties) {
    Behaviour::ReadProperties(properties);
    if (auto* p = properties.GetReference<Board>("board")) board = p;
    if (auto* p = properties.GetReference<BlockManager>("blockManager")) blockManager = p;
    if (auto* p = properties.GetReference<engine::RectTransform>("targetPopupCombo")) targetPopupCombo = p;
    if (auto* p = properties.GetReference<Screens::BandLucky7>("bandLucky7")) bandLucky7 = p;
    BindViews();
}

// Both views follow the same state object, which keeps the board and the block supply in step.
// Call it again after replacing either view or the state.
void BaseGameManager::BindViews() {
    if (board) board->Follow(state);
    if (blockManager) blockManager->Follow(state);
}

}  // namespace Puzzle::View
