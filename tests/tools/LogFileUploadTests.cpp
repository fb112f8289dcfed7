// The log-file module: names, content, trimming, capture states and the upload against the
// local back-end on a free port.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "platform/util/Compressor.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"
#include "tests/support/TempFolder.h"
#include "tools/logupload/LogFileUpload.h"

namespace {

namespace fs = std::filesystem;
using namespace TivraPlatform::LogFileUploader;

// Supplies the two name parts that the written files start with, "zentra" and "user7", and a
// target on a local port where the connection fails.
struct Address : IAddressData {
    std::string url = "http://127.0.0.1:1/log/zentra/v1/files/upload";
    std::string GetURL() const override { return url; }
    std::string GetRepoId() const override { return "zentra"; }
    std::string GetVarnokId() const override { return "user7"; }
};

// Picks what a dispatch sends: nothing for an empty list, otherwise at most three paths from the
// end of the name order. Names carry a time stamp, so for one user these are the newest.
struct Storage : LogStorageBase {
    std::optional<std::vector<fs::path>> SelectLogFiles(const std::vector<fs::path>& paths) const override {
        if (paths.empty()) return std::nullopt;
        std::vector<fs::path> sorted = paths;
        // Sorting over reverse iterators puts the greatest path first.
        std::sort(sorted.rbegin(), sorted.rend());
        // The size is tested first because resize would fill a shorter list with empty paths.
        if (sorted.size() > 3) sorted.resize(3);
        return sorted;
    }
};

// A writer whose state the tests set by hand: valid decides whether capture can start or dispatch,
// and lines is what ends up in the written file.
struct Writer : LogWriterBase {
    Writer() { SetChild(this); }
    bool valid = true;
    // Shows that waiting for a valid writer leads to one start and not to one for each attempt.
    int starts = 0;
    int stops = 0;
    std::vector<std::string> lines{"alpha", "beta"};
    bool IsValid() const override { return valid; }
    void StartToWrite() override { ++starts; }
    void StopWriting() override { ++stops; }
    std::optional<std::vector<std::string>> GetTargetLogData() override { return lines; }
};

// Sorted by bytes, so comparisons do not depend on the order in which the folder was listed.
std::vector<std::string> Names(const std::vector<fs::path>& paths) {
    std::vector<std::string> names;
    for (const auto& p : paths) names.push_back(p.filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Binary mode keeps line ends as they are, which matters when the content is compared exactly.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 2026-03-04 13:05:06 local at UTC+9.
constexpr std::int64_t kUtcSeconds = 1772629506 - 9 * 3600;

class LogModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Moves the log folder under a temporary root. The setting is global, so TearDown takes it
        // back.
        SetDataFolderForTests(folder.root());
        // 04:05:06 UTC with the offset of nine hours below gives 13:05:06 local time, an hour that
        // tells a 24-hour clock from a 12-hour one.
        pump.clock().SetUtcNow(engine::UtcTime(std::chrono::seconds(kUtcSeconds)));
        pump.clock().SetLocalOffset(std::chrono::hours(9));
    }
    void TearDown() override { SetDataFolderForTests(std::nullopt); }
    fs::path Dir() const { return folder.root() / "LogDumps"; }
    // The folder is created first because opening a stream does not create it. The content is no
    // real archive, which is enough where only names and counts matter.
    void Touch(const std::string& name) {
        fs::create_directories(Dir());
        std::ofstream(Dir() / name) << "x";
    }

    testing_support::TempFolder folder{"logmodule"};
    testing_support::FramePump pump;
    // Shared with the helper under test, while the fixture keeps its own handle to change the
    // state or look at counts.
    std::shared_ptr<Address> address = std::make_shared<Address>();
    std::shared_ptr<Storage> storage = std::make_shared<Storage>();
    std::shared_ptr<Writer> writer = std::make_shared<Writer>();
};

// The clock does not move between the three writes, so they ask for the same name and the later
// two get "-2" and "-3".
TEST_F(LogModuleTest, NameHasTheTwentyFourHourClockTheOffsetAndACollisionSuffix) {
    writer->SetAddress(address);
    EXPECT_EQ(LogWriterBase::TimeStamp(), "20260304130506+09");
    writer->Write();
    ASSERT_EQ(writer->Stop(), TivraModule::TivraConstants::Success);
    writer->Write();
    writer->Stop();
    writer->Write();
    writer->Stop();
    // In the sorted list the suffixed names come first, because '-' is lower than '.' in byte
    // order.
    EXPECT_EQ(Names(storage->FindLogFiles()),
              (std::vector<std::string>{"zentra_user7_20260304130506+09-2.zip", "zentra_user7_20260304130506+09-3.zip",
                                        "zentra_user7_20260304130506+09.zip"}));
    pump.clock().SetLocalOffset(std::chrono::hours(-5));
    // The first 14 characters are the date and time digits, and what follows them is the offset.
    EXPECT_EQ(LogWriterBase::TimeStamp().substr(14), "-05");
}

TEST_F(LogModuleTest, ContentIsGzipOfTheLinesJoinedByLineFeeds) {
    struct Case {
        std::vector<std::string> lines;
        std::string text;
    };
    for (const Case& c : {Case{{"alpha", "beta", "gamma"}, "alpha\nbeta\ngamma"}, Case{{}, ""}}) {
        // Empties the folder so that the file found below is the one of this case.
        fs::remove_all(Dir());
        writer->lines = c.lines;
        writer->Write();
        writer->Stop();
        auto files = storage->FindLogFiles();
        // Ends the test here if the count is wrong, since files[0] is read next.
        ASSERT_EQ(files.size(), 1u);
        // The stock gunzip reads it.
        std::string command = "gunzip -c '" + files[0].string() + "' > '" + (folder.root() / "out.txt").string() + "'";
        // A zero exit status shows that the bytes are gzip data even though the file is named
        // .zip.
        ASSERT_EQ(std::system(command.c_str()), 0);
        // There is no line feed after the last line, and an empty list still gives a file, with
        // empty text.
        EXPECT_EQ(ReadBytes(folder.root() / "out.txt"), c.text);
    }
}

// With 30 files nothing is removed. With 31 one has to go, and ignoring case that is
// "a_1_first.zip"; an order by bytes would have dropped a "B_" name.
TEST_F(LogModuleTest, TrimmingKeepsTheMaximumDroppingTheFirstNameCaseInsensitively) {
    for (int count : {30, 31}) {
        fs::remove_all(Dir());
        Touch("a_1_first.zip");  // sorts first ignoring case, though "B" < "a" by bytes
        // Adding 100 keeps the numbers at three digits, and starting at 1 leaves room for the file
        // above in the total.
        for (int i = 1; i < count; ++i) Touch("B_" + std::to_string(100 + i) + "_x.zip");
        ASSERT_EQ(storage->ControlQuantity(), TivraModule::TivraConstants::Success);
        auto names = Names(storage->FindLogFiles());
        EXPECT_EQ(names.size(), 30u);
        EXPECT_EQ(std::count(names.begin(), names.end(), "a_1_first.zip"), count == 30 ? 1 : 0);
    }
}

// The folder is deleted before each operation, so none can rely on the one before it.
TEST_F(LogModuleTest, MissingFolderIsCreatedByFindTrimAndWrite) {
    EXPECT_FALSE(fs::exists(Dir()));
    storage->FindLogFiles();
    EXPECT_TRUE(fs::is_directory(Dir()));
    fs::remove_all(Dir());
    // Trimming a missing folder reports Fail but leaves the folder in place for next time.
    EXPECT_EQ(storage->ControlQuantity(), TivraModule::TivraConstants::Fail);
    EXPECT_TRUE(fs::is_directory(Dir()));
    fs::remove_all(Dir());
    writer->Write();
    writer->Stop();
    EXPECT_EQ(storage->FindLogFiles().size(), 1u);
}

TEST_F(LogModuleTest, StopWhileOffWritesNothingButTrimsAndDispatchWritesFirstAndCaptureGoesOn) {
    testing_support::CapturingConsole console;
    LogFileUploadHelper helper(address, storage, writer);
    // Three files against a maximum of two: the stop below removes the first name even though no
    // capture was running.
    helper.SetMaxFileCount(2);
    for (const char* name : {"zentra_u_1.zip", "zentra_u_2.zip", "zentra_u_3.zip"}) Touch(name);
    helper.StopLogging();
    EXPECT_EQ(Names(storage->FindLogFiles()), (std::vector<std::string>{"zentra_u_2.zip", "zentra_u_3.zip"}));
    EXPECT_FALSE(helper.IsLogging());

    helper.StartLogging();
    EXPECT_TRUE(helper.IsLogging());
    EXPECT_TRUE(console.Contains("업로드 할 로그를 쓰기 시작합니다."));
    // The address points at a closed port: the request fails later; the file is written now.
    EXPECT_EQ(helper.DispatchLog(nullptr, nullptr), 3);
    EXPECT_EQ(storage->FindLogFiles().size(), 3u);
    // The log shows that writing was stopped to produce the file, so capture must have been
    // started again by the same call.
    EXPECT_TRUE(helper.IsLogging());
    EXPECT_TRUE(console.Contains("로그 쓰기를 멈춥니다."));
    // Runs frames until the request has failed. With null callbacks the console is the place where
    // the outcome shows.
    EXPECT_TRUE(pump.Until([&] { return console.Contains("LogFileUpload Result : ConnectionError"); }));
}

TEST_F(LogModuleTest, StartRetriesEveryFiveSecondsUntilTheWriterIsValid) {
    writer->valid = false;
    LogFileUploadHelper helper(address, storage, writer);
    helper.StartLogging();
    EXPECT_TRUE(helper.IsOnRoutine());
    // Just short of the first retry, so no start may have happened yet.
    pump.Seconds(4.9);
    EXPECT_EQ(writer->starts, 0);
    writer->valid = true;
    // This passes the five-second mark, at 5.1 seconds. The writer became valid before it but is
    // not noticed until the retry.
    pump.Seconds(0.2);
    EXPECT_EQ(writer->starts, 1);
    EXPECT_FALSE(helper.IsOnRoutine());
    EXPECT_TRUE(helper.IsLogging());
    // Without a valid writer nothing can be dispatched.
    writer->valid = false;
    EXPECT_EQ(helper.DispatchLog(nullptr, nullptr), TivraModule::TivraConstants::Fail);
}

// Works on a path and bytes alone, without reading a file. The user name ends at the second
// underscore, so "zentra_abc_def_..." gives "abc" and not "abc_def".
TEST(LogFormTest, FieldsInOrderWithTheUserNameBetweenTheFirstTwoUnderscores) {
    auto form = FileDispatcher::BuildForm("/x/zentra_abc_def_20260101+00.zip", {1, 2, 3});
    ASSERT_TRUE(form);
    // The fields are read by index below, so a wrong count ends the test.
    ASSERT_EQ(form->size(), 2u);
    EXPECT_EQ((*form)[0].name, "file");
    EXPECT_EQ((*form)[0].fileName, "zentra_abc_def_20260101+00.zip");
    EXPECT_EQ((*form)[0].contentType, "application/zip");
    EXPECT_EQ((*form)[0].data, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ((*form)[1].name, "username");
    EXPECT_EQ(std::string((*form)[1].data.begin(), (*form)[1].data.end()), "abc");
    // With a single underscore no user name can be cut out, and no form is built.
    EXPECT_FALSE(FileDispatcher::BuildForm("/x/zentra_nosecond.zip", {}));
}

}  // namespace
