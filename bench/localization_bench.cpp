// GetString on a table of 1,000 keys in six languages, per call: a hit in the current
// language, and a key missing there that falls back to English (two map look-ups).
// Goal: well under a microsecond per call, so a screen of captions costs nothing visible.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/SystemLanguage.h"
#include "presentation/localization/LocalizationManager.h"

namespace {

using TivraModule::DeviceLanguage;

class BenchManager : public TivraModule::LoadOnlyLocalizationManager {
  public:
    BenchManager() {
        // Six columns; the odd keys have no Korean text, so they fall back to English.
        std::vector<TivraModule::LocalizationStringInfo> rows;
        rows.push_back({"Language", {"English", "Korean", "Japanese", "French", "German", "Spanish"}});
        for (int i = 0; i < 1000; ++i) {
            std::string key = "CAPTION_" + std::to_string(i);
            TivraModule::LocalizationStringInfo row{key, {}};
            for (int c = 0; c < 6; ++c) {
                std::string text = "Caption " + std::to_string(i) + " in column " + std::to_string(c);
                row.values.push_back(c == 1 && i % 2 == 1 ? std::string() : text);
            }
            rows.push_back(std::move(row));
        }
        localizationString.LoadStringInfos(rows);
        currentLanguage = DeviceLanguage::Korean;
    }
};

std::vector<std::string> Keys(int parity) {
    std::vector<std::string> keys;
    for (int i = parity; i < 1000; i += 2) keys.push_back("CAPTION_" + std::to_string(i));
    return keys;
}

void Run(benchmark::State& state, int parity) {
    BenchManager manager;
    const auto keys = Keys(parity);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.GetString(keys[next]));
        next = (next + 1) % keys.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["goal_ns"] = 1000;
}

void BM_GetStringHit(benchmark::State& state) {
    Run(state, 0);
}
void BM_GetStringEnglishFallback(benchmark::State& state) {
    Run(state, 1);
}
BENCHMARK(BM_GetStringHit)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_GetStringEnglishFallback)->Unit(benchmark::kNanosecond);

}  // namespace
