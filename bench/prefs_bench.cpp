// Cost of one Save of 1,000 changed keys on the file store (one transaction, synchronous=FULL).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/prefs/SqlitePrefsStore.h"

namespace {

// The store lives in a fresh temporary folder for the whole run, and Save is the timed step; the
// thousand Set calls before it run with the clock paused.
void BM_SaveThousandChangedKeys(benchmark::State& state) {
    // mkdtemp writes the final name over the X's, so this must be a writable array, and dir points
    // into it.
    char pattern[] = "/tmp/tivra-prefs-bench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path root = dir;
    {
        auto store = engine::SqlitePrefsStore::Open(root / "prefs.db");
        if (store == nullptr) {
            state.SkipWithError("could not open the store");
        } else {
            std::vector<std::string> keys;
            for (int i = 0; i < 1000; ++i) keys.push_back("player.setting." + std::to_string(i));
            int round = 0;
            for (auto _ : state) {
                state.PauseTiming();
                // A new round gives each key a value it did not hold before: key 3 goes from 4 to
                // 5, key 4 from 0.5 to 1.0.
                ++round;
                for (int i = 0; i < 1000; ++i) {
                    if (i % 3 == 0) {
                        store->SetInt(keys[i], round + i);
                    } else if (i % 3 == 1) {
                        store->SetFloat(keys[i], static_cast<float>(round) * 0.5f);
                    } else {
                        store->SetString(keys[i], "value " + std::to_string(round));
                    }
                }
                state.ResumeTiming();
                if (!store->Save()) state.SkipWithError("save failed");
            }
            state.SetItemsProcessed(state.iterations() * 1000);
        }
    }
    std::error_code ec;
    // With the error code, a failed removal does not throw.
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_SaveThousandChangedKeys)->Unit(benchmark::kMillisecond);

}  // namespace
