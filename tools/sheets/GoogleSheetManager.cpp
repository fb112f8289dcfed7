/*
 * Turns sheet operations into web requests and their replies into C++ values. An operation builds
 * its form first, copying the sheet id, and hands it to the static Post, either through PostOrder
 * for the whole record or through ValueOperation or a guarded lambda for a parsed "value". The
 * parsing helpers report trouble by throwing, and the nearest GuardAsync turns that into the
 * default it was given, so they belong inside a guard. State shared by all instances is static:
 * the test settings, the count of running posts and the switch for logging replies.
 */
#include "tools/sheets/GoogleSheetManager.h"

#include <fmt/format.h>

#include <atomic>
#include <charconv>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/Console.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/tasks/AwaitableGuard.h"
#include "tools/ToolServices.h"

namespace TivraModule::GoogleSpreadSheet {

namespace {

using engine::FormFields;

// Handed out by reference so that ReadSettings can look at it and SetSettingsForTests can replace
// it; none means the service values apply.
std::optional<GoogleSheetManager::Settings>& SettingsOverride() {
    static std::optional<GoogleSheetManager::Settings> settings;
    return settings;
}

// Cuts blanks at both ends only: " a b\n" gives "a b".
std::string Trim(std::string_view text) {
    const char* blanks = " \t\r\n\f\v";
    std::size_t first = text.find_first_not_of(blanks);
    // Text of blanks alone ends here; without this, substr would get npos as its start and throw.
    if (first == std::string_view::npos) return "";
    std::size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

// Compact, on one line, with non-ASCII characters left as UTF-8 instead of being escaped.
std::string Json(const nlohmann::json& value) {
    // A cell that is no UTF-8 is sent with replacement characters rather than dropped.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json CellsJson(const Cells& cells) {
    // Starting from an explicit array makes an empty list travel as [] rather than null.
    nlohmann::json array = nlohmann::json::array();
    for (const auto& cell : cells) {
        if (cell) {
            array.push_back(*cell);
        } else {
            // A missing cell stays distinct from an empty one: {"a", none, ""} becomes
            // ["a",null,""].
            array.push_back(nullptr);
        }
    }
    return array;
}

// Strings come back without their JSON quotes and null as empty text; the rest keeps its JSON
// spelling, so 12 gives "12" and true gives "true". After reading, a null cell can't be told from
// an empty one.
std::string CellText(const nlohmann::json& cell) {
    if (cell.is_string()) return cell.get<std::string>();
    if (cell.is_null()) return "";
    return Json(cell);
}

Row ParseRow(const nlohmann::json& array) {
    // The check is needed because the loop below would also run over an object's values or a
    // single scalar and take them for a row.
    if (!array.is_array()) throw std::runtime_error("value is no JSON array");
    Row row;
    row.reserve(array.size());
    for (const auto& cell : array) row.push_back(CellText(cell));
    return row;
}

// Malformed JSON throws from parse, other JSON than an array from ParseRow.
Row ParseRowText(const std::string& value) {
    return ParseRow(nlohmann::json::parse(value));
}

// Rows may differ in length and are not padded: [["a",1],[null]] gives {"a","1"} and {""}. A flat
// ["a"] throws, since its element is no row.
Grid ParseGridText(const std::string& value) {
    nlohmann::json tree = nlohmann::json::parse(value);
    if (!tree.is_array()) throw std::runtime_error("value is no JSON array");
    Grid grid;
    grid.reserve(tree.size());
    for (const auto& row : tree) grid.push_back(ParseRow(row));
    return grid;
}

// Case and outer blanks don't matter, so " TRUE\n" is true; empty text, "1" or "yes" throw instead
// of counting as false.
bool ParseBool(const std::string& value) {
    std::string word = Trim(value);
    // The cast to unsigned char matters: tolower is undefined for the negative values that a plain
    // char can hold.
    for (char& ch : word) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (word == "true") return true;
    if (word == "false") return false;
    throw std::runtime_error("value is no boolean: " + value);
}

// Accepts a whole 32-bit decimal number with optional outer blanks: " 12 " gives 12.
std::int32_t ParseInt(const std::string& value) {
    std::string text = Trim(value);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars takes a leading minus but no plus, so "+7" needs the sign skipped.
    if (first != last && *first == '+') ++first;
    std::int32_t number = 0;
    auto [at, error] = std::from_chars(first, last, number);
    // Three cases fail: no digits left ("" or "+"), a value out of range such as 2147483648, and
    // leftover text, as in "12.0", where parsing stops at the point.
    if (first == last || error != std::errc() || at != last)
        throw std::runtime_error("value is no integer: " + value);
    return number;
}

// Turns a missing record into an exception, so that the caller's guard supplies its default. The
// reference points into the optional and is good only as long as that lives.
const GoogleData& Need(const std::optional<GoogleData>& data) {
    if (!data) throw std::runtime_error("no reply record");
    return *data;
}

// One counter for the process, atomic so that posts may start and end on different threads.
std::atomic<int>& InFlightCount() {
    static std::atomic<int> count{0};
    return count;
}

// Counts one post for its whole life, however it ends.
struct InFlightMark {
    // Copying is deleted below because a copy would lower the count a second time without having
    // raised it.
    InFlightMark() { ++InFlightCount(); }
    ~InFlightMark() { --InFlightCount(); }
    InFlightMark(const InFlightMark&) = delete;
    InFlightMark& operator=(const InFlightMark&) = delete;
};

void LogNullValue() {
    engine::Console::Log("result.value == null");
}

std::string Number(std::int32_t value) {
    return std::to_string(value);
}

}  // namespace

bool GoogleSheetManager::logResponse = false;

// Reads the members one by one into a default record; a JSON null counts as a missing key.
GoogleData GoogleData::FromJson(const std::string& body) {
    nlohmann::json tree = nlohmann::json::parse(body);
    if (!tree.is_object()) throw std::runtime_error("the reply is no JSON object");
    GoogleData data;
    // A value that is no string throws here, so "value" must itself be JSON text: {"value":"5"} is
    // read, {"value":5} is refused.
    auto text = [&tree](const char* key, std::string& field) {
        auto at = tree.find(key);
        if (at == tree.end() || at->is_null()) return;
        field = at->get<std::string>();
    };
    // A string such as "3" throws rather than being converted, while a fraction is cut: 2.7 gives
    // 2.
    auto integer = [&tree](const char* key, std::int32_t& field) {
        auto at = tree.find(key);
        if (at == tree.end() || at->is_null()) return;
        field = at->get<std::int32_t>();
    };
    text("sheetId", data.sheetId);
    text("sheetName", data.sheetName);
    integer("col", data.col);
    integer("row", data.row);
    integer("width", data.width);
    integer("height", data.height);
    text("order", data.order);
    text("result", data.result);
    text("msg", data.msg);
    text("value", data.value);
    return data;
}

std::string GoogleData::ToString() const {
    return "GoogleData: \nsheetId: " + sheetId + "\nsheetName: " + sheetName + "\n" +
           fmt::format("col: {}\n", col) + fmt::format("row: {}\n", row) + fmt::format("width: {}\n", width) +
           fmt::format("height: {}\n", height) + "order: " + order + "\nresult: " + result + "\nmsg: " + msg +
           "\nvalue: " + value + "\n";
}

// Post calls this for every request, so changed settings apply from the next post on. A test
// override replaces both values together; its fields are not merged with the service values.
GoogleSheetManager::Settings GoogleSheetManager::ReadSettings() {
    if (SettingsOverride()) return *SettingsOverride();
    Settings settings;
    settings.webappURL = Tools::ToolServices::Text("sheet_webapp_url");
    const nlohmann::json& values = Tools::ToolServices::Values();
    auto timeout = values.find("sheet_request_timeout_seconds");
    // Zero, negative numbers, fractions and quoted numbers are passed over and leave the default
    // of 30 seconds.
    if (timeout != values.end() && timeout->is_number_integer() && timeout->get<int>() > 0)
        settings.timeoutSeconds = timeout->get<int>();
    return settings;
}

// The override lasts until it is set again; passing none goes back to the service values.
void GoogleSheetManager::SetSettingsForTests(std::optional<Settings> settings) {
    SettingsOverride() = std::move(settings);
}

GoogleSheetManager::GoogleSheetManager(std::string sheetId) : sheetId_(std::move(sheetId)) {}

int GoogleSheetManager::InFlight() {
    return InFlightCount().load();
}

// Picks the message out of an HTML error page: "<div>Exception: No such tab</div>" gives "No such
// tab". A message with no "<" after it runs to the end of the text.
std::string GoogleSheetManager::GetErrorMsg(const std::string& fullHtmlString) {
    static constexpr std::string_view marker = "Exception: ";
    std::size_t at = fullHtmlString.find(marker);
    while (at != std::string::npos) {
        std::size_t start = at + marker.size();
        std::size_t end = fullHtmlString.find('<', start);
        if (end == std::string::npos) end = fullHtmlString.size();
        // The message holds at least one character that is no "<".
        if (end > start) return Trim(std::string_view(fullHtmlString).substr(start, end - start));
        // An empty match, as in "Exception: <b>", is skipped and the search goes on behind it for
        // a later marker.
        at = fullHtmlString.find(marker, at + 1);
    }
    return fullHtmlString;
}

// The further fields keep their order behind the first two. The sheet id is copied, so the form no
// longer depends on the manager.
FormFields GoogleSheetManager::Form(const std::string& order, FormFields further) const {
    FormFields form{{"order", order}, {"sheetId", sheetId_}};
    for (auto& field : further) form.push_back(std::move(field));
    return form;
}

// Has two ways to fail. A request that doesn't succeed throws and comes back as none; a reply that
// can't be read comes back as a record with result "error" and an empty value. Callers that need
// the whole record must therefore check result as well as presence.
engine::Task<std::optional<GoogleData>> GoogleSheetManager::Post(FormFields form) {
    return GuardAsync(GuardStyle::Utility, "GoogleSheetManager.Post", std::optional<GoogleData>{},
                      [form = std::move(form)]() -> engine::Task<std::optional<GoogleData>> {
                          // Lives in the coroutine until it ends, so the post stays counted across
                          // the wait and is released by a throw too.
                          InFlightMark mark;
                          engine::Console::Log("sending request...");
                          const Settings settings = ReadSettings();
                          engine::WebRequestPtr request =
                              engine::WebRequest::PostForm(settings.webappURL, form);
                          request->SetTimeout(settings.timeoutSeconds);
                          auto operation = request->SendWebRequest();
                          co_await operation;
                          if (request->result() != engine::WebRequestResult::Success) {
                              // The error text is taken before Dispose, as the request is not to
                              // be read afterwards; the same order holds for the body below.
                              std::string error = request->error().value_or("request failed");
                              request->Dispose();
                              throw std::runtime_error("GoogleSheetManager request failed: " + error);
                          }
                          engine::Console::Log(fmt::format("done: {}", request->isDone() ? "True" : "False"));
                          std::string body = request->text();
                          request->Dispose();
                          if (logResponse) engine::Console::Log("respond: " + body);
                          // Caught here rather than by the guard, because the body is still at
                          // hand and often a page whose message is worth keeping.
                          try {
                              co_return GoogleData::FromJson(body);
                          } catch (const std::exception& failure) {
                              engine::Console::LogError(fmt::format(
                                  "json deserialize error: {}, respond text={}", failure.what(), body));
                          }
                          // The other fields, value among them, keep their defaults, which makes
                          // ValueOperation give none and ParseBool and ParseInt throw.
                          GoogleData unreadable;
                          unreadable.result = "error";
                          unreadable.msg = GetErrorMsg(body);
                          co_return unreadable;
                      });
}

// Post has a guard of its own, so this outer one is there for what parse throws. The template can
// be defined in this source file because its uses, for Grid and Row, are here too.
template <typename T>
engine::Task<std::optional<T>> GoogleSheetManager::ValueOperation(const char* name, FormFields form,
                                                                  T (*parse)(const std::string&),
                                                                  bool logNull) {
    return GuardAsync(GuardStyle::Utility, std::string("GoogleSheetManager.") + name, std::optional<T>{},
                      [form = std::move(form), parse, logNull]() -> engine::Task<std::optional<T>> {
                          auto data = co_await Post(form);
                          // Covers a failed request, an unreadable reply and an answer without
                          // data alike. The text "[]" is not empty, so it gives a present result
                          // with no entries.
                          if (!data || data->value.empty()) {
                              if (logNull) LogNullValue();
                              co_return std::nullopt;
                          }
                          co_return parse(data->value);
                      });
}

// Builds the form at once, while the manager is at hand; the returned task works on the form
// alone.
engine::Task<std::optional<GoogleData>> GoogleSheetManager::PostOrder(std::string order, FormFields further) {
    return Post(Form(order, std::move(further)));
}

// Position and size are sent as given, without a check here. The reply must be an array of rows,
// even for a single row: [["a","b"]].
engine::Task<std::optional<Grid>> GoogleSheetManager::GetRange(std::string sheetName, std::int32_t row,
                                                               std::int32_t col, std::int32_t width,
                                                               std::int32_t height) {
    return ValueOperation<Grid>("GetRange",
                                Form("getRange", {{"sheetName", sheetName},
                                                  {"row", Number(row)},
                                                  {"col", Number(col)},
                                                  {"width", Number(width)},
                                                  {"height", Number(height)}}),
                                ParseGridText, false);
}

// No height is sent, and the reply is one flat array such as ["a","b"].
engine::Task<std::optional<Row>> GoogleSheetManager::GetRow(std::string sheetName, std::int32_t row,
                                                            std::int32_t col, std::int32_t width) {
    return ValueOperation<Row>(
        "GetRow",
        Form(
            "getRow",
            {{"sheetName", sheetName}, {"row", Number(row)}, {"col", Number(col)}, {"width", Number(width)}}),
        ParseRowText, false);
}

// Returns the cells from a flat array, as GetRow does. Nested one-cell rows would not throw:
// [["a"]] would give the text ["a"] with its brackets.
engine::Task<std::optional<Row>> GoogleSheetManager::GetColumn(std::string sheetName, std::int32_t row,
                                                               std::int32_t col, std::int32_t height) {
    return ValueOperation<Row>("GetColumn",
                               Form("getCol", {{"sheetName", sheetName},
                                               {"row", Number(row)},
                                               {"col", Number(col)},
                                               {"height", Number(height)}}),
                               ParseRowText, false);
}

// No width or height is sent; the extent lies in the nested array alone. Rows of unequal length
// are passed on as they are, and an empty grid is sent as [].
engine::Task<std::optional<GoogleData>> GoogleSheetManager::SetRange(std::string sheetName, std::int32_t row,
                                                                     std::int32_t col, CellGrid values) {
    nlohmann::json grid = nlohmann::json::array();
    for (const Cells& cells : values) grid.push_back(CellsJson(cells));
    return PostOrder(
        "setRange",
        {{"sheetName", sheetName}, {"row", Number(row)}, {"col", Number(col)}, {"value", Json(grid)}});
}

// A flat array is sent, not a grid of one row; missing cells stay null.
engine::Task<std::optional<GoogleData>> GoogleSheetManager::SetRow(std::string sheetName, std::int32_t row,
                                                                   std::int32_t col, Cells values) {
    return PostOrder("setRow", {{"sheetName", sheetName},
                                {"row", Number(row)},
                                {"col", Number(col)},
                                {"value", Json(CellsJson(values))}});
}

// Sends the same flat array as SetRow, so only the order name makes it a column.
engine::Task<std::optional<GoogleData>> GoogleSheetManager::SetColumn(std::string sheetName, std::int32_t row,
                                                                      std::int32_t col, Cells values) {
    return PostOrder("setCol", {{"sheetName", sheetName},
                                {"row", Number(row)},
                                {"col", Number(col)},
                                {"value", Json(CellsJson(values))}});
}

// The colour text goes out unchanged as "value", with no check of its format here.
engine::Task<std::optional<GoogleData>> GoogleSheetManager::SetColor(std::string sheetName, std::int32_t row,
                                                                     std::int32_t col, std::int32_t width,
                                                                     std::int32_t height, std::string color) {
    return PostOrder("setColor", {{"sheetName", sheetName},
                                  {"row", Number(row)},
                                  {"col", Number(col)},
                                  {"width", Number(width)},
                                  {"height", Number(height)},
                                  {"value", color}});
}

// The value is sent as plain text, not as JSON: SetValue sends a where SetRow sends ["a"].
engine::Task<std::optional<GoogleData>> GoogleSheetManager::SetValue(std::string sheetName, std::int32_t row,
                                                                     std::int32_t col, std::string value) {
    return PostOrder(
        "setValue", {{"sheetName", sheetName}, {"row", Number(row)}, {"col", Number(col)}, {"value", value}});
}

// Gives the whole record and leaves its value unparsed, so an empty cell can be told from a failed
// post, which gives none.
engine::Task<std::optional<GoogleData>> GoogleSheetManager::GetValue(std::string sheetName, std::int32_t row,
                                                                     std::int32_t col) {
    return PostOrder("getValue", {{"sheetName", sheetName}, {"row", Number(row)}, {"col", Number(col)}});
}

engine::Task<std::optional<GoogleData>> GoogleSheetManager::CreateSheet(std::string sheetName) {
    return PostOrder("createSheet", {{"sheetName", sheetName}});
}

// False means either that the sheet app said so or that the question failed; where that matters,
// HasSheetChecked keeps them apart.
engine::Task<bool> GoogleSheetManager::HasSheet(std::string sheetName) {
    auto form = Form("hasSheet", {{"sheetName", sheetName}});
    return GuardAsync(GuardStyle::Utility, "GoogleSheetManager.HasSheet", false,
                      [form]() -> engine::Task<bool> {
                          auto data = co_await Post(form);
                          // An unreadable reply passes Need, since it is a record, and then fails
                          // in ParseBool on its empty value.
                          co_return ParseBool(Need(data).value);
                      });
}

// Differs from HasSheet only in the guard's default, none instead of false. Both use the same
// guard name, so a log entry doesn't show which was called.
engine::Task<std::optional<bool>> GoogleSheetManager::HasSheetChecked(std::string sheetName) {
    auto form = Form("hasSheet", {{"sheetName", sheetName}});
    return GuardAsync(GuardStyle::Utility, "GoogleSheetManager.HasSheet", std::optional<bool>{},
                      [form]() -> engine::Task<std::optional<bool>> {
                          auto data = co_await Post(form);
                          co_return ParseBool(Need(data).value);
                      });
}

// A failure gives 0, the same as an answer of "0"; an answer of "12" gives 12.
engine::Task<std::int32_t> GoogleSheetManager::GetLastRow(std::string sheetName) {
    auto form = Form("getLastRow", {{"sheetName", sheetName}});
    return GuardAsync(GuardStyle::Utility, "GoogleSheetManager.GetLastRow", std::int32_t{0},
                      [form]() -> engine::Task<std::int32_t> {
                          auto data = co_await Post(form);
                          co_return ParseInt(Need(data).value);
                      });
}

// Sends the same order as GetLastRow but gives none on failure, so a 0 from here is a real answer.
engine::Task<std::optional<std::int32_t>> GoogleSheetManager::GetLastRowChecked(std::string sheetName) {
    auto form = Form("getLastRow", {{"sheetName", sheetName}});
    return GuardAsync(GuardStyle::Utility, "GoogleSheetManager.GetLastRow", std::optional<std::int32_t>{},
                      [form]() -> engine::Task<std::optional<std::int32_t>> {
                          auto data = co_await Post(form);
                          co_return ParseInt(Need(data).value);
                      });
}

// Adds one to the last row: 7 gives 8. As GetLastRow turns a failure into 0, a result of 1 can
// also mean a failed request, so check with GetLastRowChecked before writing where that could
// overwrite data.
engine::Task<std::int32_t> GoogleSheetManager::GetFirstEmptyRow(std::string sheetName) {
    std::int32_t last = co_await GetLastRow(std::move(sheetName));
    co_return last + 1;
}

// Sends no position or size. Unlike GetRange, it logs a line when there is no value.
engine::Task<std::optional<Grid>> GoogleSheetManager::GetDataRange(std::string sheetName) {
    return ValueOperation<Grid>("GetDataRange", Form("getDataRange", {{"sheetName", sheetName}}),
                                ParseGridText, true);
}

// One order does the whole job, so no HasSheet answer, which is false on failure too, has to be
// relied on first.
engine::Task<std::optional<GoogleData>> GoogleSheetManager::CreateSheetIfNotExist(std::string sheetName) {
    return PostOrder("createSheetIfNotExist", {{"sheetName", sheetName}});
}

engine::Task<std::optional<GoogleData>> GoogleSheetManager::DeleteSheetIfExist(std::string sheetName) {
    return PostOrder("deleteSheetIfExist", {{"sheetName", sheetName}});
}

// Concerns the whole spreadsheet, so the form holds just the order and the sheet id.
engine::Task<std::optional<Row>> GoogleSheetManager::GetSheetNames() {
    return ValueOperation<Row>("GetSheetNames", Form("getSheetNames", {}), ParseRowText, true);
}

}  // namespace TivraModule::GoogleSpreadSheet
