// The spreadsheet client: the form of every order, what comes back from the local back-end's
// web app, and the failure table (unreachable, error pages, empty and unreadable values, a
// stalled server).
#include <functional>
#include <string>
#include <vector>

#include "tests/support/CapturingConsole.h"
#include "tests/support/http/RawSocketServer.h"
#include "tests/tools/SheetTestSupport.h"

namespace {

using namespace TivraModule::GoogleSpreadSheet;
using sheet_testing::SheetTest;
using testing_support::RawSocketServer;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Builds a complete reply in one string. Content-Length is body.size(), which counts bytes and not
// characters, so a body with multi-byte UTF-8 is still measured correctly. Connection: close
// announces that no second reply follows on the same connection.
std::string Http(const std::string& body, const std::string& type = "application/json") {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// Runs each call once and compares its whole decoded form, in order, with the expected one, so a
// field that is added, left out or moved fails the case. The arguments of a ranged call mostly
// differ from each other (2, 3, 4, 5 for GetRange) so that swapped ones show up: row comes first,
// then column, width and height.
TEST_F(SheetTest, EveryOrderPostsOrderAndSheetIdFirstThenItsFields) {
    GoogleSheetManager sheet("sheet-1");
    // The tab has to exist before the cases read and write it. Its request is gone from the record
    // by the time the first case is checked, and the space in its name sends every later sheetName
    // through the form escaping.
    Run(sheet.CreateSheet("T b"));
    struct Case {
        const char* name;
        std::function<void()> call;
        Fields fields;
    };
    // The cases run in this order against one server, so "U" is created before it is asked about,
    // and "V" before it is deleted. GetFirstEmptyRow has no order of its own: it sends getLastRow
    // and works out its answer from the reply.
    const std::vector<Case> cases = {
        {"GetRange",
         [&] { Run(sheet.GetRange("T b", 2, 3, 4, 5)); },
         {{"order", "getRange"},
          {"sheetId", "sheet-1"},
          {"sheetName", "T b"},
          {"row", "2"},
          {"col", "3"},
          {"width", "4"},
          {"height", "5"}}},
        {"GetRow",
         [&] { Run(sheet.GetRow("T b", 2, 3, 4)); },
         {{"order", "getRow"},
          {"sheetId", "sheet-1"},
          {"sheetName", "T b"},
          {"row", "2"},
          {"col", "3"},
          {"width", "4"}}},
        {"GetColumn",
         [&] { Run(sheet.GetColumn("T b", 2, 3, 5)); },
         {{"order", "getCol"},
          {"sheetId", "sheet-1"},
          {"sheetName", "T b"},
          {"row", "2"},
          {"col", "3"},
          {"height", "5"}}},
        {"SetRange",
         [&] {
             // A block travels as JSON text in a single form field, an array of rows. A missing
             // cell becomes null, which keeps it apart from an empty string.
             Run(sheet.SetRange("T b", 1, 1, {{"a", "b"}, {"c", std::nullopt}}));
         },
         {{"order", "setRange"},
          {"sheetId", "sheet-1"},
          {"sheetName", "T b"},
          {"row", "1"},
          {"col", "1"},
          {"value", R"([["a","b"],["c",null]])"}}},
        {"SetRow",
         [&] {
             Run(sheet.SetRow("T b", 1, 2, {"a", "b", "c"}));
         },
         {{"order", "setRow"},
          {"sheetId", "sheet-1"},
          {"sheetName", "T b"},
          {"row", "1"},
          {"col", "2"},
          {"value", R"(["a","b","c"])"}}},
        {"SetRow with a missing cell",
         [&] {
             Run(sheet.SetRow("T b", 1, 2, {"a", std::nullopt, "é"}));
         },
         {{"order", "setRow"},
          {"sheetId", "sheet-1"},
          {"sheetName", "T b"},
          {"row", "1"},
          {"col", "2"},
          {"value", R"(["a",null,"é"])"}}},
        {"SetColumn",
         [&] {
             // A column is sent as a flat array, just like a row. Only the order name tells the
             // web app to write it downwards.
             Run(sheet.SetColumn("T b", 3, 1, {"x", "y"}));
         },
         {{"order", "setCol"},
          {"sheetId", "sheet-1"},
          {"sheetName", "T b"},
          {"row", "3"},
          {"col", "1"},
          {"value", R"(["x","y"])"}}},
        {"SetColor",
         [&] { Run(sheet.SetColor("T b", 1, 1, 2, 3, "#ff0000")); },
         {{"order", "setColor"},
          {"sheetId", "sheet-1"},
          {"sheetName", "T b"},
          {"row", "1"},
          {"col", "1"},
          {"width", "2"},
          {"height", "3"},
          {"value", "#ff0000"}}},
        {"SetValue",
         [&] { Run(sheet.SetValue("T b", 7, 8, "plain \"text\" & more")); },
         {{"order", "setValue"},
          {"sheetId", "sheet-1"},
          {"sheetName", "T b"},
          {"row", "7"},
          {"col", "8"},
          {"value", "plain \"text\" & more"}}},
        {"GetValue",
         [&] { Run(sheet.GetValue("T b", 7, 8)); },
         {{"order", "getValue"}, {"sheetId", "sheet-1"}, {"sheetName", "T b"}, {"row", "7"}, {"col", "8"}}},
        {"CreateSheet",
         [&] { Run(sheet.CreateSheet("U")); },
         {{"order", "createSheet"}, {"sheetId", "sheet-1"}, {"sheetName", "U"}}},
        {"HasSheet",
         [&] { Run(sheet.HasSheet("U")); },
         {{"order", "hasSheet"}, {"sheetId", "sheet-1"}, {"sheetName", "U"}}},
        {"GetLastRow",
         [&] { Run(sheet.GetLastRow("U")); },
         {{"order", "getLastRow"}, {"sheetId", "sheet-1"}, {"sheetName", "U"}}},
        {"GetFirstEmptyRow",
         [&] { Run(sheet.GetFirstEmptyRow("U")); },
         {{"order", "getLastRow"}, {"sheetId", "sheet-1"}, {"sheetName", "U"}}},
        {"GetDataRange",
         [&] { Run(sheet.GetDataRange("U")); },
         {{"order", "getDataRange"}, {"sheetId", "sheet-1"}, {"sheetName", "U"}}},
        {"CreateSheetIfNotExist",
         [&] { Run(sheet.CreateSheetIfNotExist("V")); },
         {{"order", "createSheetIfNotExist"}, {"sheetId", "sheet-1"}, {"sheetName", "V"}}},
        {"DeleteSheetIfExist",
         [&] { Run(sheet.DeleteSheetIfExist("V")); },
         {{"order", "deleteSheetIfExist"}, {"sheetId", "sheet-1"}, {"sheetName", "V"}}},
        {"GetSheetNames",
         [&] { Run(sheet.GetSheetNames()); },
         {{"order", "getSheetNames"}, {"sheetId", "sheet-1"}}},
    };
    // One test body serves all the calls, so the trace adds the case name to a failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps the requests of the whole test. Without this the count below would
        // include those of the earlier cases.
        server.ClearRequests();
        c.call();
        auto forms = Forms();
        // An assert and not an expect, because the next line reads forms[0], which does not exist
        // if nothing was sent.
        ASSERT_EQ(forms.size(), 1u);
        EXPECT_EQ(forms[0], c.fields);
    }
    // Escaped as a form: UTF-8, nothing raw.
    server.ClearRequests();
    Run(sheet.SetValue("T b", 1, 1, "a&b=c é"));
    // Reads the body as it was sent. Forms() would decode it and hide the very escaping that is
    // checked here.
    const std::string body = server.Requests(TivraBackend::SheetWebAppPrefix)[0].body;
    // The ampersand becomes %26, the equals sign %3d, the space a plus, and the accented letter
    // its two UTF-8 bytes, %c3%a9. The search is case-sensitive, so the hex digits have to be
    // lower case.
    EXPECT_NE(body.find("value=a%26b%3dc+%c3%a9"), std::string::npos) << body;
}

// Follows one tab from missing to filled through the real web app code, with rows and columns
// counted from 1. Each step depends on the cells written before it.
TEST_F(SheetTest, ValuesComeBackFromTheWebAppAndFirstEmptyRowFollowsTheLastRow) {
    GoogleSheetManager sheet("sheet-2");
    EXPECT_FALSE(Run(sheet.HasSheet("Runs")));
    Run(sheet.CreateSheet("Runs"));
    EXPECT_TRUE(Run(sheet.HasSheet("Runs")));
    // A new tab has last row 0, so its first empty row is 0 + 1 = 1.
    EXPECT_EQ(Run(sheet.GetFirstEmptyRow("Runs")), 1);
    // Two rows starting at row 2 fill rows 2 and 3 and leave row 1 blank. Hence last row 3 and
    // first empty row 4 below.
    Run(sheet.SetRange("Runs", 2, 1, {{"a", "b"}, {"c", "d"}}));
    EXPECT_EQ(Run(sheet.GetLastRow("Runs")), 3);
    EXPECT_EQ(Run(sheet.GetFirstEmptyRow("Runs")), 4);
    EXPECT_EQ(Run(sheet.GetRange("Runs", 2, 1, 2, 2)), (Grid{{"a", "b"}, {"c", "d"}}));
    // The tab is two columns wide and three are asked for: the cell past the data comes back as an
    // empty string, and the row is not shortened.
    EXPECT_EQ(Run(sheet.GetRow("Runs", 3, 1, 3)), (Row{"c", "d", ""}));
    EXPECT_EQ(Run(sheet.GetColumn("Runs", 1, 2, 3)), (Row{"", "b", "d"}));
    // The data range starts at row 1 even though that row is blank, so the first row is two empty
    // strings.
    EXPECT_EQ(Run(sheet.GetDataRange("Runs")), (Grid{{"", ""}, {"a", "b"}, {"c", "d"}}));
    EXPECT_EQ(Run(sheet.GetSheetNames()), Row{"Runs"});
    // GetValue returns the whole reply record, not just the cell's text, which is why the result
    // and sheet id can be checked too.
    auto cell = Run(sheet.GetValue("Runs", 2, 2));
    ASSERT_TRUE(cell.has_value());
    EXPECT_EQ(cell->value, "b");
    EXPECT_EQ(cell->result, "success");
    EXPECT_EQ(cell->sheetId, "sheet-2");
}

// Port 1 on the loopback address stands for a server that does not answer. The plain calls fall
// back to an ordinary-looking value: GetFirstEmptyRow gives 1, as for an empty tab, and HasSheet
// gives false. A caller that must tell failure from such an answer needs the Checked forms, which
// return nullopt.
TEST_F(SheetTest, AnUnreachableWebAppGivesTheDefaults) {
    PointAt("http://127.0.0.1:1" + sheet_testing::WebAppPath());
    GoogleSheetManager sheet("s");
    testing_support::CapturingConsole console;
    EXPECT_EQ(Run(sheet.GetFirstEmptyRow("T")), 1);
    EXPECT_FALSE(Run(sheet.HasSheet("T")));
    EXPECT_EQ(Run(sheet.GetRange("T", 1, 1, 1, 1)), std::nullopt);
    EXPECT_EQ(Run(sheet.CreateSheet("T")), std::nullopt);
    EXPECT_EQ(Run(sheet.HasSheetChecked("T")), std::nullopt) << "a failure is no answer";
    EXPECT_EQ(Run(sheet.GetLastRowChecked("T")), std::nullopt);
    EXPECT_TRUE(console.Contains("sending request..."));
    EXPECT_TRUE(console.Contains("GoogleSheetManager request failed"));
}

TEST_F(SheetTest, AnErrorPageBecomesAnErrorRecordWithItsMessage) {
    GoogleSheetManager sheet("s");
    testing_support::CapturingConsole console;
    // The tab was never created, so the reply is an error page and not JSON. The call still
    // returns a record, and has_value() alone therefore does not mean success; result has to be
    // read as well.
    auto missing = Run(sheet.GetValue("Nowhere", 1, 1));
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->result, "error");
    EXPECT_EQ(missing->msg, "Sheet not found: Nowhere");
    EXPECT_TRUE(console.Contains("json deserialize error: "));

    // The message runs from the first "Exception:" to the next tag or the end of the text, with
    // surrounding white space trimmed. With two exceptions the first one counts. If the marker is
    // missing, or nothing stands between it and the tag, the whole body is returned.
    struct Case {
        const char* body;
        const char* msg;
    } cases[] = {
        {"<html><body><div>Exception:   Bad range \t</div></body></html>", "Bad range"},
        {"<p>Exception: last</p><p>Exception: later</p>", "last"},
        {"no page at all", "no page at all"},
        {"Exception: <b>", "Exception: <b>"},
        {"tail Exception: to the end", "to the end"},
    };
    for (const Case& c : cases) EXPECT_EQ(GoogleSheetManager::GetErrorMsg(c.body), c.msg) << c.body;
}

TEST_F(SheetTest, EmptyAndUnreadableValuesGiveTheDefaults) {
    struct Case {
        const char* reply;
        std::function<void(GoogleSheetManager&, testing_support::CapturingConsole&)> check;
    };
    // The reply is JSON whose value is a string, and for grids and rows that string holds JSON
    // again. So "[1," passes the outer parse and fails only the inner one. Booleans and numbers
    // are read from the string after trimming, and " TRUE " shows that case is ignored.
    const std::vector<Case> cases = {
        {R"({"value": ""})",
         [&](GoogleSheetManager& s, testing_support::CapturingConsole& console) {
             EXPECT_EQ(Run(s.GetRange("T", 1, 1, 1, 1)), std::nullopt);
             // Has to be checked before GetDataRange runs, since that call logs this same text to
             // the same console.
             EXPECT_FALSE(console.Contains("result.value == null")) << "GetRange is silent";
             EXPECT_EQ(Run(s.GetDataRange("T")), std::nullopt);
             EXPECT_TRUE(console.Contains("result.value == null"));
         }},
        {R"({"result": "success"})",
         [&](GoogleSheetManager& s, testing_support::CapturingConsole&) {
             // Here the value key is missing altogether, which gives the same kind of defaults as
             // an empty one: no list, and 0 for a number.
             EXPECT_EQ(Run(s.GetSheetNames()), std::nullopt);
             EXPECT_EQ(Run(s.GetLastRow("T")), 0);
         }},
        {R"({"value": "[1,"})",
         [&](GoogleSheetManager& s, testing_support::CapturingConsole& console) {
             EXPECT_EQ(Run(s.GetRow("T", 1, 1, 1)), std::nullopt);
             EXPECT_TRUE(console.Contains("parse_error")) << "the parse failure, at warning level";
         }},
        {R"({"value": " TRUE "})",
         [&](GoogleSheetManager& s, testing_support::CapturingConsole&) {
             EXPECT_TRUE(Run(s.HasSheet("T")));
         }},
        {R"({"value": "yes"})",
         [&](GoogleSheetManager& s, testing_support::CapturingConsole& console) {
             EXPECT_FALSE(Run(s.HasSheet("T")));
             EXPECT_TRUE(console.Contains("value is no boolean"));
         }},
        {R"({"value": " -12 "})",
         [&](GoogleSheetManager& s, testing_support::CapturingConsole&) {
             EXPECT_EQ(Run(s.GetLastRow("T")), -12);
         }},
        {R"({"value": "99999999999"})",
         [&](GoogleSheetManager& s, testing_support::CapturingConsole&) {
             // 99999999999 is above 2147483647, the largest 32-bit signed number. It gives 0 and
             // is neither cut down nor wrapped round.
             EXPECT_EQ(Run(s.GetLastRow("T")), 0);
         }},
        {R"({"sheetId": "s", "sheetName": "T", "col": 2, "row": 3, "width": 4, "height": 5, "order": "getValue", "result": "success", "msg": "m", "value": "v", "extra": 1})",
         [&](GoogleSheetManager& s, testing_support::CapturingConsole&) {
             // The call takes row before column (3, 2), while the printed record puts col first.
             // The unknown key "extra" is ignored and does not spoil the parse.
             auto data = Run(s.GetValue("T", 3, 2));
             ASSERT_TRUE(data.has_value());
             EXPECT_EQ(data->ToString(),
                       "GoogleData: \nsheetId: s\nsheetName: T\ncol: 2\nrow: 3\nwidth: 4\nheight: 5\n"
                       "order: getValue\nresult: success\nmsg: m\nvalue: v\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // Each case gets its own server with one fixed reply. The request is read before the
        // answer goes out, so the client is not cut off while still sending. The handler answers
        // once per connection, so a case with two calls needs two connections.
        RawSocketServer raw([&](testing_support::RawConnection& connection) {
            connection.ReadRequest();
            connection.Send(Http(c.reply));
        });
        PointAt(raw.Url(sheet_testing::WebAppPath()));
        GoogleSheetManager sheet("s");
        testing_support::CapturingConsole console;
        c.check(sheet, console);
    }
}

TEST_F(SheetTest, AStalledWebAppEndsAtTheTimeOut) {
    RawSocketServer raw(RawSocketServer::Silence());
    // One second in place of the fixture's default of five, to keep the test short.
    PointAt(raw.Url(sheet_testing::WebAppPath()), 1);
    GoogleSheetManager sheet("s");
    auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(sheet.GetFirstEmptyRow("T")), 1);
    auto took = std::chrono::steady_clock::now() - began;
    // The lower bound shows that the client really waited, with 100 ms of slack under the
    // one-second limit. The upper bound lies well below the 20 s at which Finish gives up, so a
    // pass means the client's own time-out ended the request.
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::seconds(10));
}

}  // namespace
