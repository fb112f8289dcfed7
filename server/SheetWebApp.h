#pragma once
// The QA spreadsheet web app: POST "/macros/s/<deployment id>/exec", a URL-encoded form whose
// "order" names the operation and "sheetId" the spreadsheet, answered by one JSON record
// (sheetId, sheetName, col, row, width, height, order, result, msg, value) whose "value" is
// always a JSON string. Tabs of cells live in SQLite ("sheet_tabs", "sheet_cells"). A failure
// is answered as the real web app does: an HTML page holding "Exception: " and the message.
#include <cstddef>

namespace TivraBackend {

class Backend;

inline constexpr const char* SheetWebAppPrefix = "/macros/s/";
inline constexpr std::size_t SheetDeploymentIdLength = 72;
// Settings: "sheetWebAppMaxBytes" (request body, default 1 MiB) and "sheetWebAppMaxCells"
// (cells one request may read or write, default 100,000).
inline constexpr std::size_t SheetWebAppDefaultMaxBytes = std::size_t{1} * 1024 * 1024;
inline constexpr std::size_t SheetWebAppDefaultMaxCells = 100000;

void RegisterSheetWebApp(Backend& backend);

}  // namespace TivraBackend
