// The sheet loggers over the local back-end's web app: where the solver logger's header and
// records land, what it refuses, and the play recorder and its cheat-pad view.
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/GameObject.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/InputField.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/TempFolder.h"
#include "tests/tools/SheetTestSupport.h"
#include "tools/sheets/PlayRecordView.h"
#include "tools/sheets/SheetLoggers.h"

namespace {

using namespace TivraModule::GoogleSpreadSheet;
using sheet_testing::SheetTest;

// A record whose cells are given by the test. The other members return fixed values because these
// tests look only at the cells that reach the sheet.
class Record : public IBaseSheetData {
  public:
    explicit Record(std::vector<std::string> values) : values_(std::move(values)) {}
    std::vector<std::string> GetValue() const override { return values_; }
    std::int32_t LevelIndex() const override { return 0; }
    std::string EndResult() const override { return ""; }
    std::int32_t InitialMoveCount() const override { return 0; }
    std::int32_t UsedMoveCount() const override { return 0; }

  private:
    std::vector<std::string> values_;
};

std::shared_ptr<const IBaseSheetData> Rec(std::vector<std::string> values) {
    return std::make_shared<Record>(std::move(values));
}

class SheetLoggerTest : public SheetTest {
  protected:
    // Rows 1..n of the tab, three columns.
    Grid Rows(const std::string& tab, int n) {
        // The arguments are row 1, column 1, width 3 and height n. A failed read becomes an empty
        // grid, so the comparison in the test fails with a readable difference.
        return Run(reader.GetRange(tab, 1, 1, 3, n)).value_or(Grid{});
    }
    // Takes the first field's value of each request, which relies on the client sending the order
    // first. A request without fields gives an empty entry, so the positions still match the
    // requests.
    std::vector<std::string> Orders() {
        std::vector<std::string> orders;
        for (const auto& form : Forms()) orders.push_back(form.empty() ? "" : form[0].second);
        return orders;
    }
    // Uses the same spreadsheet id as the loggers under test, so it sees what they write. Its own
    // calls are recorded by the server too and count in Forms() and Orders().
    GoogleSheetManager reader{"qa"};
};

// On a new tab the offset is 0, so the row numbers passed to SetRow are the real ones: the header
// takes row 1 and the records rows 2 and 3.
TEST_F(SheetLoggerTest, ANewTabGetsTheHeaderAtRowOneAndRecordsBelowIt) {
    SolverResultLogger logger("qa");
    Run(logger.Create("Fresh", Rec({"level", "result", "moves"})));
    EXPECT_EQ(logger.columnOffset(), 0);
    Run(logger.SetRow(2, 1, Rec({"1", "clear", "12"})));
    Run(logger.SetRow(3, 1, Rec({"2", "fail", "30"})));
    EXPECT_EQ(Rows("Fresh", 3),
              (Grid{{"level", "result", "moves"}, {"1", "clear", "12"}, {"2", "fail", "30"}}));
}

// Despite its name, columnOffset() moves rows. It is the last row less one, and never below 0: a
// last row of 10 gives 9, so a record for row 2 lands in row 11. Last rows 1 and 0 both give 0,
// and the record goes straight below the header in row 2.
TEST_F(SheetLoggerTest, AnExistingTabIsAppendedBelowItsLastRowAndItsHeaderWrittenAgain) {
    struct Case {
        int lastRow;
        int offset;
    } cases[] = {{10, 9}, {0, 0}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastRow);
        const std::string tab = "Old" + std::to_string(c.lastRow);
        Run(reader.CreateSheet(tab));
        // One cell is enough to set the last row. For 0 the tab exists but stays empty.
        if (c.lastRow > 0) Run(reader.SetValue(tab, c.lastRow, 1, "old"));
        SolverResultLogger logger("qa");
        Run(logger.Create(tab, Rec({"h1", "h2"})));
        EXPECT_EQ(logger.columnOffset(), c.offset);
        Run(logger.SetRow(2, 1, Rec({"r1", "r2"})));
        EXPECT_EQ(Rows(tab, 1)[0], (Row{"h1", "h2", ""}));
        EXPECT_EQ(Run(reader.GetRow(tab, 2 + c.offset, 1, 2)), (Row{"r1", "r2"}));
    }
}

// Create is started but not awaited, so SetRow is called before the offset is known. The last row
// is 5, the offset becomes 4, and the record belongs in row 2 + 4 = 6; a write that did not wait
// would go to row 2, among the old rows.
TEST_F(SheetLoggerTest, AWriteIssuedWhileMeasuringWaitsForTheOffset) {
    Run(reader.CreateSheet("Busy"));
    Run(reader.SetValue("Busy", 5, 1, "old"));
    SolverResultLogger logger("qa");
    auto create = logger.Create("Busy", nullptr);
    EXPECT_TRUE(logger.busy());
    auto write = logger.SetRow(2, 1, Rec({"late"}));
    Finish(create);
    Finish(write);
    // Finish checks only that the task ended. A fault would go unnoticed without this line,
    // because the task does not pass through Run, which rethrows.
    EXPECT_FALSE(write.IsFaulted());
    EXPECT_EQ(Run(reader.GetRow("Busy", 6, 1, 1)), (Row{"late"}));
}

TEST_F(SheetLoggerTest, ALoggerWithoutCreateOrWithAnUnmeasuredTabWritesNothing) {
    SolverResultLogger idle("qa");
    Run(idle.SetRow(2, 1, Rec({"x"})));
    Run(idle.SetRange(2, 1, {Rec({"x"})}));
    EXPECT_TRUE(Forms().empty());

    // Makes every POST to the web app fail. The logger must then treat the tab as unknown, not as
    // missing: taking it for new would put the header and rows over whatever it already holds. The
    // failed request is still recorded, so hasSheet shows up as the only order.
    TivraBackend::Fault fault;
    fault.method = "POST";
    fault.path = sheet_testing::WebAppPath();
    fault.times = TivraBackend::Fault::Always;
    server.AddFault(fault);
    testing_support::CapturingConsole console;
    SolverResultLogger logger("qa");
    Run(logger.Create("Unknown", Rec({"h"})));
    Run(logger.SetRow(2, 1, Rec({"x"})));
    Run(logger.SetRange(2, 1, {Rec({"x"})}));
    EXPECT_EQ(Orders(), std::vector<std::string>{"hasSheet"})
        << "no header, no rows over a tab it could not count";
    EXPECT_TRUE(console.Contains("could not be measured"));
}

// All records go out in one request. The first has four cells, so the block is four wide and the
// fifth cell of the second record is cut off. A record shorter than the first cannot fill its row
// and is refused, as is an empty list.
TEST_F(SheetLoggerTest, SetRangeWritesOneBlockAsWideAsTheFirstRecordAndRefusesShortOrEmptyLists) {
    SolverResultLogger logger("qa");
    Run(logger.Create("Block", nullptr));
    server.ClearRequests();
    Run(logger.SetRange(
        2, 1, {Rec({"a", "b", "c", "d"}), Rec({"e", "f", "g", "h", "dropped"}), Rec({"i", "j", "k", "l"})}));
    auto forms = Forms();
    ASSERT_EQ(forms.size(), 1u);
    // Index 5 is the value field, after order, sheetId, sheetName, row and col.
    EXPECT_EQ(forms[0][5].second, R"([["a","b","c","d"],["e","f","g","h"],["i","j","k","l"]])");

    server.ClearRequests();
    EXPECT_THROW(Run(logger.SetRange(2, 1, {})), std::invalid_argument);
    EXPECT_THROW(Run(logger.SetRange(2, 1, {Rec({"a", "b"}), Rec({"c"})})), std::invalid_argument);
    EXPECT_TRUE(Forms().empty()) << "refused before anything is sent";
}

class FixedHandler : public IPlayRecordHandler {
  public:
    std::string GetGoogleSheetId() override { return "plays"; }
};

// The manager is a single instance shared by the whole process, so it is reset before and after
// each test; otherwise a handler, header or running record would leak into the next one.
class PlayRecordTest : public SheetLoggerTest {
  protected:
    void SetUp() override {
        SheetLoggerTest::SetUp();
        Manager().ResetForTests();
        // Comes after the reset, which also drops the handler.
        Manager().SetPlayRecordHandler(std::make_shared<FixedHandler>());
    }
    void TearDown() override {
        Manager().ResetForTests();
        SheetLoggerTest::TearDown();
    }
    static PlayRecordManager& Manager() { return PlayRecordManager::Instance(); }
    // Until the logger has measured its tab and the header (when there is one) is written.
    void StartAndWait(const std::string& tab) {
        server.ClearRequests();
        // Counted for a tab that does not exist yet: two requests to look for it and create it,
        // and a third when there is a header to write.
        const std::size_t requests = Manager().SheetHeader ? 3 : 2;
        Manager().StartRecord(tab);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The logger is tested for null first, as the calls after it go through the pointer. Being
        // idle is not enough on its own; the request count makes sure that the header has been
        // sent too.
        while ((!Manager().logger() || Manager().logger()->busy() ||
                server.backend().Requests().size() < requests) &&
               std::chrono::steady_clock::now() < until) {
            pump.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A request is counted when it arrives, perhaps before its reply is back, so a few more
        // frames follow.
        pump.Frames(3);
    }
    GoogleSheetManager plays{"plays"};
};

TEST_F(PlayRecordTest, RecordsFollowTheHeaderOneRowEachAwaitedOrNot) {
    // Set before the start, because StartAndWait counts its requests by it and the header is
    // written when recording begins.
    Manager().SheetHeader = Rec({"stage", "score"});
    Manager().SendLog(Rec({"too", "early"}));
    EXPECT_EQ(Manager().recordRow(), 2) << "not recording: nothing sent, the row unchanged";
    StartAndWait("Session");
    EXPECT_TRUE(Manager().IsActive());
    Run(Manager().SendLog(Rec({"1", "100"})));
    // Two sends overlap on purpose. Each must take its row when it is called, not when it ends, or
    // both would write to the same one. From row 2, three records use rows 2, 3 and 4 and leave
    // the counter at 5.
    auto first = Manager().SendLog(Rec({"2", "200"}));
    auto second = Manager().SendLog(Rec({"3", "300"}));
    Finish(first);
    Finish(second);
    EXPECT_EQ(Manager().recordRow(), 5);
    EXPECT_EQ(Run(plays.GetRange("Session", 1, 1, 2, 4)),
              (Grid{{"stage", "score"}, {"1", "100"}, {"2", "200"}, {"3", "300"}}));

    Manager().StopRecord();
    EXPECT_FALSE(Manager().IsActive());
    server.ClearRequests();
    Run(Manager().SendLog(Rec({"after", "stop"})));
    EXPECT_TRUE(Forms().empty());
    EXPECT_EQ(Manager().recordRow(), 5);
}

TEST_F(PlayRecordTest, StartWhileActiveStartsOverAndNoHandlerMakesNoLogger) {
    StartAndWait("One");
    Run(Manager().SendLog(Rec({"a"})));
    auto firstLogger = Manager().logger();
    // No stop is needed in between: a second start brings a new logger and sets the row back to 2.
    StartAndWait("Two");
    EXPECT_NE(Manager().logger(), firstLogger);
    EXPECT_EQ(Manager().recordRow(), 2);
    Run(Manager().SendLog(Rec({"b"})));
    EXPECT_EQ(Run(plays.GetRow("Two", 2, 1, 1)), (Row{"b"}));

    Manager().ResetForTests();
    // The reset took the handler away, so there is no sheet id and no logger. StartAndWait would
    // sit out its full 20 s here, hence the plain call.
    Manager().StartRecord("Three");
    pump.Frames(3);
    EXPECT_TRUE(Manager().IsActive()) << "marked active all the same";
    EXPECT_EQ(Manager().logger(), nullptr);
    server.ClearRequests();
    Run(Manager().SendLog(Rec({"c"})));
    EXPECT_TRUE(Forms().empty());
}

// The default tab name is the product name without its spaces, a colon and the day. The settings
// file must be written before Initialize, which reads the product name from it.
TEST_F(PlayRecordTest, TheViewNamesTheTabByProductAndDayAndLocksItWhileRecording) {
    testing_support::TempFolder assets("playrecord-assets");
    assets.Write("EngineSettings.json", R"({"productName": "A B"})");
    engine::ApplicationInfo::Initialize(assets.root(), {"test"});
    pump.clock().SetUtcNow(engine::UtcTime(std::chrono::seconds(1797552000)));  // 2026-12-18 00:00 UTC
    pump.clock().SetLocalOffset(std::chrono::hours(9));
    EXPECT_EQ(PlayRecordView::DefaultSheetName(), "AB:2026-12-18");

    engine::GameObject* root = engine::GameObject::Create("PlayRecordView");
    // Kept inactive while it is put together, so the view starts only once its field and both
    // buttons are in place.
    root->SetActive(false);
    auto* field = root->AddComponent<engine::InputField>();
    for (const char* name : {PlayRecordView::StartPath, PlayRecordView::StopPath}) {
        engine::GameObject* button = engine::GameObject::Create(name);
        button->transform()->SetParent(root->transform(), false);
        button->AddComponent<engine::Button>();
    }
    auto* view = root->AddComponent<PlayRecordView>();
    view->sheetName = field;
    root->SetActive(true);
    EXPECT_EQ(field->text(), "AB:2026-12-18");
    EXPECT_TRUE(field->interactable());

    field->SetText("QA run");
    root->transform()->Find(PlayRecordView::StartPath)->gameObject()->GetComponent<engine::Button>()->Press();
    EXPECT_TRUE(Manager().IsActive());
    EXPECT_FALSE(field->interactable()) << "the tab name is fixed while recording";
    root->transform()->Find(PlayRecordView::StopPath)->gameObject()->GetComponent<engine::Button>()->Press();
    EXPECT_FALSE(Manager().IsActive());
    EXPECT_TRUE(field->interactable());
    pump.Frames(3);
    engine::DestroyImmediate(root);
    // The application info is global and would otherwise carry this product name into later tests.
    engine::ApplicationInfo::ResetForTests();
}

}  // namespace
