/*
 * Stores the query of each log request as one table row and hands the rows of a run group back as
 * JSON. RegisterSolverLog adds the schema and both routes; Store runs schemas as it opens, so
 * registration has to come before Store::Open for a new file to get the table. Log and
 * SolverLogRows share no state but the table and the column order.
 */
#include "server/SolverLog.h"

#include <string>

#include "server/Backend.h"
#include "server/Wire.h"

namespace TivraBackend {

namespace {

// The order is a contract: it matches the first eight columns of both the INSERT and the SELECT
// below, which are paired with these names by position alone.
constexpr const char* kColumns[] = {"AppId",         "AppVersion", "RunGroup",         "LevelIndex",
                                    "ExecutionTime", "EndResult",  "InitialMoveCount", "UsedMoveCount"};

Answer Log(const Call& call) {
    const Wire::Pairs& query = call.query();
    SqlRow row;
    // A missing parameter is stored as empty text, because the columns are NOT NULL.
    for (const char* name : kColumns) row.emplace_back(Wire::Find(query, name).value_or(""));
    // v1, v2, ... in their numbers' order, as far as they go without a gap.
    nlohmann::json values = nlohmann::json::array();
    // With v1=3, v2=5 and v4=9 the loop stops at v3 and stores ["3","5"]; without v1 it stores [].
    for (int i = 1;; ++i) {
        auto value = Wire::Find(query, "v" + std::to_string(i));
        if (!value) break;
        values.push_back(*value);
    }
    // The replace handler swaps invalid UTF-8 for U+FFFD; the default handler would throw and lose
    // the row.
    row.emplace_back(values.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    row.emplace_back(BackendClock::Stamp(call.recorded.arrival));
    call.backend.store().Execute(
        "INSERT INTO solver_logs(app_id, app_version, run_group, level_index, execution_time, end_result, "
        "initial_move_count, used_move_count, extra_values, arrival) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        row);
    return Answer::Text(200, "ok");
}

}  // namespace

std::vector<nlohmann::json> SolverLogRows(Backend& backend, const std::string& runGroup) {
    std::vector<nlohmann::json> rows;
    for (const auto& found : backend.store().Query(
             "SELECT app_id, app_version, run_group, level_index, execution_time, end_result, "
             "initial_move_count, "
             "used_move_count, extra_values, arrival FROM solver_logs WHERE run_group = ? ORDER BY id",
             {runGroup})) {
        nlohmann::json row = nlohmann::json::object();
        for (std::size_t i = 0; i < std::size(kColumns); ++i) row[kColumns[i]] = Store::Text(found[i]);
        // With exceptions turned off, text that does not parse gives a discarded value instead of
        // ending the whole read.
        row["values"] = nlohmann::json::parse(Store::Text(found[8]), nullptr, false);
        row["arrival"] = Store::Text(found[9]);
        rows.push_back(std::move(row));
    }
    return rows;
}

void RegisterSolverLog(Backend& backend) {
    Store::AddSchema(
        "CREATE TABLE IF NOT EXISTS solver_logs(id INTEGER PRIMARY KEY AUTOINCREMENT, app_id TEXT NOT NULL, "
        "app_version TEXT NOT NULL, run_group TEXT NOT NULL, level_index TEXT NOT NULL, execution_time TEXT "
        "NOT NULL, "
        "end_result TEXT NOT NULL, initial_move_count TEXT NOT NULL, used_move_count TEXT NOT NULL, "
        "extra_values TEXT NOT NULL, arrival TEXT NOT NULL)");
    backend.Route("GET", SolverLogPath, Log);
    backend.AddControlRoute("POST", "/_control/solverlog", [](Backend& server, const nlohmann::json& body) {
        // A missing or non-string runGroup becomes "", which selects the rows logged without a
        // RunGroup.
        std::string group = body.is_object() && body.contains("runGroup") && body["runGroup"].is_string()
                                ? body["runGroup"].get<std::string>()
                                : std::string();
        return nlohmann::json{{"rows", SolverLogRows(server, group)}};
    });
}

}  // namespace TivraBackend
