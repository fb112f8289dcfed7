#pragma once
// The QA spreadsheet's client: every operation is one URL-encoded form POST to the sheet web
// app, its "order" naming the operation, answered by one JSON record (GoogleData) whose
// "value" carries the data as a JSON string. No operation throws or retries: failures come
// back as defaults (null, false, 0), logged at warning level.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/WebRequest.h"
#include "engine/tasks/Task.h"

namespace TivraModule::GoogleSpreadSheet {

struct GoogleData {
    std::string sheetId;
    std::string sheetName;
    std::int32_t col = 0;
    std::int32_t row = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string order;
    std::string result;
    std::string msg;
    std::string value;

    // Keys the record lacks are ignored; a missing key leaves its field. Throws on a body that
    // is no JSON object or a member of the wrong kind.
    static GoogleData FromJson(const std::string& body);
    std::string ToString() const;
};

using Row = std::vector<std::string>;
using Grid = std::vector<Row>;
// Cells to write: a missing one travels as JSON null.
using Cells = std::vector<std::optional<std::string>>;
using CellGrid = std::vector<Cells>;

class GoogleSheetManager {
  public:
    static constexpr int DefaultTimeoutSeconds = 30;
    // "tivratools.services": "sheet_webapp_url" and "sheet_request_timeout_seconds".
    struct Settings {
        std::string webappURL;
        int timeoutSeconds = DefaultTimeoutSeconds;
    };
    static Settings ReadSettings();
    static void SetSettingsForTests(std::optional<Settings> settings);
    // Off: nothing switches it on.
    static bool logResponse;

    explicit GoogleSheetManager(std::string sheetId);
    // Posts started and not yet ended, of every instance.
    static int InFlight();

    engine::Task<std::optional<Grid>> GetRange(std::string sheetName, std::int32_t row, std::int32_t col,
                                               std::int32_t width, std::int32_t height);
    engine::Task<std::optional<Row>> GetRow(std::string sheetName, std::int32_t row, std::int32_t col,
                                            std::int32_t width);
    engine::Task<std::optional<Row>> GetColumn(std::string sheetName, std::int32_t row, std::int32_t col,
                                               std::int32_t height);
    engine::Task<std::optional<GoogleData>> SetRange(std::string sheetName, std::int32_t row,
                                                     std::int32_t col, CellGrid values);
    engine::Task<std::optional<GoogleData>> SetRow(std::string sheetName, std::int32_t row, std::int32_t col,
                                                   Cells values);
    engine::Task<std::optional<GoogleData>> SetColumn(std::string sheetName, std::int32_t row,
                                                      std::int32_t col, Cells values);
    engine::Task<std::optional<GoogleData>> SetColor(std::string sheetName, std::int32_t row,
                                                     std::int32_t col, std::int32_t width,
                                                     std::int32_t height, std::string color);
    engine::Task<std::optional<GoogleData>> SetValue(std::string sheetName, std::int32_t row,
                                                     std::int32_t col, std::string value);
    engine::Task<std::optional<GoogleData>> GetValue(std::string sheetName, std::int32_t row,
                                                     std::int32_t col);
    engine::Task<std::optional<GoogleData>> CreateSheet(std::string sheetName);
    engine::Task<bool> HasSheet(std::string sheetName);
    engine::Task<std::int32_t> GetLastRow(std::string sheetName);
    engine::Task<std::int32_t> GetFirstEmptyRow(std::string sheetName);
    engine::Task<std::optional<Grid>> GetDataRange(std::string sheetName);
    engine::Task<std::optional<GoogleData>> CreateSheetIfNotExist(std::string sheetName);
    engine::Task<std::optional<GoogleData>> DeleteSheetIfExist(std::string sheetName);
    engine::Task<std::optional<Row>> GetSheetNames();

    // The same questions telling a failed request (none) from an answer.
    engine::Task<std::optional<bool>> HasSheetChecked(std::string sheetName);
    engine::Task<std::optional<std::int32_t>> GetLastRowChecked(std::string sheetName);

    // "Exception: " and the text up to the next "<", trimmed; the whole text without it.
    static std::string GetErrorMsg(const std::string& fullHtmlString);
    // The form of an order: "order" and "sheetId" first.
    engine::FormFields Form(const std::string& order, engine::FormFields further) const;
    const std::string& sheetId() const { return sheetId_; }

  private:
    static engine::Task<std::optional<GoogleData>> Post(engine::FormFields form);
    // An operation whose result is parsed from "value": none without a record or a value.
    template <typename T>
    static engine::Task<std::optional<T>> ValueOperation(const char* name, engine::FormFields form,
                                                         T (*parse)(const std::string&), bool logNull);
    engine::Task<std::optional<GoogleData>> PostOrder(std::string order, engine::FormFields further);

    std::string sheetId_;
};

}  // namespace TivraModule::GoogleSpreadSheet
