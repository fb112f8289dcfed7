/*
 * Turns launch arguments into a process-wide map and lets the registered handlers that accept the
 * map act on it. Arguments must be parsed and handlers added before activation, since activation
 * looks only at what is there at that moment. The solver handler copies the map, opens a text log,
 * configures SolverManager and installs itself as its log handler, so play results come back here
 * to be reported. When the run stops, the wrapped game handler leads back here for the total, and
 * a detached task quits the program after pending requests drain.
 */
#include "tools/solver/EnvironmentArguments.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <random>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Console.h"
#include "engine/core/Screen.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/Task.h"
#include "foundation/time/DateTime.h"
#include "tools/sheets/GoogleSheetManager.h"

namespace Tools::Solver {

namespace {

struct HelperState {
    ArgumentMap arguments;
    std::vector<std::shared_ptr<IEnvironmentArgumentHandler>> handlers;
};

// Both statics are built on the first call, so the state can be used from any point of start-up
// and the test reset is registered once.
HelperState& H() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Tools::Solver::EnvironmentArgumentHelper", &EnvironmentArgumentHelper::ResetForTests);
    static HelperState state;
    return state;
}

std::string Lower(std::string text) {
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

std::string NewGuid() {
    std::random_device device;
    // Two draws of the device fill the upper and lower half of the 64-bit seed.
    std::mt19937_64 generator((static_cast<std::uint64_t>(device()) << 32) ^ device());
    std::uint64_t high = generator();
    std::uint64_t low = generator();
    // Clears bits 12 to 15 of the upper half and puts 4 there; they print as the first digit of
    // the third group. The next line fixes the top two bits of the lower half, so the fourth group
    // starts with 8, 9, a or b.
    high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;    // RFC 4122 variant
    return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", high >> 32, (high >> 16) & 0xFFFF,
                       high & 0xFFFF, low >> 48, low & 0xFFFFFFFFFFFFull);
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

Ticks Elapsed(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now() - since);
}

// The whole text as a number in the invariant form ("." for decimals), blanks around allowed.
template <typename T>
std::optional<T> ParseInvariant(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    std::size_t last = text.find_last_not_of(" \t");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // std::from_chars takes a minus but no plus, so the plus is stepped over here.
    if (*begin == '+') ++begin;
    T value{};
    auto [at, error] = std::from_chars(begin, end, value);
    // The number must reach the end of the trimmed text. " +3.0 " reads as 3 for a float, but
    // "3.0" as an integer stops at the point and gives none, as do "3,5" and a value out of range.
    if (begin == end || error != std::errc() || at != end) return std::nullopt;
    return value;
}

// After the last report: waits for the solver-log GETs and the sheet posts, each bounded by
// its own limit, then quits with status 0.
engine::Task<void> QuitAfterReports() {
    while (SolverWebRequest::Outstanding() > 0 ||
           TivraModule::GoogleSpreadSheet::GoogleSheetManager::InFlight() > 0)
        co_await engine::NextFrame();
    engine::Application::Quit(0);
}

}  // namespace

// Stores the name as given; lower-casing is up to the caller. An overwritten entry keeps its place
// in the order.
void ArgumentMap::Set(const std::string& name, const std::string& value) {
    for (auto& entry : entries_) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    entries_.emplace_back(name, value);
}

// The comparison is exact, so names must be passed in lower case. The pointer refers into the
// entry list and may dangle after a Set that adds a name.
const std::string* ArgumentMap::Find(const std::string& name) const {
    for (const auto& entry : entries_)
        if (entry.first == name) return &entry.second;
    return nullptr;
}

void EnvironmentArgumentHelper::ParseArguments(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        std::size_t equals = argument.find('=');
        if (equals == std::string::npos) {
            // A bare word such as "LevelEditor" is kept as "leveleditor" with an empty value,
            // which is enough for Contains.
            H().arguments.Set(Lower(argument), "");
            continue;
        }
        std::size_t next = argument.find('=', equals + 1);
        // The value keeps its case and ends at a second "=": "Levels=1-3" gives "levels" and
        // "1-3", while "A=b=c" gives "a" and "b".
        H().arguments.Set(
            Lower(argument.substr(0, equals)),
            argument.substr(equals + 1, next == std::string::npos ? std::string::npos : next - equals - 1));
    }
}

void EnvironmentArgumentHelper::ParseCommandLine() {
    ParseArguments(engine::ApplicationInfo::commandLineArgs());
}

void EnvironmentArgumentHelper::SetEditorDebugArgument(const std::vector<std::string>& arguments) {
    if (engine::Application::isEditor()) ParseArguments(arguments);
}

void EnvironmentArgumentHelper::AddHandler(std::shared_ptr<IEnvironmentArgumentHandler> handler) {
    // Null handlers are left out, so the loops over the list can call through each pointer without
    // a check.
    if (handler) H().handlers.push_back(std::move(handler));
}

void EnvironmentArgumentHelper::ActivateHandler() {
    // Iterates over a copy, so a handler that adds another while being activated does not
    // invalidate the loop; the added one is not reached in this pass.
    const auto handlers = H().handlers;
    for (const auto& handler : handlers)
        if (handler->IsValidArgument(H().arguments)) handler->Activate(H().arguments);
}

bool EnvironmentArgumentHelper::HasValidHandler() {
    return std::any_of(H().handlers.begin(), H().handlers.end(),
                       [](const auto& handler) { return handler->IsValidArgument(H().arguments); });
}

const ArgumentMap& EnvironmentArgumentHelper::environmentArguments() {
    return H().arguments;
}

void EnvironmentArgumentHelper::ResetForTests() {
    H() = HelperState();
}

// The object must be owned by a std::shared_ptr before it is activated: StartSolver calls
// shared_from_this, which throws otherwise.
VaneSolverEnvironmentArgumentHandler::VaneSolverEnvironmentArgumentHandler(
    std::shared_ptr<const IBaseSheetData> sheetHeader, std::shared_ptr<ISolverHandler> solverHandler,
    float timeScale)
    : sheetHeader_(std::move(sheetHeader)), solverHandler_(std::move(solverHandler)), timeScale_(timeScale) {}

// The fallback serves only a missing name. A bare "PlayCount" is present with an empty value, so
// it yields "" and StartSolver then rejects it as a number.
std::string VaneSolverEnvironmentArgumentHandler::Parameter(const char* name, const char* fallback) const {
    const std::string* value = parameters_.Find(name);
    return value != nullptr ? *value : std::string(fallback);
}

std::string VaneSolverEnvironmentArgumentHandler::ExtraParameter() const {
    return Parameter("extraparameter", "");
}

std::string VaneSolverEnvironmentArgumentHandler::RunGroup() const {
    return Parameter("rungroup", "RunGroup");
}

bool VaneSolverEnvironmentArgumentHandler::IsValidArgument(const ArgumentMap& arguments) {
    return arguments.Contains("rungroup") && arguments.Contains("levels");
}

std::string VaneSolverEnvironmentArgumentHandler::FolderName(const std::string& runGroup) {
    std::string name;
    for (char ch : runGroup) {
        // Dots and separators become "_", so the result is a single folder name: "../x" turns into
        // "___x". Different run groups can share a folder; the GUID in the file name keeps their
        // logs apart.
        const bool keep = std::isalnum(static_cast<unsigned char>(ch)) != 0 || ch == '-' || ch == '_';
        name.push_back(keep ? ch : '_');
    }
    return name.empty() ? "RunGroup" : name;
}

void VaneSolverEnvironmentArgumentHandler::WriteLine(const std::string& line) {
    // Opened and closed for every line, so earlier lines are already in the file when the program
    // quits. Binary mode keeps "\n" unchanged on every platform.
    std::ofstream out(tempFileName_, std::ios::app | std::ios::binary);
    out << line << "\n";
    if (!out) engine::Console::LogWarning("VaneSolver: cannot write " + tempFileName_.string());
}

void VaneSolverEnvironmentArgumentHandler::Activate(const ArgumentMap& arguments) {
    // Must come first: the folder name, the logged parameters and the solver settings are all read
    // from this copy.
    parameters_ = arguments;
    InitializeAutoStartSolver();
    if (!StartSolver()) engine::Application::Quit(1);
}

void VaneSolverEnvironmentArgumentHandler::InitializeAutoStartSolver() {
    // Start of the time that OnEndSolver reports for the whole run.
    executionTime_ = std::chrono::steady_clock::now();
    // Inside the working directory whatever the run is called.
    const std::filesystem::path folder = std::filesystem::current_path() / FolderName(RunGroup());
    std::error_code ec;
    // The error-code form does not throw, so a folder that cannot be created costs the log but not
    // the run.
    std::filesystem::create_directories(folder, ec);
    if (ec) engine::Console::LogWarning("VaneSolver: cannot create " + folder.string());
    tempFileName_ = folder / (NewGuid() + ".txt");
    WriteLine("StartApplication: " + TivraModule::DateTime::Now().ToString("MM/dd/yyyy HH:mm:ss"));
    for (const auto& [name, value] : parameters_.entries()) WriteLine("Parameter: " + name + ": " + value);
    engine::Screen::SetFullScreen(false);
    engine::Screen::SetSize(90, 160);
}

bool VaneSolverEnvironmentArgumentHandler::StartSolver() {
    playTime_ = std::chrono::steady_clock::now();
    auto playCount = ParseInvariant<std::int32_t>(Parameter("playcount", "1"));
    auto multiplier = ParseInvariant<float>(Parameter("movemultiplier", "3.0"));
    if (!playCount || !multiplier) {
        engine::Console::LogError(
            "VaneSolver: PlayCount and MoveMultiplier must be numbers (\".\" for decimals)");
        return false;
    }
    SolverSetting setting;
    // The tab gets the run group as typed, not the cleaned folder name.
    setting.sheetName = RunGroup();
    setting.levels = Parameter("levels", "1");
    setting.playCount = *playCount;
    setting.allowedMoveMultiplier = *multiplier;
    engine::Time::SetTimeScale(timeScale_);
    SolverManager& manager = SolverManager::Instance();
    manager.SheetHeader = sheetHeader_;
    // The weak reference does not keep this object alive; if it is gone when the run stops, the
    // wrapper skips the final report.
    manager.SetSolverHandler(std::make_shared<VaneSolverHandler>(solverHandler_, weak_from_this()));
    // Before the start, so a play that ends at once is reported here too.
    manager.SetSolverLogHandler(shared_from_this());
    // False here makes Activate quit with status 1. An empty level list is not a failure: the run
    // stops inside this call, and the quit with status 0 comes through OnEndSolver.
    if (!manager.StartSolver(setting)) return false;
    return true;
}

void VaneSolverEnvironmentArgumentHandler::OnEndGame(std::shared_ptr<const IBaseSheetData> result) {
    if (!result) return;
    DefaultSolverWebRequestParameter parameter;
    parameter.runGroup = RunGroup();
    parameter.levelIndex = result->LevelIndex();
    parameter.executionTime = Elapsed(playTime_);
    parameter.endResult = result->EndResult();
    parameter.initialMoveCount = result->InitialMoveCount();
    parameter.usedMoveCount = result->UsedMoveCount();
    parameter.values = result->GetValue();
    SolverWebRequest::SendLog(parameter);
    WriteLine(fmt::format("OnEndGame: {}", Seconds(playTime_)));
    // Restarted after each report, so the next play's time also covers the gap before its level
    // starts. A null result returns earlier and leaves the clock running.
    playTime_ = std::chrono::steady_clock::now();
}

void VaneSolverEnvironmentArgumentHandler::OnEndSolver() {
    DefaultSolverWebRequestParameter parameter;
    parameter.runGroup = RunGroup();
    parameter.executionTime = Elapsed(executionTime_);
    parameter.endResult = "TOTAL";
    // Handed over before the quitting task is started, which waits for outstanding requests.
    SolverWebRequest::SendLog(parameter);
    WriteLine(fmt::format("OnEndSolver: {}", Seconds(executionTime_)));
    engine::Forget(QuitAfterReports());
}

void VaneSolverHandler::StopSolver() {
    // The game stops first; the end of the run is reported afterwards.
    internalHandler_->StopSolver();
    if (auto handler = argumentHandler_.lock()) handler->OnEndSolver();
}

}  // namespace Tools::Solver
