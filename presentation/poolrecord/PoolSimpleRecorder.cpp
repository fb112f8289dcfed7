/*
 * Follows each item with one running number, raised when it is handed out and lowered when it is
 * abandoned, and remembers the extremes. Both events go through FindOrAdd and SetCount, so the
 * extremes keep up with each change. Instantiating and clearing leave the numbers alone, so a
 * count carries on across OnClearPool. WriteProfile saves the extremes and then a summary built
 * from the maxima.
 */
#include "presentation/poolrecord/PoolSimpleRecorder.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "foundation/diagnostics/TivraException.h"
#include "presentation/poolrecord/PoolRecordManager.h"

namespace TivraModule {

void PoolSimpleRecorder::Record::SetCount(std::int32_t value) {
    count_ = value;
    // Both extremes start at 0, so Max is never negative and Min never positive: counts 1, 2, 1
    // give Max 2 and Min 0.
    Max = std::max(Max, count_);
    Min = std::min(Min, count_);
}

PoolSimpleRecorder::Record& PoolSimpleRecorder::FindOrAdd(const std::string& itemName) {
    for (auto& [name, record] : records_) {
        if (name == itemName) return record;
    }
    records_.emplace_back(itemName, Record{});
    return records_.back().second;
}

void PoolSimpleRecorder::OnInstantiate(const std::string&, InstantiateReason) {}

void PoolSimpleRecorder::OnGetItem(const std::string& itemName) {
    Record& record = FindOrAdd(itemName);
    // Tested before adding, since the addition itself would overflow.
    if (record.Count() == std::numeric_limits<std::int32_t>::max())
        throw TivraException("PoolSimpleRecorder : count out of range");
    record.SetCount(record.Count() + 1);
}

void PoolSimpleRecorder::OnAbandon(const std::string& itemName) {
    Record& record = FindOrAdd(itemName);
    if (record.Count() == std::numeric_limits<std::int32_t>::min())
        throw TivraException("PoolSimpleRecorder : count out of range");
    record.SetCount(record.Count() - 1);
}

void PoolSimpleRecorder::OnClearPool() {}

std::string PoolSimpleRecorder::ProfileText() const {
    std::string text = std::string(Header) + "\n";
    for (const auto& [name, record] : records_)
        text += fmt::format("{},{},{}\n", name, record.Min, record.Max);
    return text;
}

std::vector<PoolSetting::WarmUpInfo> PoolSimpleRecorder::Summary() const {
    std::vector<PoolSetting::WarmUpInfo> infos;
    for (const auto& [name, record] : records_) {
        // An item whose count never rose above 0 needs no warm-up and is left out.
        if (record.Max > 0) infos.push_back(PoolSetting::WarmUpInfo{name, record.Max});
    }
    return infos;
}

void PoolSimpleRecorder::WriteProfile() {
    std::string text = ProfileText();
    auto summary = Summary();
    PoolRecordManager::WriteRecord(PoolRecordManager::SimpleProfilePrefix, text);
    PoolRecordManager::WriteSummary(summary);
}

}  // namespace TivraModule
