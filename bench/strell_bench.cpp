// Cost of one in-house record: building it from an event with five parameters (the 27 fixed
// fields read from their sources, every value escaped) and composing its URL, in
// microseconds per record, with local logging off as players run it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "analytics/AnalyticsSenders.h"
#include "analytics/hub/AnalyticsUtils.h"
#include "analytics/strell/TallyxDataBuilder.h"
#include "engine/core/Resources.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace {

void BM_BuildRecordAndUrl(benchmark::State& state) {
    engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
    engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
    TivraModule::TivraLogger::OnRuntimeMethodLoad();
    TivraModule::TivraLogger::SetEnableLocalLog(false);
    Analytics::TallyxDataBuilder builder(Analytics::IUserPropertyHolder::UserProperty());
    Analytics::StringDict parameters;
    parameters.AddNew("v1", "USE_UNDO");
    parameters.AddNew("v2", "coin");
    parameters.AddNew("v3", "3");
    parameters.AddNew("v4", "initial & more");
    parameters.AddNew("v5", "0.5");
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::shared_ptr<Analytics::LogSchema> record;
        if (!builder.TryCreateStrellLogSavingData("Coffero_Use", &parameters, record)) {
            state.SkipWithError("no record");
            break;
        }
        auto url = Analytics::AnalyticsUtils::AddDict2Uri("http://127.0.0.1:47315/log/", record->Log);
        bytes += url ? url->size() : 0;
    }
    benchmark::DoNotOptimize(bytes);
    // The time column is microseconds per record.
    state.SetItemsProcessed(state.iterations());
    engine::PlayerPrefs::Install(nullptr);
}
BENCHMARK(BM_BuildRecordAndUrl)->Unit(benchmark::kMicrosecond);

}  // namespace
