// The QA spreadsheet web app on its own: a round trip per order over SQLite, its error
// pages, names that look like SQL or markup, and the size caps.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/Backend.h"
#include "server/SheetWebApp.h"
#include "server/Wire.h"
#include "tests/support/TempFolder.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Builds a backend with its own database folder for each test and talks to it over real HTTP.
// Order is for requests that should succeed and returns the reply record; ErrorOf is for those
// that should fail and returns the message taken from the error page.
class SheetWebAppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TivraBackend::BackendOptions options;
        options.dataFile = folder.root() / "backend.db";
        options.settings.requestKey = "62q48qxdthxv7nr3";
        // Both caps are set low so that small inputs pass them: a value of 5000 characters is over
        // 4096 bytes, and 60 cells are over 50.
        options.settings.all["sheetWebAppMaxBytes"] = 4096;
        options.settings.all["sheetWebAppMaxCells"] = 50;
        // The callback writes to members of the fixture, and a test reads the same log, so both
        // sides take the mutex.
        options.log = [this](const std::string& line) {
            std::lock_guard lock(mutex);
            log.push_back(line);
        };
        backend = std::make_unique<TivraBackend::Backend>(options);
        // The web app is added to the finished backend before Start, so its route is there for the
        // first request.
        TivraBackend::RegisterSheetWebApp(*backend);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // backend that did not start.
        ASSERT_TRUE(backend->Start());
    }
    // The log callback uses the mutex and the log, which are declared after the backend and
    // therefore destroyed before it. Stopping here comes before either of them is gone.
    void TearDown() override { backend->Stop(); }

    // An id of 72 characters is accepted as a deployment id, whereas the id "short" used further
    // down gets 404.
    static std::string Path() {
        return std::string(TivraBackend::SheetWebAppPrefix) + std::string(72, 'a') + "/exec";
    }
    // Names and values are both encoded, so a "&" or "=" inside a value cannot start a new field.
    // The fields order=setValue and value=x&y become "order=setValue&value=x%26y".
    static std::string Encode(const Fields& fields) {
        std::string body;
        for (const auto& [name, value] : fields) {
            if (!body.empty()) body += "&";
            body += TivraBackend::Wire::PercentEncode(name) + "=" + TivraBackend::Wire::PercentEncode(value);
        }
        return body;
    }
    // Opens a new client for each request. The result is empty when no response arrived, so
    // callers must test it before they read the status.
    httplib::Result PostBody(const std::string& body, const std::string& path = Path()) {
        httplib::Client client("127.0.0.1", backend->port());
        return client.Post(path, body, "application/x-www-form-urlencoded");
    }
    // The reply record; a failed test when the answer is no record.
    nlohmann::json Order(const std::string& order, Fields further, const std::string& sheetId = "book") {
        Fields fields{{"order", order}, {"sheetId", sheetId}};
        for (auto& field : further) fields.push_back(std::move(field));
        auto result = PostBody(Encode(fields));
        if (!result || result->status != 200) {
            ADD_FAILURE() << order << ": no answer";
            return nullptr;
        }
        auto reply = nlohmann::json::parse(result->body, nullptr, false);
        // Error pages come with status 200 too, so the check above lets them through. They are
        // noticed here, because HTML does not parse as JSON.
        if (reply.is_discarded()) ADD_FAILURE() << order << ": " << result->body;
        return reply;
    }
    // Cuts out the text between "Exception: " and the next "<". From "Exception: Sheet not found:
    // Nope</div>" it returns "Sheet not found: Nope". Problems on the way are returned as text, so
    // they appear in the caller's failed comparison.
    std::string ErrorOf(const Fields& fields) {
        auto result = PostBody(Encode(fields));
        if (!result) return "no answer";
        EXPECT_EQ(result->status, 200) << "answered like the real web app";
        EXPECT_NE(result->get_header_value("Content-Type").find("text/html"), std::string::npos);
        std::size_t at = result->body.find("Exception: ");
        if (at == std::string::npos) return "no exception in " + result->body;
        // 11 is the length of "Exception: " with its blank. If no "<" follows, the count becomes
        // huge and substr stops at the end of the body.
        at += 11;
        return result->body.substr(at, result->body.find('<', at) - at);
    }

    // Declared before the backend and so destroyed after it: the database file keeps its folder as
    // long as the backend exists.
    testing_support::TempFolder folder{"sheetwebapp"};
    std::unique_ptr<TivraBackend::Backend> backend;
    std::mutex mutex;
    std::vector<std::string> log;
};

TEST_F(SheetWebAppTest, EveryOrderRoundTripsOverTheStoredTabs) {
    EXPECT_EQ(Order("hasSheet", {{"sheetName", "Runs"}})["value"], "false");
    auto created = Order("createSheet", {{"sheetName", "Runs"}});
    EXPECT_EQ(created["result"], "success");
    EXPECT_EQ(created["order"], "createSheet");
    EXPECT_EQ(created["sheetId"], "book");
    EXPECT_EQ(Order("hasSheet", {{"sheetName", "Runs"}})["value"], "true");
    // An empty tab has last row 0, yet its data range is still one blank cell and not an empty
    // array.
    EXPECT_EQ(Order("getLastRow", {{"sheetName", "Runs"}})["value"], "0");
    EXPECT_EQ(Order("getDataRange", {{"sheetName", "Runs"}})["value"], R"([[""]])");

    // Writes a block with its upper left corner at row 2, column 2. The null falls on row 3,
    // column 2 and reads back as an empty text.
    Order("setRange",
          {{"sheetName", "Runs"}, {"row", "2"}, {"col", "2"}, {"value", R"([["a","b"],[null,"d"]])"}});
    // The 7 is sent as a number and comes back as the text "7" in getRow below.
    Order("setRow", {{"sheetName", "Runs"}, {"row", "5"}, {"col", "1"}, {"value", R"(["x",7,"z"])"}});
    Order("setCol", {{"sheetName", "Runs"}, {"row", "1"}, {"col", "4"}, {"value", R"(["c1","c2"])"}});
    // The value begins like a JSON array but does not parse. setValue has to store it as plain
    // text.
    Order("setValue", {{"sheetName", "Runs"}, {"row", "1"}, {"col", "1"}, {"value", "[not json]"}});
    // Colours rows 6 and 7 in columns 1 and 2, below the last row with a value, so that getLastRow
    // and getDataRange can show that colour alone does not count.
    Order("setColor", {{"sheetName", "Runs"},
                       {"row", "6"},
                       {"col", "1"},
                       {"width", "2"},
                       {"height", "2"},
                       {"value", "#00ff00"}});

    auto range = Order("getRange",
                       {{"sheetName", "Runs"}, {"row", "2"}, {"col", "2"}, {"width", "2"}, {"height", "2"}});
    EXPECT_TRUE(range["value"].is_string()) << "arrays travel as JSON text";
    EXPECT_EQ(range["value"], R"([["a","b"],["","d"]])");
    EXPECT_EQ(range["row"], 2);
    // Asks for one cell more than was written. Cells without a value fill up the requested width
    // or height as empty texts.
    EXPECT_EQ(Order("getRow", {{"sheetName", "Runs"}, {"row", "5"}, {"col", "1"}, {"width", "4"}})["value"],
              R"(["x","7","z",""])");
    EXPECT_EQ(Order("getCol", {{"sheetName", "Runs"}, {"row", "1"}, {"col", "4"}, {"height", "3"}})["value"],
              R"(["c1","c2",""])");
    EXPECT_EQ(Order("getValue", {{"sheetName", "Runs"}, {"row", "1"}, {"col", "1"}})["value"], "[not json]");
    EXPECT_EQ(Order("getLastRow", {{"sheetName", "Runs"}})["value"], "5")
        << "coloured empty cells hold no value";
    // Reads the table directly to see the stored colour. Row 7, column 2 is the lower right corner
    // of the coloured block, so a block that came out too small would be noticed.
    auto colours = backend->store().Query(
        "SELECT color FROM sheet_cells WHERE spreadsheet = 'book' AND tab = 'Runs' AND row = 7 AND col = 2");
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(TivraBackend::Store::Text(colours[0][0]), "#00ff00");
    auto data =
        nlohmann::json::parse(Order("getDataRange", {{"sheetName", "Runs"}})["value"].get<std::string>());
    // Five rows because of setRow at row 5, four columns because of setCol at column 4.
    EXPECT_EQ(data.size(), 5u);
    EXPECT_EQ(data[0].size(), 4u);

    // The value tells whether a tab was created, so an existing tab gives "false" and not an error
    // page, unlike createSheet. The delete order below reports in the same way whether there was a
    // tab to delete.
    EXPECT_EQ(Order("createSheetIfNotExist", {{"sheetName", "Runs"}})["value"], "false");
    EXPECT_EQ(Order("createSheetIfNotExist", {{"sheetName", "More"}})["value"], "true");
    EXPECT_EQ(Order("getSheetNames", {})["value"], R"(["Runs","More"])");
    EXPECT_EQ(Order("getSheetNames", {}, "other book")["value"], "[]") << "each spreadsheet its own tabs";
    EXPECT_EQ(Order("deleteSheetIfExist", {{"sheetName", "Runs"}})["value"], "true");
    EXPECT_EQ(Order("deleteSheetIfExist", {{"sheetName", "Runs"}})["value"], "false");
    // Cells are found by tab name. If they outlived their tab, they could turn up again in a new
    // tab called the same.
    EXPECT_TRUE(backend->store().Query("SELECT 1 FROM sheet_cells WHERE tab = 'Runs'").empty());
}

TEST_F(SheetWebAppTest, FailuresAnswerWithTheErrorPage) {
    Order("createSheet", {{"sheetName", "T"}});
    // Row 0 can be read as a number and fails the range check, while "1x" and 99999999999 already
    // fail as numbers and get the shorter message. The getRange case asks for 10 times 6, that is
    // 60 cells, against the cap of 50.
    struct Case {
        Fields fields;
        const char* message;
    } cases[] = {
        {{{"order", "dropTables"}, {"sheetId", "book"}}, "Unknown order: dropTables"},
        {{{"order", "getLastRow"}, {"sheetId", "book"}, {"sheetName", "Nope"}}, "Sheet not found: Nope"},
        {{{"order", "getValue"}, {"sheetId", "book"}, {"sheetName", "T"}, {"row", "1x"}, {"col", "1"}},
         "Invalid argument: row"},
        {{{"order", "getValue"}, {"sheetId", "book"}, {"sheetName", "T"}, {"row", "0"}, {"col", "1"}},
         "Invalid argument: row is out of range"},
        {{{"order", "getValue"},
          {"sheetId", "book"},
          {"sheetName", "T"},
          {"row", "99999999999"},
          {"col", "1"}},
         "Invalid argument: row"},
        {{{"order", "setRow"},
          {"sheetId", "book"},
          {"sheetName", "T"},
          {"row", "1"},
          {"col", "1"},
          {"value", "[1,"}},
         "Invalid argument: value is no JSON"},
        {{{"order", "hasSheet"}, {"sheetName", "T"}}, "Missing parameter: sheetId"},
        {{{"order", "createSheet"}, {"sheetId", "book"}, {"sheetName", "T"}},
         "A sheet with the name &quot;T&quot; already exists. Please enter another name."},
        {{{"order", "getRange"},
          {"sheetId", "book"},
          {"sheetName", "T"},
          {"row", "1"},
          {"col", "1"},
          {"width", "10"},
          {"height", "6"}},
         "The range holds more cells than this web app allows"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.fields), c.message);

    // An id of the wrong form gets a real 404. ErrorOf cannot be used for it, because it expects
    // status 200 with an HTML page.
    auto wrongId = PostBody(Encode({{"order", "getSheetNames"}, {"sheetId", "book"}}),
                            std::string(TivraBackend::SheetWebAppPrefix) + "short/exec");
    ASSERT_TRUE(wrongId);
    EXPECT_EQ(wrongId->status, 404);
}

TEST_F(SheetWebAppTest, NamesThatLookLikeSqlOrMarkupAreStoredAsText) {
    // A quote that would end an SQL literal, markup characters and non-ASCII text. Each one serves
    // as tab name and as cell value, so both ways into the database and back are covered.
    for (const std::string& name :
         {std::string("x'); DROP TABLE sheet_cells; --"), std::string("a\"b<c>&d"), std::string("탭 이름")}) {
        SCOPED_TRACE(name);
        Order("createSheet", {{"sheetName", name}});
        Order("setValue", {{"sheetName", name}, {"row", "1"}, {"col", "1"}, {"value", name}});
        EXPECT_EQ(Order("getValue", {{"sheetName", name}, {"row", "1"}, {"col", "1"}})["value"], name);
        EXPECT_EQ(Order("hasSheet", {{"sheetName", name}})["sheetName"], name);
    }
    // The page escapes the name, so no raw "<" stands inside the message and ErrorOf finds its end
    // at the page's own tag.
    EXPECT_EQ(ErrorOf({{"order", "getLastRow"}, {"sheetId", "book"}, {"sheetName", "<b>bold</b>"}}),
              "Sheet not found: &lt;b&gt;bold&lt;/b&gt;")
        << "the message ends at the next markup, not at a name's own";
    // The log names no field value.
    std::lock_guard lock(mutex);
    // The backend is still running while the log is searched, hence the lock held over the loop.
    for (const auto& line : log) EXPECT_EQ(line.find("DROP TABLE"), std::string::npos) << line;
}

TEST_F(SheetWebAppTest, ABodyOverTheCapGetsTheErrorPageAndStoresNothing) {
    Order("createSheet", {{"sheetName", "T"}});
    // The value alone is longer than the 4096 bytes allowed for the whole body.
    std::string big(5000, 'x');
    EXPECT_EQ(ErrorOf({{"order", "setValue"},
                       {"sheetId", "book"},
                       {"sheetName", "T"},
                       {"row", "1"},
                       {"col", "1"},
                       {"value", big}}),
              "The request is larger than this web app allows");
    // Sixty short texts stay far below 4096 bytes even when escaped, so here it is the cap of 50
    // cells that refuses the request.
    EXPECT_EQ(ErrorOf({{"order", "setRow"},
                       {"sheetId", "book"},
                       {"sheetName", "T"},
                       {"row", "1"},
                       {"col", "1"},
                       {"value", nlohmann::json(std::vector<std::string>(60, "v")).dump()}}),
              "The range holds more cells than this web app allows");
    // Still 0, so neither of the two refused requests wrote a part of its data.
    EXPECT_EQ(Order("getLastRow", {{"sheetName", "T"}})["value"], "0");
}

}  // namespace
