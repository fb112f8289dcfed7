#pragma once
// Launch arguments: the command line read before the first scene into a map (names
// lower-cased), and the handlers that act on it. The unattended solver handler runs the level
// solver from RunGroup, Levels, PlayCount, MoveMultiplier and ExtraParameter, writes a text log
// under the working directory, reports each play to the solver-log endpoint and quits.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/solver/SolverManager.h"
#include "tools/solver/SolverRecords.h"

namespace Tools::Solver {

// Names lower-cased, in the order first seen; a later duplicate overwrites the value.
class ArgumentMap {
  public:
    void Set(const std::string& name, const std::string& value);
    const std::string* Find(const std::string& name) const;
    bool Contains(const std::string& name) const { return Find(name) != nullptr; }
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

  private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

class IEnvironmentArgumentHandler {
  public:
    virtual ~IEnvironmentArgumentHandler() = default;
    virtual bool IsValidArgument(const ArgumentMap& arguments) = 0;
    virtual void Activate(const ArgumentMap& arguments) = 0;
};

class EnvironmentArgumentHelper {
  public:
    static void ParseArguments(const std::vector<std::string>& arguments);
    // The process's command line (engine::ApplicationInfo::commandLineArgs), program path first.
    static void ParseCommandLine();
    // Parses only inside the development editor.
    static void SetEditorDebugArgument(const std::vector<std::string>& arguments);
    static void AddHandler(std::shared_ptr<IEnvironmentArgumentHandler> handler);
    // Activates every valid handler in the order added.
    static void ActivateHandler();
    static bool HasValidHandler();
    static const ArgumentMap& environmentArguments();
    static void ResetForTests();
};

class LevelEditorEnvironmentArgumentHandler : public IEnvironmentArgumentHandler {
  public:
    bool IsValidArgument(const ArgumentMap& arguments) override { return arguments.Contains("leveleditor"); }
};

class MLAgentEnvironmentArgumentHandler : public IEnvironmentArgumentHandler {
  public:
    bool IsValidArgument(const ArgumentMap& arguments) override { return arguments.Contains("mlagent"); }
};

class VaneSolverEnvironmentArgumentHandler
    : public IEnvironmentArgumentHandler,
      public ISolverLogHandler,
      public std::enable_shared_from_this<VaneSolverEnvironmentArgumentHandler> {
  public:
    VaneSolverEnvironmentArgumentHandler(std::shared_ptr<const IBaseSheetData> sheetHeader,
                                         std::shared_ptr<ISolverHandler> solverHandler, float timeScale);

    virtual std::string ExtraParameter() const;
    bool IsValidArgument(const ArgumentMap& arguments) override;
    void Activate(const ArgumentMap& arguments) override;
    // False (logged, the program quits with status 1) when PlayCount or MoveMultiplier do not read.
    virtual bool StartSolver();
    virtual void InitializeAutoStartSolver();
    void OnEndGame(std::shared_ptr<const IBaseSheetData> result) override;
    // The run ended: "TOTAL", the last line, then the quit once every report has gone out.
    void OnEndSolver();

    std::string RunGroup() const;
    // Letters, digits, "-" and "_" kept, anything else "_"; "RunGroup" when empty.
    static std::string FolderName(const std::string& runGroup);
    const std::filesystem::path& tempFileName() const { return tempFileName_; }
    void WriteLine(const std::string& line);

  private:
    std::string Parameter(const char* name, const char* fallback) const;

    ArgumentMap parameters_;
    std::shared_ptr<const IBaseSheetData> sheetHeader_;
    std::shared_ptr<ISolverHandler> solverHandler_;
    float timeScale_;
    std::chrono::steady_clock::time_point playTime_;
    std::chrono::steady_clock::time_point executionTime_;
    std::filesystem::path tempFileName_;
};

// The game's handler, stopping into the unattended run's end.
class VaneSolverHandler : public ISolverHandler {
  public:
    VaneSolverHandler(std::shared_ptr<ISolverHandler> internalHandler,
                      std::weak_ptr<VaneSolverEnvironmentArgumentHandler> argumentHandler)
        : internalHandler_(std::move(internalHandler)), argumentHandler_(std::move(argumentHandler)) {}
    std::int32_t GetLastLevelIndex() override { return internalHandler_->GetLastLevelIndex(); }
    void StartLevel(std::int32_t levelIndex) override { internalHandler_->StartLevel(levelIndex); }
    void StartSolver() override { internalHandler_->StartSolver(); }
    void StopSolver() override;
    std::string GetGoogleSheetId() override { return internalHandler_->GetGoogleSheetId(); }

  private:
    std::shared_ptr<ISolverHandler> internalHandler_;
    std::weak_ptr<VaneSolverEnvironmentArgumentHandler> argumentHandler_;
};

}  // namespace Tools::Solver
