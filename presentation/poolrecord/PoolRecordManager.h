#pragma once
// The files of the pool usage recorders: one file per write, named by prefix, today's
// local date and the first free index of the day, in the app's writable data folder; and
// the latest warm-up summary of the day read back. Main thread; file failures are thrown
// to the caller.
#include <cstdint>
#include <string>
#include <vector>

#include "presentation/pool/PoolSetting.h"

namespace TivraModule {

class PoolRecordManager {
  public:
    static constexpr const char* SummaryPrefix = "pool_warmup_info";
    static constexpr const char* DeepProfilePrefix = "pool_deep_profile";
    static constexpr const char* SimpleProfilePrefix = "pool_simple_profile";
    static constexpr const char* NoSummaryMessage =
        "생성된 프로파일이 하나도 없습니다. 레코더를 먼저 실행해주세요.";

    // Writes the whole content to the first free path of the prefix, never replacing a
    // file (also against another writer). Only the recorders' own prefixes are taken.
    // The last argument only matters inside an editor.
    static void WriteRecord(const std::string& prefix, const std::string& content,
                            bool openFinderEditorOnly = true);
    static void WriteSummary(const std::vector<PoolSetting::WarmUpInfo>& warmUpInfos);
    // Hands today's latest summary to the pool (which keeps it only inside an editor).
    static void ApplyLatestWarmUpInfo();
    // Nothing outside an editor.
    static void OpenRecordSavedFolder();

    // Index below 1: "<folder>/<prefix>_<yyyyMMdd>.csv", else "..._<index>.csv".
    static std::string GetPath(const std::string& prefix, std::int32_t index);
    // Throws after its assertion when there is no summary today.
    static std::vector<PoolSetting::WarmUpInfo> ReadLatestSummary();

    // Lets the pool manager make the recorders when the configuration asks for them.
    static void Install();
};

}  // namespace TivraModule
