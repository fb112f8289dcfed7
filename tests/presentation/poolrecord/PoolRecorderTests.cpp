// The pool usage recorders fed by a real pool: the deep records and their peak summary,
// the simple counts that leave warm-ups out, the profile texts, the day's file names and
// indexes (never replacing a file, also with writers racing), reading the summary back,
// and the record-mode switches that attach them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraException.h"
#include "platform/configuration/Configuration.h"
#include "presentation/pool/Pool.h"
#include "presentation/poolrecord/PoolRecordManager.h"
#include "presentation/poolrecord/PoolRecorder.h"
#include "presentation/poolrecord/PoolSimpleRecorder.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

namespace fs = std::filesystem;
using TivraModule::Pool;
using TivraModule::PoolManager;
using TivraModule::PoolRecorder;
using TivraModule::PoolRecordManager;
using TivraModule::PoolSetting;
using TivraModule::PoolSimpleRecorder;
using TivraModule::TivraException;
using Config = TivraModule::ConfigurationSystem::Configuration;
using Pair = std::pair<int, int>;

// 2026-01-01 at the given local time (the fake clock's offset is 0).
engine::UtcTime At(int hour, int minute, int second) {
    // Hours may go past 23 to reach a later day: At(24 + 8, 0, 0) is 08:00 on the 2nd. At(13, 5,
    // 9) adds 46800 + 300 + 9 seconds to the start of the day.
    return engine::UtcTime(std::chrono::seconds(1767225600 + hour * 3600 + minute * 60 + second));
}

// A file that cannot be opened reads as an empty string and not as an error, so a comparison with
// expected contents also covers its existence.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives each test a pool with two templates, a fixed clock and a folder without records. The files
// are really written to the persistent data path, so they are removed both before and after a
// test.
class PoolRecorderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
        TivraModule::Debugger::SetCurrentLogLevel(TivraModule::LogLevel::Verbose);
        TivraModule::Recycler::EnsureRegistered();
        engine::TemplateRegistry::RegisterTemplate(
            "Tile", R"({"name": "Tile", "components": [{"type": "KVRecycler"}]})");
        engine::TemplateRegistry::RegisterTemplate(
            "Spark", R"({"name": "Spark", "components": [{"type": "KVRecycler"}]})");
        auto setting = std::make_shared<PoolSetting>();
        setting->templates = {"Tile", "Spark"};
        PoolManager::SetSettingOverride(setting);
        PoolRecordManager::Install();
        folder_ = engine::ApplicationInfo::persistentDataPath();
        // Needs folder_ from the line above. It clears what an interrupted run may have left,
        // which would shift the file indexes the tests expect.
        RemoveRecords();
        // File names carry the clock's day, so this is what makes them end in 20260101.
        pump_.clock().SetUtcNow(At(9, 0, 0));
    }
    void TearDown() override {
        // The managers go first, before the setting and the recorder factory are taken away, so
        // that the next test starts with a new manager.
        for (PoolManager* manager : engine::FindObjectsOfType<PoolManager>(true))
            engine::DestroyImmediate(manager->gameObject());
        PoolManager::SetSettingOverride(nullptr);
        PoolManager::SetRecorderFactory({});
        RemoveRecords();
    }
    void RemoveRecords() const {
        // The error_code overloads turn a missing folder into an empty loop and a failed removal
        // into a skipped one, where the plain overloads would throw.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder_, ec)) {
            if (entry.path().filename().string().find("pool_") != std::string::npos)
                fs::remove(entry.path(), ec);
        }
    }
    // Returns every name in the folder, not only the recorders' files, so the tests that compare
    // the whole set also notice anything unexpected written there.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder_, ec))
            names.insert(entry.path().filename().string());
        return names;
    }
    // A pool whose recorder the switches chose.
    template <typename R>
    std::shared_ptr<R> StartPool(bool simple) {
        // Both switches are set before GetRecorder is called, since the recorder is chosen from
        // them. If the chosen one is not an R the cast gives null, which the callers check first.
        Config::Set<bool>("KVPoolRecordModeToDevice", true);
        Config::Set<bool>("KVPoolRecordSimpleMode", simple);
        return std::dynamic_pointer_cast<R>(Pool::GetRecorder());
    }
    // Flattens one item's records to (active, inactive) in the order they were made. An item
    // without records gives an empty list.
    static std::vector<Pair> Pairs(const PoolRecorder& recorder, const std::string& item) {
        std::vector<Pair> out;
        for (const auto& [name, list] : recorder.recordsDictionary()) {
            if (name != item) continue;
            for (const auto& record : list) out.emplace_back(record.activeCount(), record.inactiveCount());
        }
        return out;
    }

    testing_support::FramePump pump_;
    testing_support::CapturingConsole console_;
    fs::path folder_;
};

TEST_F(PoolRecorderTest, TheRecordModeSwitchesChooseTheRecorder) {
    struct Case {
        bool toDevice;
        bool simple;
        const char* expected;
    };
    // The first switch turns recording on at all; the second only picks the kind, and has no
    // effect while the first is off.
    for (const Case& c : {Case{false, false, "none"}, Case{false, true, "none"}, Case{true, false, "deep"},
                          Case{true, true, "simple"}}) {
        Config::Set<bool>("KVPoolRecordModeToDevice", c.toDevice);
        Config::Set<bool>("KVPoolRecordSimpleMode", c.simple);
        const auto& recorder = Pool::GetRecorder();
        std::string kind = recorder == nullptr                                       ? "none"
                           : std::dynamic_pointer_cast<PoolSimpleRecorder>(recorder) ? "simple"
                           : std::dynamic_pointer_cast<PoolRecorder>(recorder)       ? "deep"
                                                                                     : "other";
        EXPECT_EQ(kind, c.expected) << c.toDevice << c.simple;
        // The manager is destroyed after each case so that the next GetRecorder call chooses again
        // from the new switches.
        for (PoolManager* manager : engine::FindObjectsOfType<PoolManager>(true))
            engine::DestroyImmediate(manager->gameObject());
    }
}

TEST_F(PoolRecorderTest, DeepRecordsFollowWarmUpHandOutAndReturnAndKeepThePeakOverAClear) {
    auto recorder = StartPool<PoolRecorder>(false);
    ASSERT_NE(recorder, nullptr);
    Pool::WarmUpItem("Tile", 3);
    engine::GameObject* first = Pool::GetItem("Tile");
    Pool::GetItem("Tile");
    Pool::Abandon(first);
    // Three warm-ups raise the inactive count to 3, two hand-outs move items across to (2, 1), and
    // one return gives (1, 2). The sum stays 3 after the warm-up, and that peak is what the
    // summary reports.
    EXPECT_EQ(Pairs(*recorder, "Tile"), (std::vector<Pair>{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {2, 1}, {1, 2}}));
    EXPECT_EQ(recorder->Summary(), (std::vector<PoolSetting::WarmUpInfo>{{"Tile", 3}}));

    Pool::GetItem("Spark");  // made for the hand-out, so a list exists
    // An item made for a hand-out leaves two records: the creation as inactive (0, 1), then the
    // hand-out (1, 0).
    EXPECT_EQ(Pairs(*recorder, "Spark"), (std::vector<Pair>{{0, 1}, {1, 0}}));
    Pool::ClearPool(true);
    EXPECT_EQ(Pairs(*recorder, "Tile").back(), Pair(0, 0));
    EXPECT_EQ(Pairs(*recorder, "Spark").back(), Pair(0, 0));
    // Clearing appends (0, 0) and leaves the earlier records in place, so the summary still finds
    // the peaks of 3 and 1.
    EXPECT_EQ(recorder->Summary(), (std::vector<PoolSetting::WarmUpInfo>{{"Tile", 3}, {"Spark", 1}}));
    EXPECT_EQ(console_.Count(engine::LogType::Assert), 0u);
}

TEST_F(PoolRecorderTest, DeepRecorderAssertsOnHandOutsItNeverSawMade) {
    // Used without a pool, so that calls can come in an order a real pool would not produce.
    PoolRecorder recorder;
    // With no list for the item the hand-out throws, and it must not leave an empty list behind.
    EXPECT_THROW(recorder.OnGetItem("Ghost"), TivraException);
    EXPECT_TRUE(console_.Contains("item이_없습니다._Ghost"));
    EXPECT_TRUE(recorder.recordsDictionary().empty());

    // A return creates the list, so the hand-out after it does not throw. It reports the lack of a
    // prepared item and still records: active goes up by one and inactive down by one, from (0,
    // -1) to (1, -2).
    recorder.OnAbandon("Loose");  // a return first: (0, -1)
    recorder.OnGetItem("Loose");
    EXPECT_TRUE(console_.Contains("IsPrepared_상태의_아이템이_없습니다!_Loose"));
    EXPECT_EQ(Pairs(recorder, "Loose"), (std::vector<Pair>{{0, -1}, {1, -2}}));
}

TEST_F(PoolRecorderTest, SimpleRecorderCountsHandOutsOnly) {
    auto recorder = StartPool<PoolSimpleRecorder>(true);
    ASSERT_NE(recorder, nullptr);
    Pool::WarmUpItem("Spark", 4);
    Pool::WarmUpItem("Tile", 2);
    engine::GameObject* a = Pool::GetItem("Tile");
    engine::GameObject* b = Pool::GetItem("Tile");
    Pool::Abandon(a);
    Pool::Abandon(b);
    // Handed out and returned in one step. The count for Tile has run 1, 2, 1, 0 so far and now
    // goes to 1 and back to 0, which gives Max 2 and Min 0.
    Pool::AbandonImmediate(Pool::GetItem("Tile"));
    Pool::ClearPool(true);
    // Spark was only warmed up, so Tile is the one item with a record.
    ASSERT_EQ(recorder->recordsDictionary().size(), 1u) << "warm-ups make no record";
    const auto& tile = recorder->recordsDictionary()[0].second;
    EXPECT_EQ(tile.Count(), 0);
    EXPECT_EQ(tile.Max, 2);
    EXPECT_EQ(tile.Min, 0);
    EXPECT_EQ(recorder->ProfileText(), "itemName,minTotal,maxTotal\nTile,0,2\n");

    PoolSimpleRecorder onlyReturns;
    onlyReturns.OnAbandon("Spark");
    // The count starts at 0, so a return without a hand-out takes it to -1 while Max stays 0.
    EXPECT_EQ(onlyReturns.recordsDictionary()[0].second.Min, -1);
    EXPECT_TRUE(onlyReturns.Summary().empty()) << "Max 0 is left out";
}

TEST_F(PoolRecorderTest, TheDeepProfilePrintsTheTwelveHourClockSortedByTime) {
    PoolRecorder recorder;
    // The clock is moved back and forth between calls, so the order of recording differs from the
    // order in time.
    pump_.clock().SetUtcNow(At(13, 5, 9));
    recorder.OnInstantiate("Tile", TivraModule::InstantiateReason::WarmUp);
    pump_.clock().SetUtcNow(At(0, 30, 0));
    recorder.OnInstantiate("Spark", TivraModule::InstantiateReason::GetItem);
    pump_.clock().SetUtcNow(At(12, 0, 0));
    recorder.OnGetItem("Spark");
    pump_.clock().SetUtcNow(At(13, 5, 9));
    recorder.OnGetItem("Tile");
    // 13:05:09 prints as 01:05:09 and 00:30 as 12:30:00, without a morning or afternoon mark. The
    // rows follow the real time, so half past midnight comes before noon; sorting the printed text
    // would put 01:05:09 first. The two Tile rows share a time and keep the order they were
    // recorded in.
    EXPECT_EQ(recorder.ProfileText(),
              "date,itemName,activeCount,inactiveCount\n"
              "12:30:00,Spark,0,1\n"
              "12:00:00,Spark,1,0\n"
              "01:05:09,Tile,0,1\n"
              "01:05:09,Tile,1,0\n");
    EXPECT_EQ(recorder.Summary(), (std::vector<PoolSetting::WarmUpInfo>{{"Spark", 1}, {"Tile", 1}}));
}

TEST_F(PoolRecorderTest, ProfilesOfOneDayTakeTheNextIndexAndNeverReplaceAFile) {
    PoolRecorder deep;
    deep.OnInstantiate("Tile", TivraModule::InstantiateReason::WarmUp);
    PoolSimpleRecorder simple;
    simple.OnGetItem("Tile");
    deep.WriteProfile();
    deep.WriteProfile();
    simple.WriteProfile();
    // Each WriteProfile writes a profile and a warm-up summary, and each prefix counts its own
    // indexes. The three calls therefore give two deep files, one simple file and three summaries;
    // index 0 has no suffix.
    EXPECT_EQ(Files(),
              (std::set<std::string>{"pool_deep_profile_20260101.csv", "pool_deep_profile_20260101_1.csv",
                                     "pool_simple_profile_20260101.csv", "pool_warmup_info_20260101.csv",
                                     "pool_warmup_info_20260101_1.csv", "pool_warmup_info_20260101_2.csv"}));
    EXPECT_EQ(ReadText(folder_ / "pool_warmup_info_20260101.csv"),
              "[\n  {\n    \"itemName\": \"Tile\",\n    \"count\": 1\n  }\n]");
    EXPECT_EQ(ReadText(folder_ / "pool_simple_profile_20260101.csv"),
              "itemName,minTotal,maxTotal\nTile,0,1\n");

    // An index taken by someone else stays as it was; a new day starts at 0 again.
    std::ofstream(folder_ / "pool_deep_profile_20260101_2.csv") << "theirs";
    deep.WriteProfile();
    EXPECT_EQ(ReadText(folder_ / "pool_deep_profile_20260101_2.csv"), "theirs");
    EXPECT_TRUE(fs::exists(folder_ / "pool_deep_profile_20260101_3.csv"));
    pump_.clock().SetUtcNow(At(24 + 8, 0, 0));
    // GetPath takes the day from the clock at the time of the call. A negative index is treated as
    // 0, which the next check compares.
    EXPECT_EQ(PoolRecordManager::GetPath("pool_deep_profile", 0),
              (folder_ / "pool_deep_profile_20260102.csv").string());
    EXPECT_EQ(PoolRecordManager::GetPath("pool_deep_profile", -3),
              PoolRecordManager::GetPath("pool_deep_profile", 0));
    EXPECT_EQ(PoolRecordManager::GetPath("pool_warmup_info", 12),
              (folder_ / "pool_warmup_info_20260102_12.csv").string());
    // No temporary name may be left in the folder once the writes are done.
    for (const auto& name : Files()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(PoolRecorderTest, RacingWritersEachGetTheirOwnWholeFile) {
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i) {
        // i is captured by value because the loop changes it while the threads are already
        // running.
        writers.emplace_back([i] {
            PoolRecordManager::WriteRecord("pool_simple_profile", "writer " + std::to_string(i) + "\n");
        });
    }
    for (auto& writer : writers) writer.join();
    std::set<std::string> contents;
    for (int index = 0; index < 8; ++index) {
        contents.insert(ReadText(PoolRecordManager::GetPath("pool_simple_profile", index)));
    }
    EXPECT_EQ(contents.size(), 8u);
    // Needed beside the check above: a missing index reads as "", which would itself count as one
    // more content. If one writer had replaced another's file, only seven files would be left.
    EXPECT_EQ(Files().size(), 8u);
}

TEST_F(PoolRecorderTest, OnlyTheRecordersPrefixesAreWritten) {
    // The prefix becomes part of the file name, so one the recorders do not use, or an empty one,
    // is refused before anything is written.
    EXPECT_THROW(PoolRecordManager::WriteRecord("../escape", "x"), TivraException);
    EXPECT_THROW(PoolRecordManager::WriteRecord("", "x"), TivraException);
    EXPECT_TRUE(Files().empty());
}

TEST_F(PoolRecorderTest, TheLatestSummaryIsReadBack) {
    EXPECT_THROW(PoolRecordManager::ReadLatestSummary(), TivraException);
    EXPECT_TRUE(console_.Contains("생성된_프로파일이_하나도_없습니다._레코더를_먼저_실행해주세요."));
    EXPECT_THROW(PoolRecordManager::ApplyLatestWarmUpInfo(), TivraException);

    // The two writes take indexes 0 and 1 of the same day; the one with the higher index is the
    // latest.
    PoolRecordManager::WriteSummary({{"Tile", 3}});
    PoolRecordManager::WriteSummary({{"Spark", 2}, {"Tile", 5}});
    EXPECT_EQ(PoolRecordManager::ReadLatestSummary(),
              (std::vector<PoolSetting::WarmUpInfo>{{"Spark", 2}, {"Tile", 5}}));
    EXPECT_NO_THROW(PoolRecordManager::ApplyLatestWarmUpInfo());

    // The three cases are text that is not JSON, an object where an array is expected, and a name
    // of the wrong type. Each is put at index 2, above the two good files, so the read must throw
    // and not fall back to an older summary.
    for (const char* broken :
         {"{not json", "{\"itemName\": \"Tile\"}", "[{\"itemName\": 7, \"count\": 1}]"}) {
        fs::remove(PoolRecordManager::GetPath("pool_warmup_info", 2));
        std::ofstream(PoolRecordManager::GetPath("pool_warmup_info", 2)) << broken;
        EXPECT_THROW(PoolRecordManager::ReadLatestSummary(), TivraException) << broken;
    }
}

}  // namespace
