#pragma once
// The level solver's driver: walks a level list, starts each level the requested number of
// times through the game's ISolverHandler, and logs every result to a spreadsheet tab or to
// its log handler. The game reports each play's end with OnLevelFinished.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/tasks/Singleton.h"
#include "tools/sheets/SheetLoggers.h"

namespace Tools::Solver {

using TivraModule::GoogleSpreadSheet::IBaseSheetData;
using TivraModule::GoogleSpreadSheet::SolverResultLogger;

class ISolverHandler {
  public:
    virtual ~ISolverHandler() = default;
    virtual std::int32_t GetLastLevelIndex() = 0;
    virtual void StartLevel(std::int32_t levelIndex) = 0;
    virtual void StartSolver() = 0;
    virtual void StopSolver() = 0;
    virtual std::string GetGoogleSheetId() = 0;
};

class ISolverLogHandler {
  public:
    virtual ~ISolverLogHandler() = default;
    virtual void OnEndGame(std::shared_ptr<const IBaseSheetData> result) = 0;
};

struct SolverSetting {
    std::string sheetName;
    std::string levels;
    bool randomMode = false;
    std::int32_t randomModeCount = 0;
    bool advanceAfterWinning = false;
    std::int32_t playCount = 1;
    float allowedMoveMultiplier = 3.0f;
};

class SolverManager : public TivraModule::Singleton<SolverManager> {
  public:
    static constexpr const char* NoSheetLine = "시트 이름을 적지 않으면 로그를 보내지 않습니다.";

    void SetSolverHandler(std::shared_ptr<ISolverHandler> handler) { solverHandler_ = std::move(handler); }
    void SetSolverLogHandler(std::shared_ptr<ISolverLogHandler> handler) {
        solverLogHandler_ = std::move(handler);
    }
    const std::shared_ptr<ISolverHandler>& solverHandler() const { return solverHandler_; }

    // False when the run did not start (no handler: the alert; a bad level list).
    bool StartSolver(const SolverSetting& setting);
    // Writes the buffered results first, then ends the run.
    void StopSolver();
    void OnLevelFinished(bool isCleared, std::shared_ptr<const IBaseSheetData> result);
    void JustFinishLevel(bool isCleared, std::shared_ptr<const IBaseSheetData> result);
    void GoNextLevel();
    std::int32_t GetLastLevelIndex();

    // The level list of a text: "3,1-2,3", "-3", "2-"; none when a range ends below its start - 1.
    static std::optional<std::vector<std::int32_t>> ParseLevels(const std::string& text,
                                                                std::int32_t lastLevelIndex);
    // A whole number as the level list reads one: blanks around it and a sign allowed.
    static std::optional<std::int32_t> ParseInteger(std::string_view text);

    const SolverSetting& solverSetting() const { return setting_; }
    std::shared_ptr<const IBaseSheetData> SheetHeader;
    std::int32_t SendLogLevelCount = 1;
    const std::vector<std::shared_ptr<const IBaseSheetData>>& LogDataList() const { return logDataList_; }
    bool IsActive() const { return isActive_; }
    std::int32_t CurrentPlayCount() const { return playCount_; }
    std::optional<std::int32_t> CurrentLevelIndex() const;
    std::int32_t TotalLevelCount() const { return static_cast<std::int32_t>(levels_.size()); }
    const std::vector<std::int32_t>& levels() const { return levels_; }
    std::int32_t logRow() const { return logRow_; }
    const std::shared_ptr<SolverResultLogger>& logger() const { return solverResultLogger_; }

    void ResetForTests();

  private:
    void StartCurrentLevel();
    void LogResult(std::shared_ptr<const IBaseSheetData> result);
    void FlushBuffer();

    std::int32_t playCount_ = 0;
    std::shared_ptr<ISolverHandler> solverHandler_;
    std::shared_ptr<ISolverLogHandler> solverLogHandler_;
    std::shared_ptr<SolverResultLogger> solverResultLogger_;
    SolverSetting setting_;
    std::vector<std::int32_t> levels_;
    std::int32_t levelOrder_ = 0;
    std::int32_t logRow_ = 2;
    std::vector<std::shared_ptr<const IBaseSheetData>> logDataList_;
    bool isActive_ = false;
    // Bumped by every start and stop, so a next-frame start of an ended run does nothing.
    std::uint64_t runId_ = 0;
};

}  // namespace Tools::Solver
