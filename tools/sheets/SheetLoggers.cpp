/*
 * Writes records as rows of a spreadsheet tab, below whatever the tab already holds. Create
 * measures the tab and stores an offset in a shared state; row writes wait on that state's busy
 * flag, then add the offset to the row they were given. Play recording sits on top: starting
 * creates a logger in a detached task, and each accepted record takes the next row number, counted
 * from 2 because row 1 is the header.
 */
#include "tools/sheets/SheetLoggers.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Console.h"
#include "engine/tasks/Awaitables.h"

namespace TivraModule::GoogleSpreadSheet {

namespace {

Cells ToCells(const std::vector<std::string>& values) {
    return Cells(values.begin(), values.end());
}

}  // namespace

SolverResultLogger::SolverResultLogger(std::string sheetId)
    : state_(std::make_shared<State>(std::move(sheetId))) {}

engine::Task<void> SolverResultLogger::WaitWhileBusy(std::shared_ptr<State> state) {
    while (state->busy) co_await engine::NextFrame();
}

engine::Task<void> SolverResultLogger::Create(std::string sheetName,
                                              std::shared_ptr<const IBaseSheetData> header) {
    // The coroutine frame holds its own reference from here on, so the awaits below stay valid if
    // the logger is destroyed meanwhile.
    std::shared_ptr<State> state = state_;
    state->sheetName = sheetName;
    state->busy = true;
    state->unmeasured = false;
    std::optional<std::int32_t> offset;
    // An empty answer is different from "no such tab": it leaves the offset unset, which marks the
    // tab unmeasured instead of creating it.
    std::optional<bool> exists = co_await state->sheetManager.HasSheetChecked(sheetName);
    if (exists && !*exists) {
        co_await state->sheetManager.CreateSheet(sheetName);
        offset = 0;
    } else if (exists) {
        std::optional<std::int32_t> last = co_await state->sheetManager.GetLastRowChecked(sheetName);
        // With 10 rows present the offset is 9, so a caller's row 2 lands on row 11. With only a
        // header, or nothing, it is 0 and row 2 stays row 2.
        if (last) offset = std::max(*last - 1, 0);
    }
    state->columnOffset = offset.value_or(0);
    state->unmeasured = !offset;
    // Lowered only after the offset and the unmeasured flag are set, because waiting row writes
    // read both once it drops.
    state->busy = false;
    if (!offset) {
        engine::Console::LogWarning("SolverResultLogger: the tab \"" + sheetName +
                                    "\" could not be measured; its rows are not written");
        co_return;
    }
    if (header) co_await state->sheetManager.SetRow(sheetName, 1, 1, ToCells(header->GetValue()));
}

engine::Task<void> SolverResultLogger::SetRow(std::int32_t row, std::int32_t col,
                                              std::shared_ptr<const IBaseSheetData> result) {
    std::shared_ptr<State> state = state_;
    if (!state->sheetName || state->sheetName->empty()) co_return;
    co_await WaitWhileBusy(state);
    // Has to follow the wait: until measuring ends, the flag does not yet tell the outcome.
    if (state->unmeasured) co_return;
    if (!result) throw std::invalid_argument("SolverResultLogger.SetRow: no record");
    co_await state->sheetManager.SetRow(*state->sheetName, row + state->columnOffset, col,
                                        ToCells(result->GetValue()));
}

engine::Task<void> SolverResultLogger::SetRange(std::int32_t row, std::int32_t col,
                                                std::vector<std::shared_ptr<const IBaseSheetData>> result) {
    std::shared_ptr<State> state = state_;
    if (!state->sheetName || state->sheetName->empty()) co_return;
    co_await WaitWhileBusy(state);
    if (state->unmeasured) co_return;
    if (result.empty() || !result.front())
        throw std::invalid_argument("SolverResultLogger.SetRange: no records");
    const std::size_t width = result.front()->GetValue().size();
    CellGrid grid;
    grid.reserve(result.size());
    for (const auto& record : result) {
        if (!record) throw std::invalid_argument("SolverResultLogger.SetRange: a missing record");
        std::vector<std::string> values = record->GetValue();
        if (values.size() < width)
            throw std::invalid_argument(
                "SolverResultLogger.SetRange: a record has fewer values than the first");
        // A longer record is cut to the first one's width to keep the block rectangular: with 5
        // values in the first, a record of 7 loses its last 2.
        values.resize(width);
        grid.push_back(ToCells(values));
    }
    co_await state->sheetManager.SetRange(*state->sheetName, row + state->columnOffset, col, std::move(grid));
}

void PlayRecordManager::StartRecord(const std::string& sheetName) {
    isActive_ = true;
    recordRow_ = 2;
    engine::Forget(CreateLogger(sheetName, SheetHeader));
}

void PlayRecordManager::StopRecord() {
    // Writes already under way hold their own reference to the logger and are not cancelled.
    solverResultLogger_.reset();
    isActive_ = false;
}

engine::Task<void> PlayRecordManager::CreateLogger(std::string sheetName,
                                                   std::shared_ptr<const IBaseSheetData> header) {
    if (!playRecordHandler_) throw std::runtime_error("PlayRecordManager: no play record handler");
    auto logger = std::make_shared<SolverResultLogger>(playRecordHandler_->GetGoogleSheetId());
    // Stored before Create is awaited, so records sent during the measuring find a logger and wait
    // in its SetRow.
    solverResultLogger_ = logger;
    co_await logger->Create(std::move(sheetName), std::move(header));
}

engine::Task<void> PlayRecordManager::SendLog(std::shared_ptr<const IBaseSheetData> result) {
    // A record that arrives before the logger exists is dropped without using up a row number.
    if (!isActive_ || !solverResultLogger_) co_return;
    const std::int32_t row = recordRow_++;
    std::shared_ptr<SolverResultLogger> logger = solverResultLogger_;
    co_await logger->SetRow(row, 1, std::move(result));
}

void PlayRecordManager::ResetForTests() {
    playRecordHandler_.reset();
    solverResultLogger_.reset();
    recordRow_ = 2;
    isActive_ = false;
    SheetHeader.reset();
}

}  // namespace TivraModule::GoogleSpreadSheet
