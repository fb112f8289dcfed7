#pragma once
// The solver-log endpoint: GET "/log.xlg" with AppId, AppVersion, RunGroup, LevelIndex,
// ExecutionTime, EndResult, InitialMoveCount, UsedMoveCount and v1 to vN in the query, one
// row each in "solver_logs". Answers 200. The rows of a RunGroup read back for tests and the
// benchmark, also through the control route "POST /_control/solverlog" {"runGroup"}.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace TivraBackend {

class Backend;

inline constexpr const char* SolverLogPath = "/log.xlg";

void RegisterSolverLog(Backend& backend);
// Each row of the group, in arrival order: the named parameters, "values" (v1 to vN) and "arrival".
std::vector<nlohmann::json> SolverLogRows(Backend& backend, const std::string& runGroup);

}  // namespace TivraBackend
