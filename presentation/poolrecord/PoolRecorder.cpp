/*
 * Keeps a full history of pool usage, one list of count snapshots per item. Each instantiate, get
 * or abandon event derives a new snapshot from the item's last one, so the order of events
 * determines the counts. SortedRows merges the lists by time for both outputs: ProfileText prints
 * every row, and Summary keeps the highest total per item. WriteProfile hands both to
 * PoolRecordManager.
 */
#include "presentation/poolrecord/PoolRecorder.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraException.h"
#include "presentation/poolrecord/PoolRecordManager.h"

namespace TivraModule {

namespace {

// Counts only drift by one per event; a wrap would need two billion events.
std::int32_t Step(std::int32_t value, std::int32_t delta) {
    // Added in 64 bits because signed 32-bit overflow is undefined: 2147483647 + 1 arrives here as
    // 2147483648 and is refused.
    std::int64_t next = static_cast<std::int64_t>(value) + delta;
    if (next > std::numeric_limits<std::int32_t>::max() || next < std::numeric_limits<std::int32_t>::min())
        throw TivraException("PoolRecorder : count out of range");
    return static_cast<std::int32_t>(next);
}

// "hh:mm:ss": the hour of the 12-hour clock, 12 for noon and midnight.
std::string TwelveHourTime(const DateTime& date) {
    // 15 gives 3, while 0 and 12 both leave 0 and are shown as 12.
    int hour = date.Hour() % 12;
    if (hour == 0) hour = 12;
    return fmt::format("{:02}:{:02}:{:02}", hour, date.Minute(), date.Second());
}

}  // namespace

std::vector<PoolRecorder::Record>* PoolRecorder::Find(const std::string& itemName) {
    // A linear search over a vector of pairs, which keeps items in the order they were first
    // recorded.
    for (auto& [name, list] : records_) {
        if (name == itemName) return &list;
    }
    return nullptr;
}

// The reference points into records_ and may dangle once another item is added, so use it before
// the next call.
std::vector<PoolRecorder::Record>& PoolRecorder::FindOrAdd(const std::string& itemName) {
    if (auto* list = Find(itemName)) return *list;
    records_.emplace_back(itemName, std::vector<Record>{});
    return records_.back().second;
}

void PoolRecorder::OnInstantiate(const std::string& itemName, InstantiateReason) {
    auto& list = FindOrAdd(itemName);
    if (list.empty()) {
        // The first object made is free: none in use, one inactive.
        list.emplace_back(0, 1, DateTime::Now());
        return;
    }
    const Record& last = list.back();
    // The new counts are computed as plain values before the list grows, so a reallocation does
    // not affect the reference to the last record.
    list.emplace_back(last.activeCount(), Step(last.inactiveCount(), 1), DateTime::Now());
}

void PoolRecorder::OnGetItem(const std::string& itemName) {
    auto* list = Find(itemName);
    // The later conditions also pass for a null or empty list, so each assertion reports only its
    // own case.
    Debugger::Assert(list != nullptr, "item이 없습니다. " + itemName);
    Debugger::Assert(list == nullptr || !list->empty(), "OnInstantiate이 되지 않았습니다! " + itemName);
    Debugger::Assert(list == nullptr || list->empty() || list->back().inactiveCount() > 0,
                     "IsPrepared 상태의 아이템이 없습니다! " + itemName);
    // Without an earlier record there is nothing to step from, so this throws even if the
    // assertions return.
    if (list == nullptr || list->empty())
        throw TivraException("PoolRecorder.OnGetItem : no record of " + itemName);
    const Record last = list->back();
    // One object moves from free to in use, and the total stays the same: (1, 2) becomes (2, 1).
    list->emplace_back(Step(last.activeCount(), 1), Step(last.inactiveCount(), -1), DateTime::Now());
}

void PoolRecorder::OnAbandon(const std::string& itemName) {
    auto& list = FindOrAdd(itemName);
    if (list.empty()) {
        list.emplace_back(0, -1, DateTime::Now());
        return;
    }
    const Record last = list.back();
    // The reverse of OnGetItem: (2, 1) becomes (1, 2).
    list.emplace_back(Step(last.activeCount(), -1), Step(last.inactiveCount(), 1), DateTime::Now());
}

void PoolRecorder::OnClearPool() {
    DateTime now = DateTime::Now();
    // The history stays and gets a zero row, so peaks from before the clear still count in
    // Summary. All items share one time.
    for (auto& [name, list] : records_) list.emplace_back(0, 0, now);
}

// Rows point into records_ and are valid only until the next event changes it.
std::vector<PoolRecorder::Row> PoolRecorder::SortedRows() const {
    std::vector<Row> rows;
    for (const auto& [name, list] : records_) {
        for (const Record& record : list) rows.push_back(Row{&name, &record});
    }
    // Stability matters for equal times: an item's records keep their event order, and items keep
    // the order first recorded.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.record->date() < b.record->date(); });
    return rows;
}

std::string PoolRecorder::ProfileText() const {
    std::string text = std::string(Header) + "\n";
    for (const Row& row : SortedRows()) {
        text += fmt::format("{},{},{},{}\n", TwelveHourTime(row.record->date()), *row.itemName,
                            row.record->activeCount(), row.record->inactiveCount());
    }
    return text;
}

std::vector<PoolSetting::WarmUpInfo> PoolRecorder::Summary() const {
    std::vector<PoolSetting::WarmUpInfo> infos;
    for (const Row& row : SortedRows()) {
        // Summed in 64 bits, then clamped, so two large counts cannot overflow.
        std::int64_t total =
            static_cast<std::int64_t>(row.record->activeCount()) + row.record->inactiveCount();
        std::int32_t clamped = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            total, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        auto found = std::find_if(infos.begin(), infos.end(), [&](const PoolSetting::WarmUpInfo& info) {
            return info.itemName == *row.itemName;
        });
        if (found == infos.end()) {
            infos.push_back(PoolSetting::WarmUpInfo{*row.itemName, clamped});
        } else {
            // Rows (0, 1), (0, 2), (1, 1), (0, 0) have totals 1, 2, 2, 0, so the item's count ends
            // at 2.
            found->count = std::max(found->count, clamped);
        }
    }
    return infos;
}

void PoolRecorder::WriteProfile() {
    // Both results are built before any file is written. If the profile write throws, no summary
    // is written.
    std::string text = ProfileText();
    auto summary = Summary();
    PoolRecordManager::WriteRecord(PoolRecordManager::DeepProfilePrefix, text);
    PoolRecordManager::WriteSummary(summary);
}

}  // namespace TivraModule
