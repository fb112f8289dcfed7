#pragma once
// The QA loggers over the spreadsheet client: SolverResultLogger appends records below what a
// tab holds, under a header row; PlayRecordManager logs live plays to a tab the tester names
// in the cheat pad. They run without the operation guard: a failure ends their task with an
// error, which the task facility reports when nobody awaits it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/tasks/Task.h"
#include "foundation/tasks/Singleton.h"
#include "tools/sheets/GoogleSheetManager.h"

namespace TivraModule::GoogleSpreadSheet {

// One row of a logger: the solver's records and the game's play records.
class IBaseSheetData {
  public:
    virtual ~IBaseSheetData() = default;
    virtual std::vector<std::string> GetValue() const = 0;
    virtual std::int32_t LevelIndex() const = 0;
    virtual std::string EndResult() const = 0;
    virtual std::int32_t InitialMoveCount() const = 0;
    virtual std::int32_t UsedMoveCount() const = 0;
};

class SolverResultLogger {
  public:
    explicit SolverResultLogger(std::string sheetId);

    // Measures the tab (creating it when missing) and writes the header at row 1. When the
    // tab cannot be measured the logger warns and ignores its row writes: it never writes
    // over rows it could not count.
    engine::Task<void> Create(std::string sheetName, std::shared_ptr<const IBaseSheetData> header);
    // At row + the measured offset; waits while the tab is being measured.
    engine::Task<void> SetRow(std::int32_t row, std::int32_t col,
                              std::shared_ptr<const IBaseSheetData> result);
    // One block: as many columns as the first record has values. Throws, before anything is
    // sent, for an empty list or a record with fewer values than the first.
    engine::Task<void> SetRange(std::int32_t row, std::int32_t col,
                                std::vector<std::shared_ptr<const IBaseSheetData>> result);

    std::int32_t columnOffset() const { return state_->columnOffset; }
    bool busy() const { return state_->busy; }
    bool IsValidSheet() const {
        return state_->sheetName && !state_->sheetName->empty() && !state_->unmeasured;
    }
    const GoogleSheetManager& sheetManager() const { return state_->sheetManager; }

  private:
    // Shared with the tasks, which may outlive the logger.
    struct State {
        explicit State(std::string sheetId) : sheetManager(std::move(sheetId)) {}
        GoogleSheetManager sheetManager;
        std::optional<std::string> sheetName;
        std::int32_t columnOffset = 0;
        bool busy = false;
        bool unmeasured = false;
    };
    static engine::Task<void> WaitWhileBusy(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

// The game's side of play recording.
class IPlayRecordHandler {
  public:
    virtual ~IPlayRecordHandler() = default;
    virtual std::string GetGoogleSheetId() = 0;
};

class PlayRecordManager : public Singleton<PlayRecordManager> {
  public:
    void SetPlayRecordHandler(std::shared_ptr<IPlayRecordHandler> handler) {
        playRecordHandler_ = std::move(handler);
    }
    // Active at once, the next record at row 2; the logger comes once the handler answers.
    void StartRecord(const std::string& sheetName);
    void StopRecord();
    // The row is taken before the write is awaited, so records sent without waiting each get
    // a row of their own.
    engine::Task<void> SendLog(std::shared_ptr<const IBaseSheetData> result);

    bool IsActive() const { return isActive_; }
    std::shared_ptr<const IBaseSheetData> SheetHeader;
    std::int32_t recordRow() const { return recordRow_; }
    const std::shared_ptr<SolverResultLogger>& logger() const { return solverResultLogger_; }

    // Idle, without a handler or a header.
    void ResetForTests();

  private:
    engine::Task<void> CreateLogger(std::string sheetName, std::shared_ptr<const IBaseSheetData> header);

    std::shared_ptr<IPlayRecordHandler> playRecordHandler_;
    std::shared_ptr<SolverResultLogger> solverResultLogger_;
    std::int32_t recordRow_ = 2;
    bool isActive_ = false;
};

}  // namespace TivraModule::GoogleSpreadSheet
