#pragma once
// The shared base of the game controller and the tutorial controllers: the game's state
// (Puzzle::GameState, which the board and block views follow), the first steps of dragging
// a block, where a dropped block lands, and the timed merge machinery. The rules change the
// model at once (MergeRules / TurnRules); the routines here only replay the change on the
// cell views, play the sounds and pop-ups, feed the daily missions and achievements, and wait
// in scaled game time. Every routine runs to its end.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/tasks/RoutineGenerator.h"
#include "engine/ui/RectTransform.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/tools/Point.h"
#include "puzzle/block/IBlockDragHandler.h"
#include "puzzle/rules/GameState.h"
#include "puzzle/rules/MergeRules.h"
#include "puzzle/rules/RuleTypes.h"
#include "puzzle/rules/TurnRules.h"

namespace Screens {
class BandLucky7;
}

namespace Puzzle::View {

class Block;
class Board;
class BlockManager;
class BoardTile;

class BaseGameManager : public engine::Behaviour, public IBlockDragHandler {
  public:
    using MergedOrder = Puzzle::MergedOrder;
    using MergedTypeCount = Puzzle::MergedTypeCount;
    using DIR = Puzzle::ConstData::DIR;

    static constexpr std::int32_t Success = TivraModule::TivraConstants::Success;
    static constexpr std::int32_t Fail = TivraModule::TivraConstants::Fail;

    static constexpr float BLOCK_MOVE_MIN_DISTANCE = 0.3f;
    static constexpr float TILE_MERGE_ANI_TIME_1 = 0.2f;
    static constexpr float TILE_MERGE_ANI_TIME_2 = 0.17f;
    static constexpr float TILE_MERGE_RESULT_ANI_TIME = 0.43f;
    static constexpr std::int32_t COSTUNDO = 100;
    static constexpr std::int32_t COSTWASTEBASKET = 100;
    static constexpr std::int32_t COSTHAMMER = 100;
    static constexpr std::int32_t SCORE_MULTIPLY = 1;
    static constexpr const char* kComboTemplate = "PopCombo";
    static constexpr const char* kSoundSlide = "slide";
    static constexpr const char* kSound7Explode = "7explode";
    // Explosion timeline (seconds from its start).
    static constexpr float kExplodeFadeAt = 0.05f;
    static constexpr float kExplodeThrowAt = 0.55f;
    static constexpr float kRingPushAt = 0.6f;
    static constexpr float kRingClearAt = 0.85f;
    static constexpr double kResumeExplodeDelay = 0.5;

    BaseGameManager();
    ~BaseGameManager() override;

    // Pointer steps of the blocks. Down stores the block as selectedBlock; DragBefore lets
    // only the selected block go on; Drag and Up are the controller's (base: Fail).
    std::int32_t HandleBlockMouseDown(Block& block) override;
    std::int32_t HandleBlockMouseDragBefore(Block& block) override;
    std::int32_t HandleBlockMouseDrag(Block& block) override;
    std::int32_t HandleBlockMouseUp(Block& block) override;
    // A dragged block takes the board's cell spacing (the cells' world scale over the
    // block parent's), so its tiles cover neighbouring cells on every board size.
    float DragScale(const Block& block) override;

    // The cells under the block's tiles, in tile order, each free and distinct and side by
    // side as the block's rotation lays them; none when a tile misses the board or lands on
    // a taken or repeated cell, or the cells do not keep the block's shape.
    virtual std::optional<std::vector<BoardTile*>> CheckTargetBoardTile(Block& block);
    // The same as model indices.
    std::optional<std::vector<int>> CheckTargetCells(Block& block);

    // The group around `cell` as the model holds it now (depth first, see MergeRules).
    std::vector<MergedOrder>& GetConnectedTileWithSameNumber(int cell, std::vector<MergedOrder>& list,
                                                             std::int32_t level);

    // Replays one merge of a turn already applied to the model (TurnRules::RunMerges):
    // the fold, "slide", the combo pop-up and sound, then the made number (sound, result
    // animation, tr) or the sevens' explosion under the screen lock.
    engine::RoutineGenerator coMergeTiles(Puzzle::TurnMerge merge, bool isFinal);
    // Applies the merge of `group` (pivot first) to the model itself, then replays it.
    engine::RoutineGenerator coMergeTiles(std::vector<MergedOrder> group, int pivot, bool isFinal,
                                          std::int32_t combo);
    // Explodes the seven on `cell` in the model at once, then replays it. On resume: waits
    // 0.5 s first, adds nothing to the score, no band or lock, and ends with
    // OnResumeExplosionSave().
    engine::RoutineGenerator coExplodeMAXType(int cell, bool isForResume);
    // Replays an explosion already applied to the model; the score is the caller's (the
    // turn adds the rules' explosion score, a resume explosion adds nothing).
    engine::RoutineGenerator coAnimateExplosion(Puzzle::ExplosionResult explosion);

    // The board save at the end of a resume explosion; base: SavedGameWriter::WriteTurn of
    // this game's state.
    virtual void OnResumeExplosionSave();
    // A turn holds the screen lock from its first step to its last: an explosion replayed
    // inside it neither takes nor gives back the lock (base: no turns).
    virtual bool TurnHoldsScreenLock() const { return false; }

    void PlayMergeSound(Puzzle::Tile::TYPE made);
    void PlayComboSound(std::int32_t combo);

    DIR GetDirectionByPT(float boardSize, Point from, Point to) const;
    DIR GetDirectionInOdd(Point from, Point to) const {
        return Puzzle::MergeRules::GetDirectionInOdd(from, to);
    }
    DIR GetDirectionInEven(Point from, Point to) const {
        return Puzzle::MergeRules::GetDirectionInEven(from, to);
    }
    DIR GetReverseDirection(DIR dir) const { return Puzzle::MergeRules::GetReverseDirection(dir); }

    // Append the centre's six ring cells in the order RU, R, RD, LD, L, LU (null where the
    // board has none): for a row drawn shifted, and for one drawn in place.
    void GetOddTiles(std::vector<BoardTile*>& list, const BoardTile& centre) const;
    void GetEvenTiles(std::vector<BoardTile*>& list, const BoardTile& centre) const;

    std::int32_t RotationCount() const { return rotationCount; }
    float GetStateElpSec() const { return StateElpSec; }
    void SetStateElpSec(float value) { StateElpSec = value; }

    // Merges and explosions whose routine has started and not yet ended.
    std::int32_t RunningMergeRoutines() const { return runningRoutines_; }

    // Template references: "board", "blockManager", "targetPopupCombo", "bandLucky7"; the
    // board and block manager then follow this game's state.
    void ReadProperties(const engine::TemplateProperties& properties) override;
    // The board and block manager show this game's state from now on (after setting them).
    void BindViews();

    // The game's state: the board model, the block supply, the score and the counters.
    const std::shared_ptr<Puzzle::GameState> state = std::make_shared<Puzzle::GameState>();

    engine::Ref<Board> board;
    engine::Ref<BlockManager> blockManager;
    Puzzle::GAME_MODE gameMode = Puzzle::GAME_MODE::NORMAL;
    Puzzle::PLAY_MODE mode = Puzzle::PLAY_MODE::PLAY;
    Point BOARD_SIZE{3, 3};
    engine::Ref<engine::RectTransform> targetPopupCombo;
    engine::Ref<Screens::BandLucky7> bandLucky7;
    std::int32_t dailyMissionZentra = 0;
    std::int32_t dailyMissionCombo2 = 0;
    std::int32_t dailyMissionCombo3 = 0;
    std::int32_t dailyMissionCombine7 = 0;
    std::int32_t dailyMissionZentra1Time = 0;
    std::int32_t dailyMissionCombo1 = 0;
    std::int32_t dailyMissionScore77 = 0;
    std::int32_t dailyMissionZentra3Time = 0;
    std::int32_t dailyMissionCombo21Time = 0;
    std::int32_t dailyMissionScore333 = 0;
    std::int32_t dailyMissionScore777 = 0;
    std::int32_t dailyMissionZentraWithoutRotate = 0;
    std::int32_t dailyMissionPlayGame3Time = 0;
    // The state's score and counters, under the names the game's code uses.
    std::int32_t& currentScore = state->score;
    std::int32_t costOfWastebasket = COSTWASTEBASKET;
    std::int32_t& useOfWastebasket = state->useOfWastebasket;
    std::int32_t costOfUndo = COSTUNDO;
    std::int32_t& useOfUndo = state->useOfUndo;
    std::int32_t costOfHammer = COSTHAMMER;
    std::int32_t& useOfHammer = state->useOfHammer;
    Puzzle::DIFFICULTY& currentDifficulty = state->difficulty;
    std::int32_t& rotationCount = state->rotationCount;
    float StateElpSec = 0.0f;
    bool isRotateBlock = false;
    engine::Ref<Block> selectedBlock;

  protected:
    // Every sound of the merges goes through here (not looped, pitch 1).
    virtual void PlaySfx(const std::string& clipName);
    // The combo's pop-up, sound, achievement and mission counts (combo >= 1).
    void ShowCombo(std::int32_t combo);
    // A made number's saved count, achievements and missions.
    void CountMade(Puzzle::Tile::TYPE made);

  private:
    engine::RoutineGenerator FoldGroup(Puzzle::MergePlan plan, Puzzle::MergeTimings timings);
    BoardTile* Cell(int index) const;

    std::int32_t runningRoutines_ = 0;
};

}  // namespace Puzzle::View
