/*
 * Plays a list of levels through the game's handler, one play at a time. A start parses the list,
 * resets the counters and starts the first level; each reported end is counted and logged, may
 * move to the next level, and schedules the next start for a later frame. Once the list is used
 * up, that start stops the run instead. Results go to the log handler if one is set, otherwise to
 * the sheet logger row by row or in buffered blocks. A run number keeps a scheduled start from
 * acting on a different run.
 */
#include "tools/solver/SolverManager.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

#include "engine/core/Console.h"
#include "engine/core/Random.h"
#include "engine/tasks/Task.h"
#include "foundation/tasks/TaskManager.h"
#include "platform/native/NativeInterface.h"

namespace Tools::Solver {

namespace {

std::string_view Trim(std::string_view text) {
    const char* blanks = " \t\r\n\f\v";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The whole trimmed text must be a number: " +12 " gives 12, while "12a", "1 2", an empty text and
// a value beyond 32 bits give none.
std::optional<std::int32_t> ParseInt(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int32_t value = 0;
    auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || at != text.data() + text.size()) return std::nullopt;
    return value;
}

// Empty parts are kept and there is at least one part: "2-" gives "2" and "", "-3" gives "" and
// "3". The parts are views, valid only as long as the source text.
std::vector<std::string_view> Split(std::string_view text, char by) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (true) {
        std::size_t end = text.find(by, at);
        parts.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return parts;
        at = end + 1;
    }
}

bool Blank(const std::string& text) {
    return Trim(text).empty();
}

}  // namespace

std::optional<std::vector<std::int32_t>> SolverManager::ParseLevels(const std::string& text,
                                                                    std::int32_t lastLevelIndex) {
    std::vector<std::int32_t> levels;
    for (std::string_view item : Split(text, ',')) {
        // An item with a "-" is read as a range, so "-3" means levels 1 to 3, not a negative
        // number.
        if (item.find('-') != std::string_view::npos) {
            auto parts = Split(item, '-');
            // A bound that does not read takes its default: 1 for the start, the last level for
            // the end. With a last level of 5, "2-" gives 2, 3, 4, 5. The 64-bit type lets the
            // loop below step past the largest 32-bit level and end.
            std::int64_t start = ParseInt(parts[0]).value_or(1);
            std::int64_t end =
                parts.size() > 1 ? ParseInt(parts[1]).value_or(lastLevelIndex) : lastLevelIndex;
            // "3-2" passes and adds nothing; "3-1" makes the whole list invalid.
            if (end < start - 1) return std::nullopt;
            for (std::int64_t level = start; level <= end; ++level)
                levels.push_back(static_cast<std::int32_t>(level));
        } else if (auto level = ParseInt(item)) {
            // Order and duplicates are kept, so "3,1-2,3" gives 3, 1, 2, 3. An item that is not a
            // number is skipped.
            levels.push_back(*level);
        }
    }
    return levels;
}

bool SolverManager::StartSolver(const SolverSetting& setting) {
    if (!solverHandler_) {
        TivraPlatform::NativeInterface::ShowAlert("Error", "Require ISolverHandler", "OK", nullptr);
        return false;
    }
    auto levels = ParseLevels(setting.levels, solverHandler_->GetLastLevelIndex());
    if (!levels) {
        engine::Console::LogError("SolverManager: the level list \"" + setting.levels +
                                  "\" has a range that ends before it starts");
        return false;
    }
    // Nothing of the current run is changed before this point, so a rejected start leaves it as it
    // was.
    setting_ = setting;
    if (setting.randomMode) {
        // Sort keys from the engine's random source: a shuffle that tests can script.
        std::vector<std::pair<int, std::int32_t>> keyed;
        for (std::int32_t level : *levels)
            keyed.emplace_back(engine::Random::Range(0, std::numeric_limits<int>::max()), level);
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        levels->clear();
        // Keeps the first randomModeCount levels of the shuffled list: 3 of 10, or all of them
        // when the count is larger. A count of 0 leaves no levels, and the run ends at once.
        for (std::size_t i = 0; i < keyed.size() && static_cast<std::int32_t>(i) < setting.randomModeCount;
             ++i)
            levels->push_back(keyed[i].second);
    }
    levels_ = std::move(*levels);
    levelOrder_ = 0;
    logRow_ = 2;
    logDataList_.clear();
    playCount_ = 0;
    isActive_ = true;
    ++runId_;
    solverResultLogger_.reset();
    if (Blank(setting.sheetName)) {
        engine::Console::Log(NoSheetLine);
    } else {
        solverResultLogger_ = std::make_shared<SolverResultLogger>(solverHandler_->GetGoogleSheetId());
        // Not awaited: play starts while the tab is still being measured, and the logger holds
        // back row writes until that is done.
        engine::Forget(solverResultLogger_->Create(setting.sheetName, SheetHeader));
    }
    // With an empty list this stops the run straight away, and the start still counts as
    // successful.
    StartCurrentLevel();
    return true;
}

void SolverManager::StopSolver() {
    FlushBuffer();
    // The run is marked as ended before the handler is called, so a level end reported from within
    // its StopSolver is ignored.
    isActive_ = false;
    ++runId_;
    if (solverHandler_) solverHandler_->StopSolver();
}

std::optional<std::int32_t> SolverManager::CurrentLevelIndex() const {
    if (levels_.empty()) return std::nullopt;
    // After the last level the order equals the count; the clamp then still gives the last level,
    // for example position 2 of 3 when the order is 3.
    std::size_t at =
        static_cast<std::size_t>(std::clamp<std::int32_t>(levelOrder_, 0, TotalLevelCount() - 1));
    return levels_[at];
}

std::int32_t SolverManager::GetLastLevelIndex() {
    return solverHandler_ ? solverHandler_->GetLastLevelIndex() : -1;
}

void SolverManager::GoNextLevel() {
    playCount_ = 0;
    ++levelOrder_;
}

void SolverManager::StartCurrentLevel() {
    if (!isActive_) return;
    if (levelOrder_ >= TotalLevelCount()) {
        StopSolver();
        return;
    }
    solverHandler_->StartLevel(levels_[static_cast<std::size_t>(levelOrder_)]);
    solverHandler_->StartSolver();
}

void SolverManager::OnLevelFinished(bool isCleared, std::shared_ptr<const IBaseSheetData> result) {
    if (!isActive_) return;
    JustFinishLevel(isCleared, std::move(result));
    const std::uint64_t run = runId_;
    // The next level starts outside the game's own callback. If the run is stopped or replaced
    // before then, the numbers differ and the call does nothing.
    TivraModule::TaskManager::DoNextFrame(
        [run] {
            SolverManager& manager = Instance();
            if (manager.runId_ == run) manager.StartCurrentLevel();
        },
        1);
}

void SolverManager::JustFinishLevel(bool isCleared, std::shared_ptr<const IBaseSheetData> result) {
    engine::Console::Log(std::string("<color=lime>OnLevelFinished: ") + (isCleared ? "True" : "False") +
                         "</color>");
    // Counted before logging, because LogResult compares the count with the requested plays, and
    // before GoNextLevel, which sets it back to 0.
    ++playCount_;
    LogResult(std::move(result));
    if ((setting_.advanceAfterWinning && isCleared) || playCount_ >= setting_.playCount) GoNextLevel();
}

void SolverManager::LogResult(std::shared_ptr<const IBaseSheetData> result) {
    if (solverLogHandler_) {
        solverLogHandler_->OnEndGame(std::move(result));
        return;
    }
    if (Blank(setting_.sheetName) || !solverResultLogger_) return;
    if (SendLogLevelCount < 2) {
        engine::Forget(solverResultLogger_->SetRow(logRow_, 1, std::move(result)));
        ++logRow_;
        return;
    }
    logDataList_.push_back(std::move(result));
    // A block is a number of levels times the plays of each: 5 levels of 3 plays flush at 15
    // results. The product is taken in 64 bits so that it cannot overflow.
    const bool full = static_cast<std::int64_t>(logDataList_.size()) ==
                      static_cast<std::int64_t>(SendLogLevelCount) * setting_.playCount;
    // True at the final play of the last level. If a win ends that level early this stays false,
    // and StopSolver writes what is left.
    const bool last =
        !levels_.empty() && CurrentLevelIndex() == levels_.back() && playCount_ == setting_.playCount;
    if (full || last) FlushBuffer();
}

void SolverManager::FlushBuffer() {
    if (logDataList_.empty() || !solverResultLogger_) return;
    const std::int32_t row = logRow_;
    // The rows are reserved before the write is started: 15 results from row 2 take rows 2 to 16,
    // and the next block begins at 17.
    logRow_ += static_cast<std::int32_t>(logDataList_.size());
    // SetRange takes the list by value, so clearing the buffer afterwards does not affect the
    // write.
    engine::Forget(solverResultLogger_->SetRange(row, 1, logDataList_));
    logDataList_.clear();
}

std::optional<std::int32_t> SolverManager::ParseInteger(std::string_view text) {
    return ParseInt(text);
}

void SolverManager::ResetForTests() {
    // The run number survives the reset and moves on. If it fell back to 0, the next start would
    // reuse 1, and a scheduled start left over from an earlier run 1 would match it.
    const std::uint64_t run = runId_ + 1;
    *this = SolverManager();
    runId_ = run;
}

}  // namespace Tools::Solver
