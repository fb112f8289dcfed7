#pragma once
// The game's side of the level solver: plays whole games of the game controller with a bot,
// one level index being one game of a mode, and reports each play's end to SolverManager.
// Popups the controller opens are answered in the frame they open, so no page changes and no
// game starts by itself. The unattended run keeps the player's preferences out of reach.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "puzzle/game/Zentra.h"
#include "puzzle/rules/RuleTypes.h"
#include "tools/solver/SolverManager.h"
#include "tools/solver/SolverRecords.h"

namespace engine {
class GameObject;
}

namespace Tools::Solver {

// One play's record: a row of the solver tab and the values of the solver-log request.
class ZentraSolverResult : public IBaseSheetData {
  public:
    std::string RepoId = "zentra";
    std::string AppVersion;
    std::int32_t levelIndex = 0;
    std::int32_t TryNumber = 0;
    Match3GameEndReason EndReason = Match3GameEndReason::WIN;
    std::int32_t initialMoveCount = 0;
    std::int32_t usedMoveCount = 0;
    std::string Mode;
    std::uint32_t Seed = 0;
    std::int32_t Score = 0;
    std::int32_t Coins = 0;
    std::int32_t Merges = 0;
    std::int32_t MaxCombo = 0;
    std::int32_t Sevens = 0;
    std::int32_t BombsRemoved = 0;
    std::string Difficulty;
    double GameSeconds = 0.0;

    std::vector<std::string> GetValue() const override;
    std::int32_t LevelIndex() const override { return levelIndex; }
    std::string EndResult() const override { return EndReasonName(EndReason); }
    std::int32_t InitialMoveCount() const override { return initialMoveCount; }
    std::int32_t UsedMoveCount() const override { return usedMoveCount; }
};

class ZentraSolverHeader : public IBaseSheetData {
  public:
    static const std::vector<std::string>& Titles();
    std::vector<std::string> GetValue() const override { return Titles(); }
    std::int32_t LevelIndex() const override { return 0; }
    std::string EndResult() const override { return "EndResult"; }
    std::int32_t InitialMoveCount() const override { return 0; }
    std::int32_t UsedMoveCount() const override { return 0; }
};

// The handler's settings ("tivratools.services": solver_last_level_index, solver_base_turns,
// solver_frame_limit, solver_time_scale).
struct ZentraSolverSettings {
    std::int32_t lastLevelIndex = 30;
    std::int32_t baseTurns = 100;
    // Frames a turn may take before the play counts as a failed bot.
    std::int32_t frameLimit = 600;
    float timeScale = 100.0f;
    static ZentraSolverSettings FromServices();
};

class ZentraSolverHandler : public ISolverHandler, public std::enable_shared_from_this<ZentraSolverHandler> {
  public:
    enum class Policy { Greedy, Random };

    explicit ZentraSolverHandler(ZentraSolverSettings settings = ZentraSolverSettings::FromServices());
    ~ZentraSolverHandler() override;

    // Level i (1 and up): mode (i - 1) mod 3; none outside 1..last.
    std::optional<Puzzle::GAME_MODE> ModeOf(std::int32_t levelIndex) const;
    static std::uint32_t SeedOf(std::int32_t levelIndex, std::int32_t playNumber);
    // "policy:greedy" (also empty) or "policy:random"; none for anything else.
    static std::optional<Policy> ParsePolicy(const std::string& extraParameter);
    // The allowance of turns for a move multiplier: multiplier x base, rounded, at least 1.
    std::int32_t Allowance(float multiplier) const;
    // Greedy's pick: the best immediate turn score on a copy, ties to the first.
    static std::size_t PickGreedy(const Puzzle::BoardModel& board, const std::vector<Puzzle::OfferedBlock>& offers,
                                  const std::vector<Puzzle::View::Zentra::Placement>& placements);

    std::int32_t GetLastLevelIndex() override { return settings_.lastLevelIndex; }
    void StartLevel(std::int32_t levelIndex) override;
    void StartSolver() override;
    void StopSolver() override;
    std::string GetGoogleSheetId() override;

    // One frame of the bot and the popup answers; its driver component calls it.
    void Tick();

    // Plays on this controller (a play page's table) instead of a table of its own.
    void UseController(Puzzle::View::Zentra& zentra);
    void SetPolicy(Policy policy) { policy_ = policy; }
    // `unattended`: each play applies the settings' time scale.
    void SetSettings(const ZentraSolverSettings& settings, bool unattended) {
        settings_ = settings;
        unattended_ = unattended;
    }
    void SetMoveMultiplier(std::optional<float> multiplier) { multiplierOverride_ = multiplier; }
    // Tests: the bot's draws go through here when set (a value below the bound).
    void SetBotSource(std::function<std::size_t(std::size_t bound)> source) { botSource_ = std::move(source); }
    // Tests: sees (and may change) each placement the bot is about to drop.
    void SetPlacementHook(std::function<void(Puzzle::View::Zentra::Placement&)> hook) {
        placementHook_ = std::move(hook);
    }
    // Tests: called once a play's game exists, before the bot starts.
    void SetPrepareBoard(std::function<void(Puzzle::View::Zentra&)> prepare) { prepare_ = std::move(prepare); }

    Puzzle::View::Zentra* zentra() const { return zentra_.Get(); }
    const std::shared_ptr<ZentraSolverResult>& lastResult() const { return lastResult_; }
    bool IsPlaying() const { return playing_; }
    std::int32_t PopupsAnswered() const { return popupsAnswered_; }
    // Score the turns added up to, as the bot saw each turn's score on its copy.
    std::int32_t TurnScoreSum() const { return turnScoreSum_; }
    const ZentraSolverSettings& settings() const { return settings_; }

  private:
    void EnsureTable(Puzzle::GAME_MODE mode);
    void DestroyTable();
    void AnswerPopups();
    void Finish(Match3GameEndReason reason);
    std::size_t Draw(std::size_t bound);

    ZentraSolverSettings settings_;
    Policy policy_ = Policy::Greedy;
    std::optional<float> multiplierOverride_;
    std::function<std::size_t(std::size_t)> botSource_;
    std::function<void(Puzzle::View::Zentra&)> prepare_;
    std::function<void(Puzzle::View::Zentra::Placement&)> placementHook_;
    std::mt19937 bot_;
    engine::Ref<engine::GameObject> table_;
    engine::Ref<Puzzle::View::Zentra> zentra_;
    std::map<std::int32_t, std::int32_t> playsOfLevel_;
    std::shared_ptr<ZentraSolverResult> current_;
    std::shared_ptr<ZentraSolverResult> lastResult_;
    bool unattended_ = false;
    bool started_ = false;
    bool playing_ = false;
    bool pendingInvalid_ = false;
    std::int32_t allowance_ = 0;
    std::int32_t waitFrames_ = 0;
    std::int32_t popupsAnswered_ = 0;
    std::int32_t turnScoreSum_ = 0;
    double startSeconds_ = 0.0;
};

// Start-up: registers the unattended handler (before the first scene) and the "Solver" scene
// that runs it; true when the command line asks for a solver run.
class ZentraSolverStartup {
  public:
    static constexpr const char* kSceneName = "Solver";
    static bool Register(const std::vector<std::string>& arguments);
};

}  // namespace Tools::Solver
