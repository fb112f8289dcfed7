// Writing one diagnostic log file from the capped line list (100,000 lines of 100
// characters): join, gzip and write on the main thread, the frame hitch a player sees at each
// stop of the capture. Milliseconds, min and median over the repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "tools/logupload/LogFileUpload.h"

namespace {

namespace fs = std::filesystem;
using namespace TivraPlatform::LogFileUploader;

struct BenchWriter : LogWriterBase {
    BenchWriter() {
        SetChild(this);
        std::string line(100, 'x');
        lines.assign(100000, line);
    }
    std::vector<std::string> lines;
    bool IsValid() const override { return true; }
    std::optional<std::vector<std::string>> GetTargetLogData() override { return lines; }
};

void BM_WriteCappedLogFile(benchmark::State& state) {
    engine::Console::SetEnabled(false);
    const fs::path folder = fs::temp_directory_path() / "tivra-logupload-bench";
    SetDataFolderForTests(folder);
    BenchWriter writer;
    for (auto _ : state) {
        if (writer.WriteFile() <= 0) state.SkipWithError("write failed");
        state.PauseTiming();
        fs::remove_all(folder / ILogHandler::LOG_DIR);
        state.ResumeTiming();
    }
    fs::remove_all(folder);
    SetDataFolderForTests(std::nullopt);
}
BENCHMARK(BM_WriteCappedLogFile)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->Iterations(1)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

}  // namespace
