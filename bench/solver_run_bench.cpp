// The executable's whole games: tivra-game run unattended over the 30 default levels (ten
// per mode) against the local back-end in this process, with each bot policy, three runs
// each. From the back-end's rows it reports games and turns per second (min and median),
// mean and best score per mode and the child's peak memory, beside the in-process turns per
// second of game_bench as a ratio. Runs with the same arguments must give identical rows; a
// run exiting non-zero or a play ending INVALID_SOLVER fails the benchmark.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "server/Backend.h"
#include "server/PlainServices.h"
#include "server/SheetWebApp.h"
#include "server/SolverLog.h"

namespace {

namespace fs = std::filesystem;

// status stays -1 when the fork fails and is also -1 when a signal ended the child, so 0 means a
// normal, successful exit only.
struct Child {
    int status = -1;
    long peakKb = 0;
    double seconds = 0;
};

// Runs the game in `folder` with the back-end's origin; its output goes to out.txt.
Child RunGame(const fs::path& folder, const std::string& origin, const std::vector<std::string>& words) {
    Child child;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // From here to execv the code runs in the forked copy. It leaves through _exit, which
        // skips the exit handlers and buffered output inherited from the benchmark. 126 means the
        // folder could not be entered, 127 that the game could not be started.
        if (chdir(folder.c_str()) != 0) _exit(126);
        // Set after the fork, these variables reach the game but leave the benchmark's own
        // environment unchanged.
        setenv("TIVRA_BACKEND_ORIGIN", origin.c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        FILE* out = std::freopen("out.txt", "w", stdout);
        FILE* err = std::freopen("err.txt", "w", stderr);
        (void)out;
        (void)err;
        // execv wants writable, null-terminated pointers, so the words are copied first; game and
        // copy must outlive the call because argv only points into them.
        std::vector<char*> argv;
        std::string game = TIVRA_GAME_PATH;
        argv.push_back(game.data());
        std::vector<std::string> copy = words;
        for (auto& word : copy) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(game.c_str(), argv.data());
        _exit(127);
    }
    if (pid < 0) return child;
    int status = 0;
    rusage usage{};
    // wait4 returns the usage of this one child, so an earlier run's higher peak cannot leak into
    // the figure.
    wait4(pid, &status, 0, &usage);
    // The time spans fork to exit, so the game's start-up and shutdown count in the rates.
    child.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    child.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    child.peakKb = usage.ru_maxrss;
    return child;
}

// Reads the key from the assets folder for the local back-end's settings. A missing file or key
// throws, from parse or from at.
std::string RequestKey() {
    std::ifstream in(fs::path(TIVRA_ASSETS_DIR) / "security.settings.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str()).at("requestKey").get<std::string>();
}

// The in-process classic games' turns per second, from game_bench itself.
double InProcessTurnsPerSecond() {
    const std::string command = std::string(TIVRA_GAME_BENCH_PATH) +
                                " --benchmark_filter=BM_ClassicGames --benchmark_min_time=0.5"
                                " --benchmark_format=json 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return 0;
    std::string text;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) text.append(buffer.data(), n);
    pclose(pipe);
    // Parsing without exceptions turns empty or broken output into a discarded value, so a failed
    // command ends as 0, like a failed popen.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.contains("benchmarks") || json["benchmarks"].empty()) return 0;
    return json["benchmarks"][0].value("turns_per_s", 0.0);
}

// Takes a copy, so the caller's list keeps its order. An even count gives the upper middle value:
// 1, 2, 3, 4 gives 3.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Starts one back-end for all runs of a policy, plays each run in a child process, then reads that
// run's rows back from the back-end. Rates and scores build up across the runs and become counters
// once the loop ends.
void UnattendedGames(benchmark::State& state, const char* policy) {
    fs::path folder = fs::temp_directory_path() / ("solver-run-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    TivraBackend::BackendOptions options;
    options.dataFile = folder / "backend.db";
    options.settings.requestKey = RequestKey();
    options.log = [](const std::string&) {};
    TivraBackend::Backend backend(options);
    TivraBackend::RegisterPlainServices(backend);
    TivraBackend::RegisterSheetWebApp(backend);
    TivraBackend::RegisterSolverLog(backend);
    if (!backend.Start()) {
        state.SkipWithError("the local back-end did not start");
        return;
    }
    // The port is read after Start has succeeded, and the child gets it as part of its origin.
    const std::string origin = "http://127.0.0.1:" + std::to_string(backend.port());
    std::vector<double> gamesPerSecond, turnsPerSecond;
    std::map<std::string, std::vector<double>> scores;
    std::vector<std::vector<std::string>> firstRows;
    bool identical = true;
    long peakKb = 0;
    int run = 0;
    for (auto _ : state) {
        // Each run needs its own group, such as bench-greedy-0, because the back-end keeps serving
        // across runs and the rows are looked up by group.
        const std::string group = std::string("bench-") + policy + "-" + std::to_string(run++);
        Child child = RunGame(folder, origin,
                              {"--headless", "--frames", "100000000", "RunGroup=" + group, "Levels=1-30",
                               "PlayCount=1", std::string("ExtraParameter=policy:") + policy});
        if (child.status != 0) {
            state.SkipWithError(("the game exited " + std::to_string(child.status)).c_str());
            break;
        }
        peakKb = std::max(peakKb, child.peakKb);
        std::vector<std::vector<std::string>> rows;
        double turns = 0;
        int games = 0;
        bool invalid = false;
        for (const auto& row : TivraBackend::SolverLogRows(backend, group)) {
            if (row.value("EndResult", "") == "TOTAL") continue;
            auto values = row.value("values", std::vector<std::string>{});
            // Guards the fixed positions read below, up to index 9; shorter rows are not counted
            // as games.
            if (values.size() < 17) continue;
            if (values[4] == "INVALID_SOLVER") invalid = true;
            ++games;
            turns += std::stod(values[6]);
            scores[values[7]].push_back(std::stod(values[9]));
            // Wall time differs from run to run and would make every comparison below fail.
            values.pop_back();  // GameSeconds: wall time
            rows.push_back(values);
        }
        if (invalid) {
            state.SkipWithError("a play ended INVALID_SOLVER");
            break;
        }
        // Sorting makes the comparison depend on what the rows hold, not on the order they came
        // back in.
        std::sort(rows.begin(), rows.end());
        if (firstRows.empty())
            firstRows = rows;
        else if (rows != firstRows)
            identical = false;
        // Divides by the child's own time, so reading and sorting the rows does not lower the
        // rate.
        gamesPerSecond.push_back(games / child.seconds);
        turnsPerSecond.push_back(turns / child.seconds);
    }
    // The back-end's data file is in this folder, so it stops before the folder goes.
    backend.Stop();
    std::error_code ec;
    fs::remove_all(folder, ec);
    // Without one completed run there is nothing to report, and min_element below would be
    // dereferenced on an empty list.
    if (gamesPerSecond.empty()) return;
    state.counters["games_per_s_min"] = *std::min_element(gamesPerSecond.begin(), gamesPerSecond.end());
    state.counters["games_per_s_median"] = Median(gamesPerSecond);
    state.counters["turns_per_s_min"] = *std::min_element(turnsPerSecond.begin(), turnsPerSecond.end());
    state.counters["turns_per_s_median"] = Median(turnsPerSecond);
    // Each list holds the scores of all runs together. Scores 10 and 20 in each of three runs give
    // 90 / 6 = 15.
    for (const auto& [mode, list] : scores) {
        double sum = 0;
        for (double score : list) sum += score;
        state.counters["score_mean_" + mode] = sum / static_cast<double>(list.size());
        state.counters["score_best_" + mode] = *std::max_element(list.begin(), list.end());
    }
    state.counters["child_peak_rss_kB"] = static_cast<double>(peakKb);
    // Runs after the back-end has stopped, so the two measurements do not compete. A result of 0
    // means no figure, and the ratio is then left out.
    const double inProcess = InProcessTurnsPerSecond();
    state.counters["in_process_turns_per_s"] = inProcess;
    if (inProcess > 0) state.counters["ratio_to_in_process"] = Median(turnsPerSecond) / inProcess;
    state.counters["identical_rows"] = identical ? 1 : 0;
    if (!identical) state.SkipWithError("two runs with the same arguments gave different rows");
    state.SetLabel("shared machine");
}

void BM_UnattendedGreedy(benchmark::State& state) {
    UnattendedGames(state, "greedy");
}
void BM_UnattendedRandom(benchmark::State& state) {
    UnattendedGames(state, "random");
}

// The fixed count keeps the library from choosing its own number of these long runs, and gives the
// median and the row comparison three runs to work on.
BENCHMARK(BM_UnattendedGreedy)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_UnattendedRandom)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
