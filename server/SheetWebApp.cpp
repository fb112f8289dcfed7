/*
 * Keeps spreadsheets in two tables, one of tabs and one of cells, and works on them by orders sent
 * as a form. Handle checks the address, reads the form into an Order, settles the order's name and
 * the spreadsheet, and then carries out the order inside one store transaction. The Order object
 * reads and checks the fields and does the table work; WriteLine and Reply build on it. A bad
 * field, a missing tab or a range that is too large throws SheetException, which Handle turns into
 * an HTML page. Rows and columns count from 1.
 */
#include "server/SheetWebApp.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/Backend.h"
#include "server/Wire.h"

namespace TivraBackend {

namespace {

// A failure the web app reports on its error page.
struct SheetException : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Zero, a negative number or another type gives the fallback, so a limit cannot be switched off
// through the settings.
std::size_t Setting(const Backend& backend, const char* name, std::size_t fallback) {
    const auto& all = backend.settings().all;
    auto it = all.find(name);
    if (it != all.end() && it->is_number_integer() && it->get<long long>() > 0) return it->get<std::size_t>();
    return fallback;
}

// The messages quote field values such as a tab's name, so a tab called "<b>" must reach the page
// as "&lt;b&gt;" and not as markup.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    for (char ch : text) {
        switch (ch) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out.push_back(ch);
        }
    }
    return out;
}

// The status is 200 here as well, so a caller tells a failure from a reply by getting HTML instead
// of JSON.
Answer ErrorPage(const std::string& message) {
    return Answer::Text(200,
                        "<!DOCTYPE html><html><head><title>Error</title></head><body>"
                        "<div style=\"text-align:center;font-family:monospace;\">Exception: " +
                            HtmlEscape(message) + "</div></body></html>",
                        "text/html; charset=utf-8");
}

// The length must match exactly, and only ASCII letters, digits and the underscore pass. A slash
// is refused, so the id is a single path segment.
bool IsDeploymentId(std::string_view id) {
    if (id.size() != SheetDeploymentIdLength) return false;
    for (char ch : id) {
        bool ok =
            (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
        if (!ok) return false;
    }
    return true;
}

// One request's fields and the spreadsheet they name.
class Order {
  public:
    // The call is held by reference, so an Order must not outlive it. The spreadsheet is still
    // empty here; SetSpreadsheet must run before any method that touches the tables, since they
    // all use it as a key.
    Order(const Call& call, Wire::Pairs fields, std::size_t maxCells)
        : call_(call), fields_(std::move(fields)), maxCells_(maxCells) {}

    // Only an absent field throws; one that is present but empty is returned as it is.
    std::string Text(const char* name) const {
        auto value = Wire::Find(fields_, name);
        if (!value) throw SheetException(std::string("Missing parameter: ") + name);
        return *value;
    }
    // The whole text must be a 32-bit number: "3.0", "+3", an empty text and 3000000000 are all
    // invalid. A readable number below the least allowed gets its own message.
    std::int32_t Number(const char* name, std::int32_t least) const {
        std::string text = Text(name);
        std::int32_t number = 0;
        auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (text.empty() || error != std::errc() || at != text.data() + text.size())
            throw SheetException(std::string("Invalid argument: ") + name);
        if (number < least)
            throw SheetException(std::string("Invalid argument: ") + name + " is out of range");
        return number;
    }
    // The count is 64 bits wide because callers pass products: two 32-bit sizes multiplied always
    // fit into it. A count equal to the limit passes.
    void CheckCells(std::int64_t count) const {
        if (count > static_cast<std::int64_t>(maxCells_))
            throw SheetException("The range holds more cells than this web app allows");
    }

    Store& store() const { return call_.backend.store(); }
    const std::string& spreadsheet() const { return spreadsheet_; }
    void SetSpreadsheet(std::string id) { spreadsheet_ = std::move(id); }

    bool HasTab(const std::string& tab) const {
        return !store()
                    .Query("SELECT 1 FROM sheet_tabs WHERE spreadsheet = ? AND name = ?", {spreadsheet_, tab})
                    .empty();
    }
    // Cell orders go through here, so a write never brings a tab into being; only the create
    // orders do that.
    std::string NeedTab() const {
        std::string tab = Text("sheetName");
        if (!HasTab(tab)) throw SheetException("Sheet not found: " + tab);
        return tab;
    }
    // A cell that was never written has no row and reads as an empty text, just like one that was
    // cleared.
    std::string Cell(const std::string& tab, std::int64_t row, std::int64_t col) const {
        auto rows = store().Query(
            "SELECT value FROM sheet_cells WHERE spreadsheet = ? AND tab = ? AND row = ? AND col = ?",
            {spreadsheet_, tab, row, col});
        return rows.empty() ? std::string() : Store::Text(rows[0][0]);
    }
    // Clearing a cell writes an empty value and leaves its row in place. LastRow and LastColumn
    // skip empty values for that reason.
    void SetCell(const std::string& tab, std::int64_t row, std::int64_t col, const std::string& value) const {
        // Only the value changes: a colour set on the cell stays.
        store().Execute(
            "INSERT INTO sheet_cells(spreadsheet, tab, row, col, value, color) VALUES(?, ?, ?, ?, ?, '') "
            "ON CONFLICT(spreadsheet, tab, row, col) DO UPDATE SET value = excluded.value",
            {spreadsheet_, tab, row, col, value});
    }
    // The table holds only cells that were written, so the grid is first filled with empty texts
    // and the found cells are then laid over it. The result is always height rows of width cells.
    nlohmann::json Grid(const std::string& tab, std::int64_t row, std::int64_t col, std::int64_t width,
                        std::int64_t height) const {
        // This has to come before the loops, or an oversized range would be built in memory first.
        CheckCells(width * height);
        nlohmann::json grid = nlohmann::json::array();
        for (std::int64_t r = 0; r < height; ++r) {
            nlohmann::json cells = nlohmann::json::array();
            for (std::int64_t c = 0; c < width; ++c) cells.push_back("");
            grid.push_back(std::move(cells));
        }
        auto rows = store().Query(
            "SELECT row, col, value FROM sheet_cells WHERE spreadsheet = ? AND tab = ? AND row >= ? AND row "
            "< ? "
            "AND col >= ? AND col < ?",
            {spreadsheet_, tab, row, row + height, col, col + width});
        for (const auto& found : rows) {
            // Sheet positions become grid positions by taking off the start: with a range from row
            // 4, column 2, the cell at row 5, column 3 lands in grid[1][1]. The bounds in the
            // query keep both indexes inside the grid.
            grid[Store::Integer(found[0]) - row][Store::Integer(found[1]) - col] = Store::Text(found[2]);
        }
        return grid;
    }
    // Cells with a colour but no value do not count. A tab without values gives 0, which is no
    // valid row; the "getDataRange" order raises it to 1.
    std::int64_t LastRow(const std::string& tab) const {
        auto rows = store().Query(
            "SELECT COALESCE(MAX(row), 0) FROM sheet_cells WHERE spreadsheet = ? AND tab = ? AND value <> ''",
            {spreadsheet_, tab});
        return rows.empty() ? 0 : Store::Integer(rows[0][0]);
    }
    // Taken on its own, so the last column may come from another row than the last one.
    std::int64_t LastColumn(const std::string& tab) const {
        auto rows = store().Query(
            "SELECT COALESCE(MAX(col), 0) FROM sheet_cells WHERE spreadsheet = ? AND tab = ? AND value <> ''",
            {spreadsheet_, tab});
        return rows.empty() ? 0 : Store::Integer(rows[0][0]);
    }
    // The "value" field as JSON of the given shape; a null cell clears it.
    nlohmann::json JsonValue() const {
        // With exceptions switched off, a text that is no JSON gives a discarded value, which
        // becomes a message for the error page instead of a parse error that Handle does not
        // catch.
        nlohmann::json value = nlohmann::json::parse(Text("value"), nullptr, false);
        if (value.is_discarded()) throw SheetException("Invalid argument: value is no JSON");
        return value;
    }
    // Text loses its quotes and null becomes empty. Anything else is kept as its JSON: 5 is stored
    // as "5", true as "true" and a nested array as its text.
    static std::string CellText(const nlohmann::json& cell) {
        if (cell.is_null()) return "";
        if (cell.is_string()) return cell.get<std::string>();
        return cell.dump();
    }
    // The table's key allows a name once per spreadsheet, so callers ask HasTab first.
    void CreateTab(const std::string& tab) const {
        store().Execute("INSERT INTO sheet_tabs(spreadsheet, name, created) VALUES(?, ?, ?)",
                        {spreadsheet_, tab, BackendClock::Stamp(call_.backend.clock().Now())});
    }
    // Nothing ties the cells to their tab in the schema, so they are deleted here by hand. If they
    // stayed, a new tab of the same name would show the old values.
    void DeleteTab(const std::string& tab) const {
        store().Execute("DELETE FROM sheet_cells WHERE spreadsheet = ? AND tab = ?", {spreadsheet_, tab});
        store().Execute("DELETE FROM sheet_tabs WHERE spreadsheet = ? AND name = ?", {spreadsheet_, tab});
    }

  private:
    const Call& call_;
    // Kept as pairs and read by name on demand, so an order complains only about the fields it
    // uses.
    Wire::Pairs fields_;
    std::size_t maxCells_;
    // The sheetId as sent. There is no table of spreadsheets: an unknown id simply has no tabs
    // yet.
    std::string spreadsheet_;
};

// Writes one row or one column of cells from a JSON array.
void WriteLine(const Order& order, const std::string& tab, std::int64_t row, std::int64_t col, bool across) {
    nlohmann::json value = order.JsonValue();
    if (!value.is_array()) throw SheetException("Invalid argument: value is no array");
    // Checked before the first write, so a line that is too long changes nothing.
    order.CheckCells(static_cast<std::int64_t>(value.size()));
    for (std::size_t i = 0; i < value.size(); ++i) {
        auto offset = static_cast<std::int64_t>(i);
        order.SetCell(tab, across ? row : row + offset, across ? col + offset : col,
                      Order::CellText(value[i]));
    }
}

// Every order answers with the same members. Handle fills in the order's name and, for cell
// orders, row and col; width and height stay 0. The value is always text, so a grid or a list
// travels as JSON inside a string and the caller has to parse it a second time.
nlohmann::json Reply(const Order& order, const std::string& name, std::string value) {
    nlohmann::json reply = {{"sheetId", order.spreadsheet()},
                            {"sheetName", name},
                            {"col", 0},
                            {"row", 0},
                            {"width", 0},
                            {"height", 0},
                            {"order", ""},
                            {"result", "success"},
                            {"msg", ""},
                            {"value", std::move(value)}};
    return reply;
}

// A wrong address gets a 404 page before the form is looked at. From there on, whatever is wrong
// with the request itself is thrown inside the try block and ends as the error page.
Answer Handle(const Call& call) {
    const std::size_t maxBytes = Setting(call.backend, "sheetWebAppMaxBytes", SheetWebAppDefaultMaxBytes);
    const std::size_t maxCells = Setting(call.backend, "sheetWebAppMaxCells", SheetWebAppDefaultMaxCells);
    const std::string& rest = call.rest;
    const std::string suffix = "/exec";
    // The size test comes first because it keeps the subtractions after it from wrapping around.
    // The rest must be a deployment id followed by "/exec", with at least one character before it.
    if (rest.size() <= suffix.size() ||
        rest.compare(rest.size() - suffix.size(), suffix.size(), suffix) != 0 ||
        !IsDeploymentId(std::string_view(rest).substr(0, rest.size() - suffix.size()))) {
        return Answer::Text(
            404, "<!DOCTYPE html><html><body>Sorry, unable to open the file at this time.</body></html>",
            "text/html; charset=utf-8");
    }
    try {
        // The size is tested before the form is split, so a body over the limit is not parsed.
        if (call.request.body.size() > maxBytes)
            throw SheetException("The request is larger than this web app allows");
        // A form body reads like a query: "+" is a blank in both.
        auto fields = Wire::SplitQuery(call.request.body);
        if (!fields) throw SheetException("Invalid argument: the form does not read");
        Order order(call, std::move(*fields), maxCells);
        const std::string what = order.Text("order");
        // An unknown order is refused here, before the sheetId is asked for and before a
        // transaction starts. A new order needs an entry in this list as well as a branch below.
        static const char* const known[] = {"getRange",
                                            "getRow",
                                            "getCol",
                                            "setRange",
                                            "setRow",
                                            "setCol",
                                            "setColor",
                                            "setValue",
                                            "getValue",
                                            "createSheet",
                                            "hasSheet",
                                            "getLastRow",
                                            "getDataRange",
                                            "createSheetIfNotExist",
                                            "deleteSheetIfExist",
                                            "getSheetNames"};
        if (std::find(std::begin(known), std::end(known), what) == std::end(known))
            throw SheetException("Unknown order: " + what);
        order.SetSpreadsheet(order.Text("sheetId"));
        nlohmann::json reply;
        // A look at the table and the change that depends on it, such as HasTab and CreateTab, run
        // in the same transaction. The reply is declared outside because it is sent after the
        // transaction has ended.
        call.backend.store().Transaction([&] {
            // The one order that reads no tab name, so its reply leaves the name empty. Tabs with
            // the same creation stamp follow in the order of their rowid.
            if (what == "getSheetNames") {
                nlohmann::json names = nlohmann::json::array();
                for (const auto& row : order.store().Query(
                         "SELECT name FROM sheet_tabs WHERE spreadsheet = ? ORDER BY created, rowid",
                         {order.spreadsheet()}))
                    names.push_back(Store::Text(row[0]));
                reply = Reply(order, "", names.dump());
            } else if (what == "hasSheet") {
                std::string tab = order.Text("sheetName");
                reply = Reply(order, tab, order.HasTab(tab) ? "true" : "false");
            } else if (what == "createSheet") {
                std::string tab = order.Text("sheetName");
                if (order.HasTab(tab))
                    throw SheetException("A sheet with the name \"" + tab +
                                         "\" already exists. Please enter another name.");
                order.CreateTab(tab);
                reply = Reply(order, tab, "");
            } else if (what == "createSheetIfNotExist") {
                std::string tab = order.Text("sheetName");
                // The answer is "true" when this call made the tab and "false" when it was there
                // already. An existing tab is no error here, unlike in "createSheet".
                bool exists = order.HasTab(tab);
                if (!exists) order.CreateTab(tab);
                reply = Reply(order, tab, exists ? "false" : "true");
            } else if (what == "deleteSheetIfExist") {
                std::string tab = order.Text("sheetName");
                // Here "true" means the tab existed and is now deleted. A missing tab answers
                // "false" and is no error.
                bool exists = order.HasTab(tab);
                if (exists) order.DeleteTab(tab);
                reply = Reply(order, tab, exists ? "true" : "false");
            } else if (what == "getLastRow") {
                std::string tab = order.NeedTab();
                reply = Reply(order, tab, std::to_string(order.LastRow(tab)));
            } else if (what == "getDataRange") {
                std::string tab = order.NeedTab();
                // At least one cell is read, so a tab without values gives [[""]]. Values only in
                // B2 and C1 give two rows of three cells, since the range always starts at row 1,
                // column 1.
                std::int64_t height = std::max<std::int64_t>(order.LastRow(tab), 1);
                std::int64_t width = std::max<std::int64_t>(order.LastColumn(tab), 1);
                reply = Reply(order, tab, order.Grid(tab, 1, 1, width, height).dump());
            } else {
                // The orders from here on work on cells: they need an existing tab and a row and
                // col of at least 1, and these are checked before the order's own fields.
                std::string tab = order.NeedTab();
                std::int32_t row = order.Number("row", 1);
                std::int32_t col = order.Number("col", 1);
                if (what == "getRange") {
                    std::int32_t width = order.Number("width", 1);
                    std::int32_t height = order.Number("height", 1);
                    reply = Reply(order, tab, order.Grid(tab, row, col, width, height).dump());
                } else if (what == "getRow") {
                    // The grid has one row, and [0] takes it out, so the reply is a flat array and
                    // not an array of arrays.
                    reply =
                        Reply(order, tab, order.Grid(tab, row, col, order.Number("width", 1), 1)[0].dump());
                } else if (what == "getCol") {
                    std::int32_t height = order.Number("height", 1);
                    nlohmann::json column = nlohmann::json::array();
                    // Each row of this grid has a single cell: [["a"], ["b"]] becomes ["a", "b"].
                    for (auto& cells : order.Grid(tab, row, col, 1, height)) column.push_back(cells[0]);
                    reply = Reply(order, tab, column.dump());
                } else if (what == "getValue") {
                    reply = Reply(order, tab, order.Cell(tab, row, col));
                } else if (what == "setValue") {
                    // The text is stored as sent and not read as JSON, so "null" is kept as a word
                    // here, while a null in the array orders clears the cell.
                    order.SetCell(tab, row, col, order.Text("value"));
                    reply = Reply(order, tab, "");
                } else if (what == "setRow" || what == "setCol") {
                    WriteLine(order, tab, row, col, what == "setRow");
                    reply = Reply(order, tab, "");
                } else if (what == "setRange") {
                    nlohmann::json grid = order.JsonValue();
                    if (!grid.is_array()) throw SheetException("Invalid argument: value is no 2-D array");
                    // The whole shape is checked and the cells are counted before the first write.
                    // Lines may differ in length: [["a"], ["b", "c"]] counts 3 cells and leaves
                    // the second cell of the first line as it was.
                    std::int64_t cells = 0;
                    for (const auto& line : grid) {
                        if (!line.is_array()) throw SheetException("Invalid argument: value is no 2-D array");
                        cells += static_cast<std::int64_t>(line.size());
                    }
                    order.CheckCells(cells);
                    for (std::size_t r = 0; r < grid.size(); ++r)
                        for (std::size_t c = 0; c < grid[r].size(); ++c)
                            order.SetCell(tab, row + static_cast<std::int64_t>(r),
                                          col + static_cast<std::int64_t>(c), Order::CellText(grid[r][c]));
                    reply = Reply(order, tab, "");
                } else if (what == "setColor") {
                    std::int32_t width = order.Number("width", 1);
                    std::int32_t height = order.Number("height", 1);
                    // The cast comes before the multiplication, or 65536 by 65536 would overflow
                    // 32 bits instead of being refused.
                    order.CheckCells(static_cast<std::int64_t>(width) * height);
                    const std::string color = order.Text("value");
                    // The counters and bounds are 64 bits wide, so a range that starts near the
                    // largest 32-bit row cannot overflow. An existing cell keeps its value; a new
                    // one gets an empty value, so colouring does not move the last row.
                    for (std::int64_t r = row; r < static_cast<std::int64_t>(row) + height; ++r)
                        for (std::int64_t c = col; c < static_cast<std::int64_t>(col) + width; ++c)
                            order.store().Execute(
                                "INSERT INTO sheet_cells(spreadsheet, tab, row, col, value, color) "
                                "VALUES(?, ?, ?, ?, '', ?) ON CONFLICT(spreadsheet, tab, row, col) "
                                "DO UPDATE SET color = excluded.color",
                                {order.spreadsheet(), tab, r, c, color});
                    reply = Reply(order, tab, "");
                } else {
                    // Reached only by a name that is in the list above but has no branch.
                    throw SheetException("Unknown order: " + what);
                }
                // Only cell orders get here; the replies of the other orders keep row and col at
                // 0.
                reply["row"] = row;
                reply["col"] = col;
            }
            reply["order"] = what;
        });
        return Answer::Json(200, std::move(reply));
    } catch (const SheetException& failure) {
        // The message names fields' values: the log gets none of it.
        call.backend.Log("sheet web app: refused with its error page");
        // Only SheetException ends as this page. An exception of another kind, such as one from
        // the store, goes on to the caller of this handler.
        return ErrorPage(failure.what());
    }
}

}  // namespace

// The creation stamp of a tab sets the order in which "getSheetNames" lists it.
void RegisterSheetWebApp(Backend& backend) {
    Store::AddSchema(
        "CREATE TABLE IF NOT EXISTS sheet_tabs(spreadsheet TEXT NOT NULL, name TEXT NOT NULL, created TEXT "
        "NOT NULL, "
        "PRIMARY KEY(spreadsheet, name))");
    // The ON CONFLICT clauses of the cell writes name exactly these four key columns, so the key
    // and those clauses must change together. Value and colour may not be null, which is why a new
    // cell gets an empty text for the one that was not set.
    Store::AddSchema(
        "CREATE TABLE IF NOT EXISTS sheet_cells(spreadsheet TEXT NOT NULL, tab TEXT NOT NULL, row INTEGER "
        "NOT NULL, "
        "col INTEGER NOT NULL, value TEXT NOT NULL, color TEXT NOT NULL, PRIMARY KEY(spreadsheet, tab, row, "
        "col))");
    // The deployment id and "/exec" are not part of the registered path; Handle checks them in
    // call.rest.
    backend.Route("POST", SheetWebAppPrefix, Handle, true);
}

}  // namespace TivraBackend
