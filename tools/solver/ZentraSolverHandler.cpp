/*
 * Plays block puzzle levels without a person and hands a record of each finished play to
 * SolverManager. StartLevel seeds the random sources, clears the mode's saved record and sets up a
 * game table; StartSolver then lets the per-frame Tick act. Tick answers popups, checks for an end
 * of the play and otherwise drops one block, picked greedily or at random. Finish completes the
 * record and passes it on. Setup problems are kept until StartSolver, which reports them as an
 * invalid play. Register ties all this to the command-line arguments, the startup hook and the
 * solver scene.
 */
#include "tools/solver/ZentraSolverHandler.h"

#include <fmt/format.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <cmath>
#include <limits>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Component.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Startup.h"
#include "engine/core/Time.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Task.h"
#include "presentation/cache/CacheHelpers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "navigation/core/PopupInterfaces.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/data/GameData.h"
#include "puzzle/game/Wastebasket.h"
#include "puzzle/rules/TurnRules.h"
#include "tools/ToolServices.h"
#include "tools/solver/EnvironmentArguments.h"

namespace Tools::Solver {

using Puzzle::GAME_MODE;
using Puzzle::View::Zentra;

namespace {

// Steady clock readings have no meaning as a time of day, but their difference cannot be upset by
// a clock change. GameSeconds is therefore real elapsed time and does not grow with the engine's
// time scale.
double NowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const char* ModeName(GAME_MODE mode) {
    switch (mode) {
        case GAME_MODE::NORMAL:
            return "NORMAL";
        case GAME_MODE::BLOCK3:
            return "BLOCK3";
        case GAME_MODE::BOMB:
            return "BOMB";
    }
    return "NORMAL";
}

// Calls the handler once a frame while the table lives.
class SolverDriver : public engine::Behaviour {
  public:
    // Held weakly, so the table does not keep the handler alive and a driver that outlives it does
    // nothing.
    std::weak_ptr<ZentraSolverHandler> handler;

  protected:
    void Update() override {
        // The locked pointer keeps the handler alive until Tick returns, even if other owners let
        // go of it during the call.
        if (auto locked = handler.lock()) locked->Tick();
    }
};

// Reads a whole number from the tools' settings. A missing key or a value that is not a number
// gives the fallback silently, while a number outside low to high gives it with a warning. A
// fraction is cut off, so 2.9 becomes 2.
std::int32_t NumberSetting(const char* key, std::int32_t fallback, std::int32_t low, std::int32_t high) {
    const auto& values = ToolServices::Values();
    auto at = values.find(key);
    if (at == values.end() || !at->is_number()) return fallback;
    const double value = at->get<double>();
    // Must come before the cast below, because converting a double that does not fit an int32 is
    // undefined behaviour.
    if (!std::isfinite(value) || value < low || value > high) {
        engine::Console::LogWarning(fmt::format("Solver: {} out of range, {} used", key, fallback));
        return fallback;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

// The cells follow ZentraSolverHeader::Titles by position, so a new column needs the same place in
// both lists. TryNumber is a stored field here, filled in by Finish, so rendering the row later
// gives the same number.
std::vector<std::string> ZentraSolverResult::GetValue() const {
    return {RepoId,
            AppVersion,
            std::to_string(levelIndex),
            std::to_string(TryNumber),
            EndResult(),
            std::to_string(initialMoveCount),
            std::to_string(usedMoveCount),
            Mode,
            std::to_string(Seed),
            std::to_string(Score),
            std::to_string(Coins),
            std::to_string(Merges),
            std::to_string(MaxCombo),
            std::to_string(Sevens),
            std::to_string(BombsRemoved),
            Difficulty,
            fmt::format("{:.3f}", GameSeconds)};
}

const std::vector<std::string>& ZentraSolverHeader::Titles() {
    static const std::vector<std::string> titles = {
        "RepoId", "AppVersion", "LevelIndex", "TryNumber", "EndResult", "InitialMoveCount",
        "UsedMoveCount", "Mode", "Seed", "Score", "Coins", "Merges", "MaxCombo", "Sevens",
        "BombsRemoved", "Difficulty", "GameSeconds"};
    return titles;
}

ZentraSolverSettings ZentraSolverSettings::FromServices() {
    ZentraSolverSettings settings;
    settings.lastLevelIndex = NumberSetting("solver_last_level_index", settings.lastLevelIndex, 0, 1000000);
    settings.baseTurns = NumberSetting("solver_base_turns", settings.baseTurns, 1, 1000000);
    settings.frameLimit = NumberSetting("solver_frame_limit", settings.frameLimit, 1, 10000000);
    // Read as a whole number, so 2.5 becomes 2, and 0.5 is below the lower bound and gives 100.
    settings.timeScale = static_cast<float>(NumberSetting("solver_time_scale", 100, 1, 100000));
    return settings;
}

ZentraSolverHandler::ZentraSolverHandler(ZentraSolverSettings settings) : settings_(settings) {}

// Destroying the table also takes away the driver component that was added to it.
ZentraSolverHandler::~ZentraSolverHandler() {
    DestroyTable();
}

// Levels count from 1 and cycle through three modes: levels 1, 2 and 3 give the values 0, 1 and 2,
// and level 4 starts again at 0. A level outside 1 to lastLevelIndex has no mode, which StartLevel
// turns into an invalid play.
std::optional<GAME_MODE> ZentraSolverHandler::ModeOf(std::int32_t levelIndex) const {
    if (levelIndex < 1 || levelIndex > settings_.lastLevelIndex) return std::nullopt;
    return static_cast<GAME_MODE>((levelIndex - 1) % 3);
}

// The result depends on the two arguments alone, so a given play of a level gets the same seed in
// every run. The level fills the upper 32 bits and the play the lower: level 2, play 3 starts from
// 0x0000000200000003. Going through uint32 keeps a negative play number from spreading its sign
// into the level's half.
std::uint32_t ZentraSolverHandler::SeedOf(std::int32_t levelIndex, std::int32_t playNumber) {
    // splitmix64 of both, so neighbouring levels and plays get unrelated deals.
    std::uint64_t z = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(levelIndex)) << 32) |
                      static_cast<std::uint32_t>(playNumber);
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // Folds the upper half into the lower, so all 64 mixed bits count towards the 32-bit seed.
    return static_cast<std::uint32_t>(z ^ (z >> 32));
}

// The match is exact, including case. No text means greedy, while unknown text gives nullopt so
// that the caller can warn before it picks a default.
std::optional<ZentraSolverHandler::Policy> ZentraSolverHandler::ParsePolicy(const std::string& extraParameter) {
    if (extraParameter.empty() || extraParameter == "policy:greedy") return Policy::Greedy;
    if (extraParameter == "policy:random") return Policy::Random;
    return std::nullopt;
}

// Turns the bot must survive for a win, at least 1. A base of 30 with a multiplier of 1.5 gives
// 45. A multiplier that is NaN or infinite gives 1, while a finite product too large for int32 is
// held at the maximum.
std::int32_t ZentraSolverHandler::Allowance(float multiplier) const {
    const double turns = std::round(static_cast<double>(multiplier) * settings_.baseTurns);
    if (!std::isfinite(turns) || turns < 1.0) return 1;
    if (turns > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(turns);
}

// Plays every usable placement on its own copy of the board and returns the index with the highest
// score for that single turn, without looking further ahead. Scores of 10, 30 and 30 give index 1,
// as a tie keeps the earlier one. The list must not be empty: the result is 0 when nothing could
// be scored, and Tick uses it as an index.
std::size_t ZentraSolverHandler::PickGreedy(const Puzzle::BoardModel& board,
                                            const std::vector<Puzzle::OfferedBlock>& offers,
                                            const std::vector<Zentra::Placement>& placements) {
    std::size_t best = 0;
    std::int64_t bestScore = std::numeric_limits<std::int64_t>::min();
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const auto& placement = placements[i];
        // A placement whose block index is outside the offers has no block to simulate, so it is
        // passed over.
        if (placement.block < 0 || static_cast<std::size_t>(placement.block) >= offers.size()) continue;
        Puzzle::BoardModel copy = board;
        Puzzle::TurnResult result;
        Puzzle::TurnRules::PlayTurn(copy, placement.cells, offers[static_cast<std::size_t>(placement.block)],
                                    nullptr, result);
        // The first operand is widened so that the sum is made in 64 bits and cannot overflow an
        // int32.
        const std::int64_t score = static_cast<std::int64_t>(result.turnScore) + result.explosionScore;
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

std::string ZentraSolverHandler::GetGoogleSheetId() {
    return ToolServices::Text("solver_sheet_id");
}

// Drives a controller that already exists in place of a table built here. table_ stays empty, so
// DestroyTable later forgets this controller without destroying it. The handler must be owned by a
// shared_ptr, otherwise weak_from_this is empty and the driver never calls Tick.
void ZentraSolverHandler::UseController(Zentra& zentra) {
    DestroyTable();
    zentra_ = &zentra;
    zentra.gameObject()->AddComponent<SolverDriver>()->handler = weak_from_this();
}

// Builds the table when there is no controller and reuses it for later levels.
void ZentraSolverHandler::EnsureTable(GAME_MODE mode) {
    if (!zentra_) {
        // The play page's parts, without the page: board, tray, baskets and the controller.
        engine::GameObject* canvas = engine::GameObject::Create("SolverTable");
        canvas->AddComponent<engine::RectTransform>();
        auto* canvasComponent = canvas->AddComponent<engine::Canvas>();
        auto child = [&](const char* name, engine::Vector2 at) {
            auto* go = engine::GameObject::Create(name, canvas->transform());
            auto* rect = go->AddComponent<engine::RectTransform>();
            rect->SetSizeDelta({150, 150});
            rect->SetAnchoredPosition(at);
            return go;
        };
        auto* board = child("Board", {0, 150})->AddComponent<Puzzle::View::Board>();
        auto* blocks = child("Tray", {0, -450})->AddComponent<Puzzle::View::BlockManager>();
        auto* normal = child("NormalWasteBasket", {250, -450})->AddComponent<Puzzle::View::Wastebasket>();
        auto* block3 = child("Block3WasteBasket", {280, 540})->AddComponent<Puzzle::View::Wastebasket>();
        auto* zentra = child("Zentra", {0, 0})->AddComponent<Zentra>();
        zentra->board = board;
        zentra->blockManager = blocks;
        zentra->canvas = canvasComponent;
        zentra->normalWasteBasket = normal;
        zentra->block3WasteBasket = block3;
        zentra->targetPopupScore = board->transform();
        blocks->board = board;
        blocks->gameManager = zentra;
        canvas->AddComponent<SolverDriver>()->handler = weak_from_this();
        table_ = canvas;
        zentra_ = zentra;
    }
    // Runs for a reused table as well, because consecutive levels have different modes and the
    // board size depends on the mode.
    zentra_->InitZentra(mode);
    const std::int32_t size = Puzzle::BoardSizeOf(mode);
    zentra_->BOARD_SIZE = {size, size};
}

// Destroys just what EnsureTable built. Both references are cleared, so the next EnsureTable
// builds a new table.
void ZentraSolverHandler::DestroyTable() {
    if (engine::GameObject* table = table_.Get()) engine::DestroyImmediate(table);
    table_.Reset();
    zentra_.Reset();
}

// Prepares a play without starting it. The flags are cleared first, so a Tick that comes before
// StartSolver makes no move. A problem found here sets pendingInvalid_, and StartSolver reports
// it.
void ZentraSolverHandler::StartLevel(std::int32_t levelIndex) {
    playing_ = false;
    started_ = false;
    pendingInvalid_ = false;
    current_ = std::make_shared<ZentraSolverResult>();
    current_->levelIndex = levelIndex;
    current_->AppVersion = engine::ApplicationInfo::version();
    const float multiplier =
        multiplierOverride_.value_or(SolverManager::Instance().solverSetting().allowedMoveMultiplier);
    allowance_ = Allowance(multiplier);
    current_->initialMoveCount = allowance_;
    const auto mode = ModeOf(levelIndex);
    if (!mode) {
        engine::Console::LogWarning(fmt::format("Solver: level {} is not between 1 and {}", levelIndex,
                                                settings_.lastLevelIndex));
        // Returning here leaves Mode empty, which tells Finish not to read figures from a table
        // that still shows an earlier play.
        pendingInvalid_ = true;
        return;
    }
    // Counted per level and starting at 1, so playing a level again gives a new seed.
    const std::int32_t play = ++playsOfLevel_[levelIndex];
    current_->Seed = SeedOf(levelIndex, play);
    current_->Mode = ModeName(*mode);
    // Must come before NewGame, so that whatever the game draws from the engine's random source
    // follows from the recorded seed.
    engine::Random::Seed(current_->Seed);
    // The bot has its own generator, so its random picks do not use up numbers from the engine's
    // sequence. The XOR gives it a seed different from the engine's.
    bot_.seed(current_->Seed ^ 0x5BD1E995u);
    turnScoreSum_ = 0;
    waitFrames_ = 0;
    // A fresh saved record of the mode: nothing of an earlier play carries over.
    auto fresh = std::make_shared<Puzzle::GameData::BlockData>();
    fresh->currentDifficulty = Puzzle::ToInt(Puzzle::DIFFICULTY::MEDIUM);
    switch (*mode) {
        case GAME_MODE::NORMAL:
            Puzzle::GameData::blockNormalMode = fresh;
            break;
        case GAME_MODE::BLOCK3:
            Puzzle::GameData::block3Mode = fresh;
            break;
        case GAME_MODE::BOMB:
            Puzzle::GameData::blockBombMode = fresh;
            break;
    }
    try {
        EnsureTable(*mode);
        zentra_->NewGame(false);
        current_->Difficulty = Puzzle::DifficultyName(Puzzle::DIFFICULTY::MEDIUM);
        // The hook sees a table on which the new game has already begun. If it throws, the play
        // counts as not started.
        if (prepare_) prepare_(*zentra_);
    } catch (const std::exception& error) {
        engine::Console::LogError(std::string("Solver: the play did not start: ") + error.what());
        pendingInvalid_ = true;
    }
    // Catches a controller that was lost during the setup without an exception.
    if (!zentra_) pendingInvalid_ = true;
}

void ZentraSolverHandler::StartSolver() {
    // The unattended run's own time scale setting wins over the default it started with.
    if (unattended_) engine::Time::SetTimeScale(settings_.timeScale);
    started_ = true;
    playing_ = true;
    startSeconds_ = NowSeconds();
    // A level outside the table ends at once.
    if (pendingInvalid_) Finish(Match3GameEndReason::INVALID_SOLVER);
}

void ZentraSolverHandler::StopSolver() {
    // A play in progress is dropped unreported.
    playing_ = false;
    started_ = false;
}

// Returns an index from 0 to bound - 1, or 0 for an empty range, where bound - 1 would wrap
// around. A replacement source is clamped: an answer of 12 for a bound of 5 becomes 4.
std::size_t ZentraSolverHandler::Draw(std::size_t bound) {
    if (bound == 0) return 0;
    if (botSource_) return std::min(botSource_(bound), bound - 1);
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(bot_);
}

void ZentraSolverHandler::AnswerPopups() {
    // Closing one may open the next; each is answered in the frame it opens.
    for (int guard = 0; guard < 8; ++guard) {
        if (Navlor::PopupManager::IsChanging()) return;
        Navlor::IPopupHandler* top = Navlor::PopupManager::CurrentPopup();
        if (top == nullptr) return;
        const std::string name = top->GetName();
        std::any answer;
        // Stored as a std::string because std::any gives a value back just for its exact type; a
        // bare literal would be held as a const char pointer.
        if (name == "ResumePopup") answer = std::string("QUIT");
        if (name == "RatePopup") answer = true;
        // "ClearPopup" gets an empty answer: neither "RETRY" nor "MAIN".
        Navlor::PopupManager::CloseByName(name, answer, false);
        ++popupsAnswered_;
    }
}

// The first call for a play settles its outcome. It clears playing_ and current_, so a later call
// returns without reporting the play twice.
void ZentraSolverHandler::Finish(Match3GameEndReason reason) {
    if (!playing_ || !current_) return;
    playing_ = false;
    started_ = false;
    // The record is taken out of current_ before the manager is told, so a StartLevel made from
    // inside OnLevelFinished can set up its own record undisturbed.
    auto result = current_;
    current_.reset();
    result->EndReason = reason;
    result->TryNumber = SolverManager::Instance().CurrentPlayCount() + 1;
    // An empty Mode means that the level was out of range and no game was set up for it, so the
    // counts and score keep their defaults.
    if (Zentra* zentra = zentra_.Get(); zentra && !result->Mode.empty()) {
        result->usedMoveCount = zentra->CurrentMoveCount();
        result->Score = zentra->CurrentScore();
        result->Coins = zentra->GetClearRewardCoin();
    }
    result->GameSeconds = NowSeconds() - startSeconds_;
    lastResult_ = result;
    engine::Console::Log(fmt::format("Solver: level {} play {} ended {} after {} turns, score {}",
                                     result->levelIndex, result->TryNumber, result->EndResult(),
                                     result->usedMoveCount, result->Score));
    // Kept as the last step, because the handler's state may already belong to the next play when
    // this returns.
    SolverManager::Instance().OnLevelFinished(reason == Match3GameEndReason::WIN, result);
}

// Makes at most one move per frame. Popups are answered even when no play is running. The checks
// are ordered: an ended game first, then waiting, then the turn allowance, then the next drop.
void ZentraSolverHandler::Tick() {
    AnswerPopups();
    if (!playing_ || !started_) return;
    Zentra* zentra = zentra_.Get();
    if (zentra == nullptr) {
        Finish(Match3GameEndReason::INVALID_SOLVER);
        return;
    }
    try {
        // Tested before the allowance, so a game that is already over is not counted as a win even
        // if its last turn reached the allowance.
        if (zentra->IsGameEnded()) {
            const bool bomb = zentra->board && zentra->board->Model().IsExplosionBomb();
            Finish(bomb ? Match3GameEndReason::TIME_BOMB : Match3GameEndReason::MOVE);
            return;
        }
        if (zentra->IsBusy() || Navlor::ScreenLock::IsLock() || Navlor::PopupManager::CurrentPopup() != nullptr) {
            // Counts frames since the last drop and shares its counter with the wait for a legal
            // placement below. With a limit of 100, the 101st waiting frame ends the play.
            if (++waitFrames_ > settings_.frameLimit) {
                engine::Console::LogWarning("Solver: no turn finished within the frame limit");
                Finish(Match3GameEndReason::INVALID_SOLVER);
            }
            return;
        }
        // Surviving the allowance is the win. With 45 turns allowed, it is reported once the 45th
        // has settled and the popups are gone.
        if (zentra->CurrentMoveCount() >= allowance_) {
            Finish(Match3GameEndReason::WIN);
            return;
        }
        const auto placements = zentra->LegalPlacements();
        if (placements.empty()) {
            // A closed end-of-game popup ends the game a frame or so later.
            if (++waitFrames_ > settings_.frameLimit) {
                engine::Console::LogWarning("Solver: no legal placement while the game goes on");
                Finish(Match3GameEndReason::INVALID_SOLVER);
            }
            return;
        }
        // Reset here and not when a wait ends, so changing from one kind of wait to the other does
        // not restart the limit.
        waitFrames_ = 0;
        const auto& offers = zentra->blockManager->GetOfferedBlocks();
        const std::size_t pick = policy_ == Policy::Greedy ? PickGreedy(zentra->board->Model(), offers, placements)
                                                           : Draw(placements.size());
        Zentra::Placement placement = placements[pick];
        // The hook may change the placement, which is why the block index and the cells are
        // checked again before the simulation below.
        if (placementHook_) placementHook_(placement);
        // The turn's figures from a copy before the drop; counted once the controller takes it.
        std::optional<Puzzle::TurnResult> turn;
        if (!placement.cells.empty() && placement.block >= 0 &&
            static_cast<std::size_t>(placement.block) < offers.size()) {
            Puzzle::BoardModel copy = zentra->board->Model();
            turn.emplace();
            Puzzle::TurnRules::PlayTurn(copy, placement.cells, offers[static_cast<std::size_t>(placement.block)],
                                        nullptr, *turn);
        }
        // A refusal ends the play as invalid; no other placement is tried.
        if (zentra->PlaceOfferedBlock(placement.block, placement.cells) != Zentra::Success) {
            engine::Console::LogWarning("Solver: the controller refused the bot's placement");
            Finish(Match3GameEndReason::INVALID_SOLVER);
            return;
        }
        // Finish empties current_, so it is tested before anything is added to it.
        if (turn && current_) {
            current_->Merges += static_cast<std::int32_t>(turn->merges.size());
            // The largest number of merges in a single turn: turns with 2, 4 and 1 merges leave
            // Merges at 7 and MaxCombo at 4.
            current_->MaxCombo = std::max(current_->MaxCombo, static_cast<std::int32_t>(turn->merges.size()));
            for (const auto& merged : turn->mergedInfos)
                if (merged.type == Puzzle::Tile::TYPE::S) ++current_->Sevens;
            current_->BombsRemoved += turn->RemovedBombTotalIncrement();
            turnScoreSum_ += turn->turnScore + turn->explosionScore;
        }
    } catch (const std::exception& error) {
        // An exception ends this play with a result, so the manager still hears about it and the
        // error does not leave the frame update.
        engine::Console::LogError(std::string("Solver: the play failed: ") + error.what());
        Finish(Match3GameEndReason::INVALID_SOLVER);
    }
}

namespace {

// The first scene of a solver run: the caches the controller's views draw from, then the run.
class SolverScene : public engine::Behaviour {
  protected:
    // Start cannot wait for a coroutine, so the task runs detached and Run handles a failed cache
    // load itself.
    void Start() override { engine::Forget(Run()); }

  private:
    static engine::Task<void> Run() {
        try {
            co_await TivraModule::ResourcesCacheHelper::InitializeAsync(nullptr);
        } catch (const std::exception& error) {
            engine::Console::LogError(std::string("Solver: the resource caches did not load: ") + error.what());
        }
        // Reached after a failed load too, so the solver still runs, though without those caches.
        EnvironmentArgumentHelper::ActivateHandler();
    }
};

}  // namespace

// Sets up a solver run from the command line. Parsing comes first, because the policy lookup and
// the handler check both work on the parsed arguments. On false, neither the startup hook nor the
// solver scene has been registered.
bool ZentraSolverStartup::Register(const std::vector<std::string>& arguments) {
    // Only Name=Value words: the runtime's own options ("--frames 50") are not the solver's.
    std::vector<std::string> words;
    // "LevelIndex=5" is kept, while "--frames", its separate value "50" and "-x=1" are dropped.
    for (const std::string& word : arguments)
        if (!word.empty() && word.front() != '-' && word.find('=') != std::string::npos) words.push_back(word);
    EnvironmentArgumentHelper::ParseArguments(words);
    // Built with default settings for now; the startup hook below replaces them.
    auto handler = std::make_shared<ZentraSolverHandler>(ZentraSolverSettings{});
    auto policy = ZentraSolverHandler::ParsePolicy(
        EnvironmentArgumentHelper::environmentArguments().Find("extraparameter") != nullptr
            ? *EnvironmentArgumentHelper::environmentArguments().Find("extraparameter")
            : std::string());
    if (!policy) engine::Console::LogWarning("Solver: unknown ExtraParameter policy, greedy used");
    handler->SetPolicy(policy.value_or(ZentraSolverHandler::Policy::Greedy));
    // Settings come from the tools' asset once the resources know their root.
    auto argumentHandler = std::make_shared<VaneSolverEnvironmentArgumentHandler>(
        std::make_shared<ZentraSolverHeader>(), handler, ZentraSolverSettings{}.timeScale);
    EnvironmentArgumentHelper::AddHandler(argumentHandler);
    // The handler must have been added before this check, which decides whether the run becomes a
    // solver run at all.
    if (!EnvironmentArgumentHelper::HasValidHandler()) return false;
    // First of all hooks: nothing of the player's preferences is read or written in this run.
    engine::Startup::Register(engine::LoadPhase::SubsystemRegistration, "Solver.MemoryPrefs", [handler] {
        engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
        // The hook's own copy of the handler pointer keeps it alive until this runs.
        handler->SetSettings(ZentraSolverSettings::FromServices(), true);
    });
    // Registers how the scene is built without loading it. Its one object carries SolverScene,
    // whose Start sets the run going.
    engine::SceneManager::RegisterScene(kSceneName, [](engine::Scene&) {
        engine::GameObject::Create("SolverScene")->AddComponent<SolverScene>();
    });
    return true;
}

}  // namespace Tools::Solver
