// The game session: binding the mode, new game, continue, the static events, the stage
// analytics pair, the frame update with the wastebasket's idle wobble.
#include "puzzle/game/Zentra.h"

#include <climits>

#include "analytics/AnalyticsHelper.h"
#include "engine/core/Application.h"
#include "engine/core/Template.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "engine/tween/Tweens.h"
#include "flow/facades/ClearInfoLogHelper.h"
#include "flow/facades/Director.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/data/GameData.h"
#include "puzzle/data/SavedGameWriter.h"
#include "puzzle/game/Wastebasket.h"
#include "puzzle/game/ZentraDetail.h"
#include "puzzle/rules/DifficultyRules.h"
#include "puzzle/rules/PriceRules.h"

namespace Puzzle::View {

// The events belong to the class, not to one controller, so listeners stay registered when a
// controller is destroyed. ClearEvents is what drops them.
engine::Event<std::int32_t> Zentra::OnUpdateScore;
engine::Event<bool> Zentra::OnUpdateBestScore;
engine::Event<bool, bool, bool> Zentra::OnUpdateCoin;
engine::Event<std::int32_t> Zentra::OnUpdateWasteBasketCost;
engine::Event<std::int32_t> Zentra::OnUpdateUndoCost;
engine::Event<std::int32_t> Zentra::OnUpdateHammerCost;
engine::Event<bool> Zentra::OnUpdateUndoButton;
engine::Event<bool> Zentra::OnUpdateHammerButton;
engine::Event<> Zentra::OnNewGame;

namespace {

// Returns both kinds of static state, the listeners and the step observer, to empty, so nothing
// registered by one test reaches the next.
void ResetStatics() {
    Zentra::ClearEvents();
    Zentra::SetStepObserver({});
}

// The events are static members, used directly: added whenever this file is linked.
[[maybe_unused]] const bool kResetAdded = engine::TestResets::Add("Puzzle::View::Zentra", &ResetStatics);

// Held inside a function so that it is built on first use and does not depend on the order in
// which static objects of different files are initialised.
Zentra::StepObserver& Observer() {
    static Zentra::StepObserver observer;
    return observer;
}

}  // namespace

void Zentra::ClearEvents() {
    OnUpdateScore.Clear();
    OnUpdateBestScore.Clear();
    OnUpdateCoin.Clear();
    OnUpdateWasteBasketCost.Clear();
    OnUpdateUndoCost.Clear();
    OnUpdateHammerCost.Clear();
    OnUpdateUndoButton.Clear();
    OnUpdateHammerButton.Clear();
    OnNewGame.Clear();
}

void Zentra::SetStepObserver(StepObserver observer) {
    Observer() = std::move(observer);
}

void Zentra::Step(std::string_view step) {
    // Calling an empty std::function throws, so with no observer set the step is simply dropped.
    if (Observer()) Observer()(step);
}

void Zentra::RegisterTemplateTypes() {
    engine::TemplateRegistry::RegisterComponent<Zentra>("Zentra");
    engine::TemplateRegistry::RegisterComponent<Wastebasket>("Wastebasket");
}

Zentra::Zentra() = default;
Zentra::~Zentra() = default;

void Zentra::Awake() {
    // The application's event can outlive this controller, so the callback holds a Ref and tests
    // it instead of using a bare this.
    engine::Ref<Zentra> self(this);
    pauseToken_ = engine::Application::pauseChanged().Add([self](bool paused) {
        if (self) self->OnPause(paused);
    });
}

void Zentra::OnDestroy() {
    // A token of 0 means Awake never registered, and there is nothing to remove.
    if (pauseToken_ != 0) engine::Application::pauseChanged().Remove(pauseToken_);
    pauseToken_ = 0;
    wastebasketAnimationTweener.Kill();
}

void Zentra::OnPause(bool paused) {
    // Only going into the pause is logged; coming back from it is ignored.
    if (!paused) return;
    detail::Guarded("OnApplicationPause",
                    [&] { Flow::ClearInfoLogHelper::OnPause(currentMoveCount_, TOTAL_MOVE, currentScore); });
}

void Zentra::Update() {
    // Advanced before the idle check, so the check sees this frame's time. The total also goes
    // into the analytics event at the end of the game.
    StateElpSec += static_cast<float>(engine::Time::deltaTime());
    WastebasketTongTong();
}

Wastebasket* Zentra::wastebasket() const {
    // The result may be null when the template gave no basket for this layout, so callers have to
    // test it.
    return gameMode == GAME_MODE::NORMAL ? normalWasteBasket.Get() : block3WasteBasket.Get();
}

std::string Zentra::authorInfo() const {
    const char* name = "PLAY";
    if (mode == PLAY_MODE::TUTORIAL) name = "TUTORIAL";
    if (mode == PLAY_MODE::BOMBTUTORIAL) name = "BOMBTUTORIAL";
    // The "00" is a fixed prefix, not padding: a mode value of 12 would read "0012". Modes other
    // than the two tutorials are named PLAY.
    return "000_NORMAL/00" + std::to_string(static_cast<std::int32_t>(mode)) + "_" + name + kAuthorSuffix;
}

void Zentra::InitZentra(GAME_MODE value) {
    detail::Guarded("InitZentra", [&] {
        gameMode = value;
        // The mode has to agree in four places: this controller, GameData, the board and the block
        // supply. Code here later chooses the basket and the bomb handling by gameMode alone.
        GameData::SetGameMode(value);
        if (!board || !blockManager) throw detail::Missing("InitZentra: board or blockManager is missing");
        board->SetGameMode(value);
        blockManager->SetGameMode(value);
        board->SetPlayMode(PLAY_MODE::PLAY);
        item_mode = ITEM_MODE::NONE;
    });
}

// The starting prices. ContinueGame raises them again from the saved use counts.
void Zentra::SetCostsToBase() {
    costOfWastebasket = COSTWASTEBASKET;
    costOfUndo = COSTUNDO;
    costOfHammer = COSTHAMMER;
}

void Zentra::RaiseCostEvents() {
    UpdateWasteBasketCost();
    UpdateUndoCost();
    UpdateHammerCost();
}

void Zentra::RaiseHammerButton() {
    // With an empty board, a fill rate of 0, there is nothing to hit and listeners are told false.
    OnUpdateHammerButton.Raise(board && board->GetBoardFillRate() > 0.0f);
}

// Drops the game in progress but leaves the best score, play count, previous score and difficulty
// counters alone, as those span games. With no record it returns without saving.
void Zentra::ClearSavedGame() {
    detail::BlockData* data = detail::Data();
    if (data == nullptr) return;
    data->savedBoard.reset();
    data->currentBlock.reset();
    data->undoNextBlock.reset();
    data->maxUseNumber = 0;
    data->currentScore = 0;
    data->currentUseWastebasketCount = 0;
    data->currentUseUndoCount = 0;
    GameData::SaveBlock();
}

void Zentra::SaveBoard() {
    // Not guarded here, so the exception reaches the caller and skips its remaining steps;
    // OnResumeExplosionSave, for one, then leaves the hammer button as it was.
    if (!board || !blockManager) throw detail::Missing("BoardSave: board or blockManager is missing");
    Step("BoardSave");
    SavedGameWriter::WriteTurn(*state);
}

void Zentra::NewGame(bool isQuit) {
    detail::Guarded("NewGame", [&] {
        Step("NewGame");
        isGameEnded_ = false;
        // No saved difficulty is passed, unlike in ContinueGame. This also sets the tile
        // probabilities of the block supply, so it has to come before TurnOn.
        SetDifficultyBySet(DifficultyRules::UNSET);
        ClearSavedGame();
        InitUndoData();
        if (!board || !blockManager) throw detail::Missing("NewGame: board or blockManager is missing");
        board->AbandonAllTiles();
        board->GenerateEmptyTiles(BOARD_SIZE);
        blockManager->TurnOn();
        currentScore = 0;
        SetCostsToBase();
        useOfWastebasket = 0;
        useOfUndo = 0;
        useOfHammer = 0;
        // Adding 0 changes nothing and shows no score effect, but it still raises OnUpdateScore,
        // so the page displays the fresh 0.
        UpdateScore(0, Tile::TYPE::EMPTY);
        RaiseCostEvents();
        StateElpSec = 0.0f;
        // Elapsed time and time stamp both restart at 0, so the first idle bounce comes no sooner
        // than six seconds into the game.
        wastebasketAnimationTimeStamp = 0.0f;
        // Stops at INT_MAX because signed overflow is undefined. The rate rule reads this count
        // and wants at least 3.
        if (Flow::Director::playCountByOneSession < INT_MAX) ++Flow::Director::playCountByOneSession;
        StartVROSKStage();
        rotationCount = 0;
        haveSeenResumeAd = false;
        currentMoveCount_ = 0;
        ResetDailyMission();
        // isQuit suppresses only this event; the whole reset above runs either way.
        if (!isQuit) OnNewGame.Raise();
    });
}

void Zentra::ContinueGame() {
    detail::Guarded("ContinueGame", [&] {
        Step("ContinueGame");
        detail::BlockData* data = detail::Data();
        // Thrown before the controller or the board has been touched.
        if (data == nullptr) throw detail::Missing("ContinueGame: no saved game of the mode");
        isGameEnded_ = false;
        SetDifficultyBySet(data->currentDifficulty);
        if (!board || !blockManager) throw detail::Missing("ContinueGame: board or blockManager is missing");
        board->AbandonAllTiles();
        // Static, so the references and the pointer taken below have a living empty list to refer
        // to when the record holds none.
        static const std::vector<std::int32_t> kNone;
        const std::vector<std::int32_t>& saved = data->savedBoard ? *data->savedBoard : kNone;
        // A game saved on a larger board than the mode's goes on on that size.
        if (std::int32_t size = BoardModel::BoardSizeOfSnapshot(saved.size()); size > BOARD_SIZE.x)
            BOARD_SIZE = {size, size};
        // With a mode size of 5, a snapshot of size 7 gives a board of 7 by 7, while one of size 5
        // or less leaves it at 5. The size must be settled before the tiles are made.
        board->GenerateEmptyTiles(BOARD_SIZE);
        const std::vector<std::int32_t>* bombs = nullptr;
        // Outside bomb mode the pointer stays null. In bomb mode it is set even when the record
        // has no bomb list, pointing to the empty one.
        if (gameMode == GAME_MODE::BOMB) bombs = data->currentBlockBomb ? &*data->currentBlockBomb : &kNone;
        board->Model().FillTiles(saved, bombs);
        // The model is filled first and the tile views are then brought in line with it; the other
        // order would show an empty board.
        board->SyncFromModel();
        blockManager->TurnOnForSave();
        // Assigned directly; the later UpdateScore(0) only announces it.
        currentScore = data->currentScore;
        useOfWastebasket = data->currentUseWastebasketCount;
        useOfUndo = data->currentUseUndoCount;
        useOfHammer = data->currentUseHammerCount;
        if (gameMode == GAME_MODE::BOMB) rotationCount = data->rotationCount;
        currentMoveCount_ = 0;
        SetCostsToBase();
        UpdateScore(0, Tile::TYPE::EMPTY);
        // An item not yet used keeps its base price. The price events follow after all three
        // calculations, so listeners receive final values only.
        if (useOfWastebasket > 0) CalculateCostOfWastebasket();
        if (useOfUndo > 0) CalculateCostOfUndo();
        if (useOfHammer > 0) CalculateCostOfHammer();
        RaiseCostEvents();
        StateElpSec = 0.0f;
        StartVROSKStage();
        // The end tests a turn would run, once before the first move: a continued game is
        // playable or ends the normal way.
        if (board->GetPlaceableBlockTileCount() == 0)
            OfferContinueOrEnd();
        else
            EndIfOutOfMoves();
    });
}

void Zentra::RefreshBoardPosition() {
    detail::Guarded("RefreshBoardPosition", [&] {
        if (!board) throw detail::Missing("RefreshBoardPosition: board is missing");
        board->SetBoardPositionAndScale(false);
    });
}

void Zentra::DeleteEvent() {
    wastebasketAnimationTweener.Kill();
    // The killed handle is replaced by an empty one, so later code does not hold on to a finished
    // animation.
    wastebasketAnimationTweener = engine::Tween();
    wastebasketAnimationTimeStamp = 0.0f;
}

void Zentra::ResetDailyMission() {
    isRotateBlock = false;
    // The helper returns pointers to the fields themselves, so writing through them clears the
    // thirteen counters in place.
    for (std::int32_t* counter : detail::DailyMissionCounters(*this)) *counter = 0;
}

void Zentra::StartVROSKStage() {
    // Tutorials are left out here and in EndVROSKStage by the same test, which keeps start and end
    // events paired.
    if (mode == PLAY_MODE::TUTORIAL || mode == PLAY_MODE::BOMBTUTORIAL) return;
    detail::Guarded("StartVROSKStage", [&] {
        Analytics::AnalyticsHelper::StartStageEvent("MODE1", INT_MAX);
        isVROSKend = false;
        detail::BlockData* data = detail::Data();
        // A missing record or a best score of 0 counts as a first play.
        bool isFirstPlay = data == nullptr || data->bestScore == 0;
        Flow::ClearInfoLogHelper::OnStartGame(authorInfo(), 1, TOTAL_MOVE, isFirstPlay);
    });
}

void Zentra::EndVROSKStage() {
    // isVROSKend is true until a stage starts and again once it has ended, so an end without a
    // start, or a second end, sends nothing.
    if (mode == PLAY_MODE::TUTORIAL || mode == PLAY_MODE::BOMBTUTORIAL || isVROSKend) return;
    detail::Guarded("EndVROSKStage", [&] {
        Analytics::AnalyticsHelper::EndStageEvent(true, -1, 0.0f, INT_MAX);
        isVROSKend = true;
        Flow::ClearInfoLogHelper::OnEndGame(true, currentMoveCount_, TOTAL_MOVE, currentScore);
    });
}

void Zentra::WastebasketTongTong() {
    if (!board || board->GetBoardFillRate() < WASTEBASKET_FILL_RATE) return;
    // With a stamp of 12 s, an elapsed time of 17.5 s is too early; at 18 s the bounce runs and
    // the stamp moves to 18. Below the fill limit the stamp is not moved.
    if (StateElpSec - wastebasketAnimationTimeStamp < WASTEBASKET_ANIMATION_TIME) return;
    wastebasketAnimationTimeStamp = StateElpSec;
    // The earlier bounce is stopped before its handle is overwritten, as it could not be reached
    // afterwards.
    wastebasketAnimationTweener.Kill();
    Wastebasket* basket = wastebasket();
    wastebasketAnimationTweener = basket != nullptr ? basket->TongTong() : engine::Tween();
}

void Zentra::ReadProperties(const engine::TemplateProperties& properties) {
    BaseGameManager::ReadProperties(properties);
    canvas = properties.GetReference<engine::Canvas>("canvas");
    normalWasteBasket = properties.GetReference<Wastebasket>("normalWasteBasket");
    block3WasteBasket = properties.GetReference<Wastebasket>("block3WasteBasket");
    difficultyText = properties.GetReference<engine::GameObject>("difficultyText");
    targetPopupScore = properties.GetReference<engine::Transform>("targetPopupScore");
    // Without the property the default stays in force, whose y of -1.0e9 lies far below any board.
    if (properties.Has("limitPosition"))
        limitPosition_ = properties.GetVector3("limitPosition", limitPosition_);
}

}  // namespace Puzzle::View
