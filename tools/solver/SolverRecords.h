#pragma once
// The records solver and play results travel in (each renders one spreadsheet row), and the
// solver-log request that reports one result to the solver-log endpoint.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/sheets/SheetLoggers.h"

namespace Tools::Solver {

using TivraModule::GoogleSpreadSheet::IBaseSheetData;

enum class Match3GameEndReason : std::int32_t {
    WIN = 0,
    MOVE = 1,
    TIME_BOMB = 2,
    CANCEL = 3,
    SHUFFLE_FAILED = 4,
    INVALID_SOLVER = 5,
};
// "WIN"; the decimal digits for a value outside the enumeration.
std::string EndReasonName(Match3GameEndReason reason);

class Match3SolverResult : public IBaseSheetData {
  public:
    std::optional<std::string> RepoId;
    std::int32_t levelIndex = 0;
    Match3GameEndReason CustomEndResult = Match3GameEndReason::WIN;
    std::int32_t initialMoveCount = 0;
    std::int32_t usedMoveCount = 0;
    std::int32_t ShuffleCount = 0;
    std::optional<std::vector<std::pair<std::string, std::int32_t>>> LeftMissions;
    std::optional<std::vector<std::pair<std::string, std::int32_t>>> LeftEntities;
    std::optional<std::vector<std::pair<std::int32_t, std::int32_t>>> MoveCoordinates =
        std::vector<std::pair<std::int32_t, std::int32_t>>{};
    std::int32_t CascadeCount = 0;
    std::int32_t MaxCascadeCount = 0;
    std::int32_t StarCount = 0;
    std::int32_t DynamicDifficulty = 0;

    // 15 columns; TryNumber is the solver's play count + 1 at the moment of rendering.
    std::vector<std::string> GetValue() const override;
    std::int32_t LevelIndex() const override { return levelIndex; }
    std::string EndResult() const override { return EndReasonName(CustomEndResult); }
    std::int32_t InitialMoveCount() const override { return initialMoveCount; }
    std::int32_t UsedMoveCount() const override { return usedMoveCount; }
};

class Match3SolverHeader : public IBaseSheetData {
  public:
    std::int32_t levelIndex = 0;
    std::string endResult;
    std::int32_t initialMoveCount = 0;
    std::int32_t usedMoveCount = 0;

    static const std::vector<std::string>& Titles();
    std::vector<std::string> GetValue() const override { return Titles(); }
    std::int32_t LevelIndex() const override { return levelIndex; }
    std::string EndResult() const override { return endResult; }
    std::int32_t InitialMoveCount() const override { return initialMoveCount; }
    std::int32_t UsedMoveCount() const override { return usedMoveCount; }
};

class SolverResult : public IBaseSheetData {
  public:
    std::int32_t levelIndex = 0;
    std::string endResult;
    std::int32_t initialMoveCount = 0;
    std::int32_t usedMoveCount = 0;
    std::int32_t RetryCount = 0;

    // LevelIndex, EndResult, RetryCount, InitialMoveCount, UsedMoveCount.
    std::vector<std::string> GetValue() const override;
    std::int32_t LevelIndex() const override { return levelIndex; }
    std::string EndResult() const override { return endResult; }
    std::int32_t InitialMoveCount() const override { return initialMoveCount; }
    std::int32_t UsedMoveCount() const override { return usedMoveCount; }
};

// 100-nanosecond ticks, the duration's unit.
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;

struct ISolverWebRequestParameter {
    virtual ~ISolverWebRequestParameter() = default;
    virtual std::string RunGroup() const = 0;
    virtual std::int32_t LevelIndex() const = 0;
    virtual Ticks ExecutionTime() const = 0;
    virtual std::string EndResult() const = 0;
    virtual std::int32_t InitialMoveCount() const = 0;
    virtual std::int32_t UsedMoveCount() const = 0;
    virtual std::optional<std::vector<std::string>> Values() const = 0;
};

struct DefaultSolverWebRequestParameter : ISolverWebRequestParameter {
    std::string runGroup;
    std::int32_t levelIndex = 0;
    Ticks executionTime{0};
    std::string endResult;
    std::int32_t initialMoveCount = 0;
    std::int32_t usedMoveCount = 0;
    std::optional<std::vector<std::string>> values;

    std::string RunGroup() const override { return runGroup; }
    std::int32_t LevelIndex() const override { return levelIndex; }
    Ticks ExecutionTime() const override { return executionTime; }
    std::string EndResult() const override { return endResult; }
    std::int32_t InitialMoveCount() const override { return initialMoveCount; }
    std::int32_t UsedMoveCount() const override { return usedMoveCount; }
    std::optional<std::vector<std::string>> Values() const override { return values; }
};

class SolverWebRequest {
  public:
    static constexpr const char* Path = "/log.xlg";
    static constexpr int TimeoutSeconds = 3;

    // [-][d.]hh:mm:ss[.fffffff]: days and the fraction only when not zero.
    static std::string FormatDuration(Ticks duration);
    // The endpoint's URL for one result, every value percent-escaped.
    static std::string BuildUrl(const ISolverWebRequestParameter& parameter);
    // Starts the GET (3 s limit); the reply is not read, a failure only logged.
    static void SendLog(const ISolverWebRequestParameter& parameter);
    // Requests started and not yet ended.
    static int Outstanding();

    // "tivratools.services": "solver_log_host" (scheme and host).
    static std::string Host();
    static void SetHostForTests(std::optional<std::string> host);
};

}  // namespace Tools::Solver
