#pragma once
// The game controller of the play page: one game at a time of the bound mode. It starts and
// continues games, runs the turn routine after a drop (under the screen lock, with the
// saves, the score, the bombs, the refill and the end test), prices and applies the three
// coin items, offers the one continue of a classic game, ends the game once with its reward
// and result popups, and adapts the difficulty. The play page listens to its static events.
//
// The board and block supply models change at once through the rules; the views follow and
// the routine waits for their animations.
#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/tasks/Routine.h"
#include "engine/tasks/RoutineGenerator.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "puzzle/board/BaseGameManager.h"
#include "puzzle/rules/MergeRules.h"
#include "puzzle/rules/RuleTypes.h"
#include "puzzle/rules/TurnRules.h"

namespace Puzzle::View {

class Block;
class BoardTile;
class Wastebasket;

class Zentra : public BaseGameManager {
  public:
    static constexpr std::int32_t CAN_MERGE_MIN_COUNT = 3;
    static constexpr std::int32_t WASTEBASKET_USE_LIMIT = 24;
    static constexpr std::int32_t UNDO_USE_LIMIT = 24;
    static constexpr std::int32_t HAMMER_USE_LIMIT = 24;
    static constexpr float WASTEBASKET_ANIMATION_TIME = 6.0f;
    static constexpr std::int32_t LOW_SCORE = 350;
    static constexpr std::int32_t HIGH_SCORE = 2000;
    static constexpr std::int32_t CREATE_BOMB_TURN = 4;
    static constexpr std::int32_t BOMB_COUNTDOWN = 7;
    static constexpr float WASTEBASKET_FILL_RATE = 80.0f;
    static constexpr std::int32_t TOTAL_MOVE = 999;
    static constexpr const char* kAuthorSuffix = "_tivra";

    // The play page's feed; each is raised only when it has a listener.
    static engine::Event<std::int32_t> OnUpdateScore;
    static engine::Event<bool> OnUpdateBestScore;
    static engine::Event<bool, bool, bool> OnUpdateCoin;
    static engine::Event<std::int32_t> OnUpdateWasteBasketCost;
    static engine::Event<std::int32_t> OnUpdateUndoCost;
    static engine::Event<std::int32_t> OnUpdateHammerCost;
    static engine::Event<bool> OnUpdateUndoButton;
    static engine::Event<bool> OnUpdateHammerButton;
    static engine::Event<> OnNewGame;
    static void ClearEvents();

    // What the end of a game hands the result popup: {final score, best before, coins}.
    using EndGameRecord = std::array<std::int32_t, 3>;
    // The thirteen daily-mission counters in field order, then the coins.
    using DailyMissionRecord = std::array<std::int32_t, 14>;

    // One legal drop: offered block k (in the supply's order) onto these cells, tile order.
    struct Placement {
        std::int32_t block = 0;
        std::vector<int> cells;
        Puzzle::Block::ROTATION rotation = Puzzle::Block::ROTATION::A0;
    };

    Zentra();
    ~Zentra() override;

    // Makes "Zentra" and "Wastebasket" known to templates (safe to call again).
    static void RegisterTemplateTypes();

    // --- session ---
    void InitZentra(Puzzle::GAME_MODE mode);
    void NewGame(bool isQuit);
    void ContinueGame();
    void RefreshBoardPosition();
    void DeleteEvent();
    void ResetDailyMission();
    void StartVROSKStage();
    void EndVROSKStage();
    std::string authorInfo() const;

    std::int32_t CurrentScore() const { return currentScore; }
    std::int32_t CurrentMoveCount() const { return currentMoveCount_; }
    void SetCurrentMoveCount(std::int32_t value) { currentMoveCount_ = value; }
    engine::Vector3 LimitPosition() const { return limitPosition_; }
    void SetLimitPosition(engine::Vector3 position) { limitPosition_ = position; }
    // The basket of the current layout: classic or three-block.
    Wastebasket* wastebasket() const;

    // --- turn ---
    std::int32_t HandleBlockMouseDrag(Block& block) override;
    std::int32_t HandleBlockMouseUp(Block& block) override;
    // The turn routine; the release handler starts it on the controller.
    // The cells are model indices in the block's tile order.
    engine::RoutineGenerator coPlaceBlock(engine::Ref<Block> block,
                                          std::optional<std::vector<int>> targetTiles);
    engine::RoutineGenerator coAnimateDetonate();
    // Drops offered block k onto `cells` (tile order, any rotation the block may take) and
    // runs the same turn routine as a release over the board. Fail, with nothing changed,
    // for a block or cells that are not a legal drop, or while a turn runs.
    std::int32_t PlaceOfferedBlock(std::int32_t k, const std::vector<int>& cells);
    // Every legal drop of the blocks on offer now.
    std::vector<Placement> LegalPlacements() const;
    // A turn routine has started and not yet reached its end.
    bool IsTurnRunning() const { return turnRunning_; }
    bool TurnHoldsScreenLock() const override { return turnRunning_; }
    // A turn, a merge replay or the continue's explosion is still running.
    bool IsBusy() const;

    // --- score ---
    static std::int32_t CalculateMergedScoreSum(const std::vector<MergedTypeCount>& mergedTypeCounts);
    void UpdateScore(std::int32_t score, Puzzle::Tile::TYPE tileType);

    // --- items ---
    void CalculateCostOfWastebasket();
    void CalculateCostOfUndo();
    void CalculateCostOfHammer();
    void UpdateWasteBasketCost();
    void UpdateUndoCost();
    void UpdateHammerCost();
    std::int32_t GetWastebasketCost() const { return costOfWastebasket; }
    std::int32_t GetUndoCost() const { return costOfUndo; }
    std::int32_t GetHammerCost() const { return costOfHammer; }
    bool IsAvailableUndo() const;
    bool IsAvailableUndoForNormalMode() const;
    bool IsAvailableUndoForBlock3Mode() const;
    bool IsAvailableUndoForBombRotationMode() const;
    // Fail, changing nothing, when there is no snapshot to go back to.
    std::int32_t Undo();
    void InitUndoData();
    void UpdateSaveData();
    void FillPrevBoardTiles();
    bool IsAvailableHammer() const;
    void TurnHammerMode();
    void ResetHammer(BoardTile* bt);
    void UseHammer(BoardTile* bt);
    void DumpTrash(Block* block, bool isDrag);
    // The wastebasket button: classic mode throws the current block; the three-block modes
    // have none and only log a warning.
    void ClickAnimationWastebasket();

    // --- end of game, continue, difficulty ---
    void ProcessEndGame();
    void OnCloseResumePopup(const std::any& parm);
    void ResumeGame();
    std::int32_t GetClearRewardCoin() const;
    bool IsShowRate() const;
    DailyMissionRecord GetDailyMissionStatus();
    void OnCloseClearPopup(const std::any& parm, bool isShowRate);
    void OnCloseRatePopup(const std::any& parm, const std::any& result);
    void OnCloseSendFeedbackPopup(const std::any& parm);
    void ProcessClearPopupCallBack(const std::any& parm);
    void CheckDifficulty();
    void SetDifficultyBySet(std::int32_t savedDifficulty);
    void ResetScoreCount();
    // This game has ended (set once by ProcessEndGame, cleared by a new game or continue).
    bool IsGameEnded() const { return isGameEnded_; }

    void OnResumeExplosionSave() override;

    // Template references: BaseGameManager's plus "canvas", "normalWasteBasket",
    // "block3WasteBasket", "difficultyText", "targetPopupScore"; "limitPosition" a point.
    void ReadProperties(const engine::TemplateProperties& properties) override;

    // Tests: the turn routine and the items name their steps here as they pass them.
    using StepObserver = std::function<void(std::string_view step)>;
    static void SetStepObserver(StepObserver observer);

    engine::Ref<engine::Canvas> canvas;
    engine::Ref<Wastebasket> normalWasteBasket;
    engine::Ref<Wastebasket> block3WasteBasket;
    engine::Ref<engine::GameObject> difficultyText;
    engine::Ref<engine::Transform> targetPopupScore;
    Puzzle::ITEM_MODE item_mode = Puzzle::ITEM_MODE::NONE;
    float wastebasketAnimationTimeStamp = 0.0f;
    engine::Tween wastebasketAnimationTweener;
    engine::Sequence seq;
    bool isVROSKend = true;
    bool haveSeenResumeAd = false;
    bool isBlockOverWastebasket = false;

  protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    static void Step(std::string_view step);
    void WastebasketTongTong();
    void SaveBoard();
    void ClearSavedGame();
    void SetCostsToBase();
    void RaiseCostEvents();
    void RaiseHammerButton();
    bool HoverOverWastebasket(const Block& block) const;
    void SetHover(Block& block, bool over);
    std::int32_t StartTurn(Block& block, std::vector<int> cells);
    void QueueClearPopup(const EndGameRecord& record, bool isShowRate);
    void OnPause(bool paused);
    bool RefusedDuringTurn(const char* action) const;
    void OfferContinueOrEnd();
    bool EndIfOutOfMoves();

    std::int32_t currentMoveCount_ = 0;
    engine::Vector3 limitPosition_{0.0f, -1.0e9f, 0.0f};
    bool turnRunning_ = false;
    bool isGameEnded_ = false;
    engine::RoutineHandle turnRoutine_;
    engine::RoutineHandle resumeRoutine_;
    engine::EventToken pauseToken_ = 0;
};

}  // namespace Puzzle::View
