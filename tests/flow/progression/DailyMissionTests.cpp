// Daily missions through the facade with the real store installed: the records of a day
// and their roll-over, progress, the day's set by difficulty and date, completion, claims
// and their refusals, kinds outside the table, and midnight.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/CofferoLogger.h"
#include "engine/core/Clock.h"
#include "engine/core/Startup.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "flow/facades/FlowFacades.h"
#include "flow/logging/CofferoCustomLogger.h"
#include "flow/progression/DailyMissionService.h"
#include "flow/progression/ProgressionModule.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "store/Wallet.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/foundation/time/TimeTestSupport.h"

namespace {

using engine::PlayerPrefs;
using Flow::DAILY_MISSION;
using Flow::DailyMissionHandler;
using Flow::DailyMissionService;
using TivraModule::TivraConstants;
using K = DAILY_MISSION;
using Texts = std::vector<std::string>;

// Each test starts at noon local time with the real service behind the facade and an empty
// preferences store. Tests plant raw record text with Store, call the facade and read the text
// back with Stored, so both the answer and what was written are checked. The facades and
// PlayerPrefs are global, hence the resets around each test.
class DailyMissionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox_.InstallDoubles();
        FreshStore();
        Flow::ResetFacadesForTests();
        Flow::ProgressionModule::InstallNow();
        SetLocal(2024, 3, 16, 12);
    }
    void TearDown() override {
        Flow::ResetFacadesForTests();
        PlayerPrefs::Install(nullptr);
    }

    void FreshStore() {
        auto store = std::make_unique<engine::MemoryPrefsStore>();
        // The raw pointer is taken before the move because PlayerPrefs owns the store from then
        // on; store_ is good only until the next Install.
        store_ = store.get();
        PlayerPrefs::Install(std::move(store));
    }
    // Local wall time (UTC+9).
    void SetLocal(int year, int month, int day, int hour, int minute = 0, int second = 0) {
        // Nine hours come off the local time: noon on the 16th is set as 03:00 UTC, and the
        // midnight that starts the 17th as 15:00 UTC on the 16th.
        clock_->SetUtcNow(time_test::Utc(year, month, day, hour, minute, second) - std::chrono::hours(9));
    }
    // Reads the raw text past the facade, so looking at a record can't create it or roll it over.
    // The default marks a key that isn't there.
    static std::string Stored(K kind) {
        return PlayerPrefs::GetString(DailyMissionService::RecordKey(kind), "absent");
    }
    static void Store(K kind, const std::string& text) {
        PlayerPrefs::SetString(DailyMissionService::RecordKey(kind), text);
    }
    // Matches any part of a line. Lines pile up in the reporter, so loops clear it before a case
    // whose log they check.
    bool Logged(TivraModule::LogLevel level, const std::string& text) const {
        for (const auto& line : sandbox_.reporter->Texts(level))
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    static std::int64_t Coins() { return Store::Wallet::GetItemCount("coin"); }

    engine::ScopedFakeClock clock_{time_test::Utc(2024, 3, 16, 3), std::chrono::hours(9)};
    foundation_doubles::LoggerSandbox sandbox_;
    engine::MemoryPrefsStore* store_ = nullptr;
};

// The numeric values are pinned because the end-of-game record is indexed by them, so inserting or
// reordering kinds would shift its counts. The combo number in a name is one lower than in its
// title: MAKE2COMBO2TIME has the title Make 3Combo Twice.
TEST_F(DailyMissionTest, KindsKeepTheirValuesNamesTargetsRewardsAndTitles) {
    struct Row {
        K kind;
        int value;
        const char* name;
        int target;
        int reward;
        const char* title;
    };
    const std::vector<Row> table = {
        {K::ZENTRATIME, 0, "ZENTRATIME", 7, 77, "Zentra seven times"},
        {K::MAKE2COMBO2TIME, 1, "MAKE2COMBO2TIME", 2, 77, "Make 3Combo Twice"},
        {K::MAKE3COMBO1TIME, 2, "MAKE3COMBO1TIME", 1, 100, "Make 4Combo Once"},
        {K::COMBINE7, 3, "COMBINE7", 1, 77, "Combine 7 Once"},
        {K::ZENTRA1TIME, 4, "ZENTRA1TIME", 1, 77, "Zentra Once"},
        {K::MAKE1COMBO3TIME, 5, "MAKE1COMBO3TIME", 3, 77, "Make 2Combo three times"},
        {K::SCOREOVER77, 6, "SCOREOVER77", 1, 77, "Score over 77 points"},
        {K::ZENTRATHREETIME, 7, "ZENTRATHREETIME", 3, 77, "Zentra three times"},
        {K::MAKE2COMBO1TIME, 8, "MAKE2COMBO1TIME", 1, 77, "Make 3Combo Once"},
        {K::SCOREOVER333, 9, "SCOREOVER333", 1, 77, "Score over 333 points"},
        {K::SCOREOVER777, 10, "SCOREOVER777", 1, 100, "Score over 777 points"},
        {K::ZENTRAWITHOUTROTATE, 11, "ZENTRAWITHOUTROTATE", 1, 77, "Zentra without rotating pieces"},
        {K::PLAYGAME3TIME, 12, "PLAYGAME3TIME", 3, 100, "Play game three times"},
    };
    for (const Row& row : table) {
        EXPECT_EQ(static_cast<int>(row.kind), row.value);
        EXPECT_EQ(Flow::ToString(row.kind), row.name);
        EXPECT_EQ(DailyMissionHandler::GetDailyMissionCount(row.kind), row.target) << row.name;
        EXPECT_EQ(DailyMissionHandler::GetDailyMissionReward(row.kind), row.reward) << row.name;
        EXPECT_EQ(DailyMissionHandler::GetDailyMissionTitle(row.kind), std::optional<std::string>(row.title));
    }
    EXPECT_FALSE(Logged(TivraModule::LogLevel::Error, "Not Matching Daily Mission"));
}

// 13 is one past the last kind and -1 is below the first. The reward of 77 is also that of real
// kinds, so it alone doesn't tell a caller that the kind is unknown.
TEST_F(DailyMissionTest, AKindOutsideTheTableHasNoTargetTheDefaultRewardAndNoTitle) {
    for (int value : {13, -1}) {
        const auto kind = static_cast<K>(value);
        sandbox_.reporter->Clear();
        EXPECT_EQ(DailyMissionHandler::GetDailyMissionCount(kind), 0);
        EXPECT_EQ(DailyMissionHandler::GetDailyMissionReward(kind), 77);
        EXPECT_EQ(DailyMissionHandler::GetDailyMissionTitle(kind), std::nullopt);
        EXPECT_TRUE(Logged(TivraModule::LogLevel::Error, "Not Matching Daily Mission")) << value;
        EXPECT_EQ(DailyMissionService::RecordKey(kind), "DailyEvent" + std::to_string(value));
    }
}

// Reading a kind that has no record creates one for today with progress 0 and claim 0 and saves it
// at once, so a read isn't free of writes.
TEST_F(DailyMissionTest, TheFirstReadOfAKindWritesTodayAndSaves) {
    for (K kind : {K::COMBINE7, K::ZENTRATIME, K::PLAYGAME3TIME}) {
        const int saves = store_->SaveCount();
        EXPECT_EQ(DailyMissionHandler::GetSplitMissionInfo(kind), (Texts{"2024-03-16", "0", "0"}));
        EXPECT_EQ(Stored(kind), "2024-03-16|0|0");
        EXPECT_GT(store_->SaveCount(), saves);
        EXPECT_EQ(store_->UnsavedWrites(), 0);
    }
    // The key is spelled out here because Stored builds it with RecordKey and would follow a
    // changed prefix unnoticed.
    EXPECT_EQ(PlayerPrefs::GetString("DailyEventCOMBINE7"), "2024-03-16|0|0");
    EXPECT_EQ(Stored(K::SCOREOVER77), "absent") << "only the kinds read";
}

// A record is date, progress and claim flag joined by bars. One from another day and one that
// can't be read both give way to a zeroed record for today, but only the second is worth a
// warning.
TEST_F(DailyMissionTest, AnotherDaysOrAnUnreadableRecordStartsTodayAgain) {
    struct Case {
        const char* stored;
        bool unreadable;
    };
    // The 2023 row has today's month and day, so the year must count too. The unreadable rows have
    // too few or too many fields, a progress that is empty or not a number, or a claim that is not
    // a number.
    const std::vector<Case> cases = {
        {"2024-03-15|1|1", false}, {"2023-03-16|0|0", false}, {"2024-03-16|1", true},
        {"2024-03-16|x|0", true},  {"2024-03-16|1|y", true},  {"2024-03-16|1|0|1", true},
        {"2024-03-16||0", true},   {"nonsense", true},
    };
    for (const Case& c : cases) {
        sandbox_.reporter->Clear();
        Store(K::ZENTRA1TIME, c.stored);
        const int saves = store_->SaveCount();
        EXPECT_EQ(DailyMissionHandler::GetSplitMissionInfo(K::ZENTRA1TIME), (Texts{"2024-03-16", "0", "0"}))
            << c.stored;
        EXPECT_EQ(Stored(K::ZENTRA1TIME), "2024-03-16|0|0") << c.stored;
        EXPECT_GT(store_->SaveCount(), saves) << c.stored;
        // Equality checks both directions: an ordinary roll-over must stay silent.
        EXPECT_EQ(Logged(TivraModule::LogLevel::Warning, "unreadable record"), c.unreadable) << c.stored;
    }
    // Today's record reads as stored.
    Store(K::ZENTRA1TIME, "2024-03-16|1|1");
    EXPECT_EQ(DailyMissionHandler::GetSplitMissionInfo(K::ZENTRA1TIME), (Texts{"2024-03-16", "1", "1"}));
}

// 1 + 5 passes the target of 3 and is stored as 3. 6 plus the largest int would overflow if simply
// added, yet gives 7. Yesterday's 2|1 is first rolled over to 0|0, so adding 1 gives 1|0 and the
// old claim is dropped.
TEST_F(DailyMissionTest, ProgressStopsAtTheTargetAndKeepsTheClaim) {
    struct Case {
        K kind;
        const char* stored;
        int add;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {K::ZENTRATHREETIME, "2024-03-16|1|0", 5, "2024-03-16|3|0"},
        {K::ZENTRATHREETIME, "2024-03-16|1|0", 1, "2024-03-16|2|0"},
        {K::ZENTRATHREETIME, "2024-03-16|1|0", 0, "2024-03-16|1|0"},
        {K::ZENTRATIME, "2024-03-16|6|0", 2147483647, "2024-03-16|7|0"},
        {K::SCOREOVER77, "2024-03-16|1|1", 0, "2024-03-16|1|1"},
        {K::MAKE1COMBO3TIME, "2024-03-15|2|1", 1, "2024-03-16|1|0"},
    };
    for (const Case& c : cases) {
        Store(c.kind, c.stored);
        const int saves = store_->SaveCount();
        EXPECT_EQ(DailyMissionHandler::AddEventCount(c.kind, c.add), TivraConstants::Success);
        EXPECT_EQ(Stored(c.kind), c.expected) << c.stored << " + " << c.add;
        EXPECT_GT(store_->SaveCount(), saves);
        EXPECT_EQ(store_->UnsavedWrites(), 0) << "saved at once";
    }
}

// The Easy flag comes first: with it unset, a set Normal flag still gives Easy. Both set give
// Hard, where the date picks the set. The day of the month modulo three doesn't decide it, as 15
// and 18 share a remainder and get different sets; the dates are a Friday, a Saturday and a
// Monday.
TEST_F(DailyMissionTest, TodaysSetFollowsTheDifficultyAndOnHardDaysTheDate) {
    struct Case {
        int easy;
        int normal;
        int day;
        const char* difficulty;
        const char* stage;
        Flow::TodayMissions kinds;
    };
    const std::vector<Case> cases = {
        {0, 0, 16, "Easy", "Stage1", {K::ZENTRA1TIME, K::MAKE1COMBO3TIME, K::SCOREOVER77}},
        {0, 1, 16, "Easy", "Stage1", {K::ZENTRA1TIME, K::MAKE1COMBO3TIME, K::SCOREOVER77}},
        {1, 0, 16, "Normal", "Stage2", {K::ZENTRATHREETIME, K::MAKE2COMBO1TIME, K::SCOREOVER333}},
        {1, 1, 16, "Hard", "Stage3A", {K::ZENTRATIME, K::COMBINE7, K::MAKE3COMBO1TIME}},
        {1, 1, 15, "Hard", "Stage3C", {K::ZENTRATIME, K::ZENTRAWITHOUTROTATE, K::PLAYGAME3TIME}},
        {1, 1, 18, "Hard", "Stage3B", {K::ZENTRATIME, K::MAKE2COMBO2TIME, K::SCOREOVER777}},
    };
    for (const Case& c : cases) {
        // The chosen difficulty is kept for the day, so with the old store the third case, also on
        // the 16th, would still get Easy from the first.
        FreshStore();
        DailyMissionHandler::logEventName.clear();
        // 08:00 local is 23:00 UTC on the day before, so the date checked below holds only if the
        // service uses local days.
        SetLocal(2024, 3, c.day, 8);
        if (c.easy != 0) PlayerPrefs::SetInt("DailyEventEasy", c.easy);
        if (c.normal != 0) PlayerPrefs::SetInt("DailyEventNormal", c.normal);
        EXPECT_EQ(DailyMissionHandler::GetDifficulty(), c.difficulty);
        EXPECT_EQ(DailyMissionHandler::GetTodayMission(), c.kinds) << c.stage;
        EXPECT_EQ(DailyMissionHandler::logEventName, c.stage);
        EXPECT_EQ(PlayerPrefs::GetString("DailyMissionTodayDifficulty"),
                  "2024-03-" + std::to_string(c.day) + "|" + c.difficulty);
    }
}

// GetDifficulty works from the flags at each call, while GetTodayDifficulty keeps the choice
// stored with its date. Without that, a flag set during the day would swap in other missions on
// the same day.
TEST_F(DailyMissionTest, TheDaysDifficultyIsFixedAtItsFirstUse) {
    const int saves = store_->SaveCount();
    EXPECT_EQ(DailyMissionHandler::GetTodayDifficulty(), "Easy");
    EXPECT_EQ(PlayerPrefs::GetString("DailyMissionTodayDifficulty"), "2024-03-16|Easy");
    // Unlike a new progress record, this choice isn't saved at once; it stays in the store as an
    // unsaved write.
    EXPECT_EQ(store_->SaveCount(), saves) << "written without a save";
    EXPECT_GT(store_->UnsavedWrites(), 0);

    // A day completed: the flag changes, the day does not.
    PlayerPrefs::SetInt("DailyEventEasy", 1);
    EXPECT_EQ(DailyMissionHandler::GetDifficulty(), "Normal");
    EXPECT_EQ(DailyMissionHandler::GetTodayDifficulty(), "Easy");
    DailyMissionHandler::GetTodayMission();
    EXPECT_EQ(DailyMissionHandler::logEventName, "Stage1");

    SetLocal(2024, 3, 17, 0);
    EXPECT_EQ(DailyMissionHandler::GetTodayDifficulty(), "Normal");
    DailyMissionHandler::GetTodayMission();
    EXPECT_EQ(DailyMissionHandler::logEventName, "Stage2");

    // An unreadable day record is chosen again from the flags.
    for (const char* stored : {"2024-03-17|Expert", "2024-03-17", "junk|Easy|1", "|"}) {
        // The texts cover an unknown difficulty, a missing one, a valid name with a field too
        // many, and a lone separator. Each round ends with a good record, which the next one
        // overwrites.
        sandbox_.reporter->Clear();
        PlayerPrefs::SetString("DailyMissionTodayDifficulty", stored);
        EXPECT_EQ(DailyMissionHandler::GetTodayDifficulty(), "Normal") << stored;
        EXPECT_EQ(PlayerPrefs::GetString("DailyMissionTodayDifficulty"), "2024-03-17|Normal");
        EXPECT_TRUE(Logged(TivraModule::LogLevel::Warning, "DailyMissionTodayDifficulty")) << stored;
    }
}

// Text is compared, not numbers: 01 equals a target of 1 as a number but doesn't count as
// complete. One mission short is enough to leave the day incomplete.
TEST_F(DailyMissionTest, CompletionComparesTheProgressTextWithTheTargetText) {
    // An Easy day: ZENTRA1TIME 1, MAKE1COMBO3TIME 3, SCOREOVER77 1.
    struct Case {
        const char* zentra;
        const char* combo;
        const char* score;
        bool complete;
    };
    const std::vector<Case> cases = {
        {"1", "3", "1", true},
        {"1", "2", "1", false},
        {"0", "3", "1", false},
        {"1", "3", "01", false},
    };
    for (const Case& c : cases) {
        Store(K::ZENTRA1TIME, std::string("2024-03-16|") + c.zentra + "|0");
        Store(K::MAKE1COMBO3TIME, std::string("2024-03-16|") + c.combo + "|0");
        Store(K::SCOREOVER77, std::string("2024-03-16|") + c.score + "|0");
        EXPECT_EQ(DailyMissionHandler::CheckTodayMissionComplete(), c.complete)
            << c.zentra << " " << c.combo << " " << c.score;
    }
    EXPECT_FALSE(DailyMissionHandler::CheckTodayMissionRewardComplete()) << "nothing claimed";
}

// Date, progress and claim come from the stored record; target, reward and title belong to the
// kind. The texts carry no labels, so a caller has just their order to go by.
TEST_F(DailyMissionTest, TheInfoIsSixTextsInOrder) {
    Store(K::SCOREOVER777, "2024-03-16|1|0");
    EXPECT_EQ(DailyMissionHandler::GetDailyMissionInfo(K::SCOREOVER777),
              (Texts{"2024-03-16", "1", "0", "1", "100", "Score over 777 points"}));
    EXPECT_EQ(DailyMissionHandler::GetDailyMissionInfo(K::MAKE1COMBO3TIME),
              (Texts{"2024-03-16", "0", "0", "3", "77", "Make 2Combo three times"}));
}

TEST_F(DailyMissionTest, AClaimLogsThenPaysTheRewardAndLeavesTheProgress) {
    struct Case {
        K kind;
        int reward;
    };
    // Both reward sizes appear. This is an Easy day, so MAKE3COMBO1TIME isn't in its set, yet it
    // can be claimed: a claim doesn't need the kind to be one of today's three.
    const std::vector<Case> cases = {{K::ZENTRA1TIME, 77},   {K::MAKE3COMBO1TIME, 100},
                                     {K::SCOREOVER777, 100}, {K::PLAYGAME3TIME, 100},
                                     {K::ZENTRATIME, 77},    {K::MAKE2COMBO2TIME, 77}};
    std::vector<std::string> journalAtPayment;
    std::vector<std::string> reasons;
    // The listener runs while the payment is under way, so the last journal entry it sees shows
    // what had been logged before it.
    Store::Wallet::OnItemChanged().Add([&](const std::string& item, std::int64_t) {
        auto journal = Analytics::CofferoLogger::Journal();
        journalAtPayment.push_back(journal.empty() ? "" : journal.back().call + " " + item);
    });
    for (const Case& c : cases) {
        const std::string target = std::to_string(DailyMissionHandler::GetDailyMissionCount(c.kind));
        Store(c.kind, "2024-03-16|" + target + "|0");
        // Clears the unsaved write left by Store, so the unsaved count checked below comes from
        // the claim.
        PlayerPrefs::Save();
        const std::int64_t before = Coins();
        journalAtPayment.clear();
        EXPECT_EQ(DailyMissionHandler::GainEventReward(c.kind), TivraConstants::Success);
        EXPECT_EQ(Coins() - before, c.reward);
        const std::string logged =
            "InventoryLog(Earn, daily_mission, coin, " + std::to_string(c.reward) + ")";
        EXPECT_EQ(journalAtPayment, (std::vector<std::string>{logged + " coin"})) << "logged before paying";
        EXPECT_EQ(Stored(c.kind), "2024-03-16|" + target + "|1");
        EXPECT_GT(store_->UnsavedWrites(), 0) << "the claim is written without a save";
    }
}

// 2 of 3 is refused just like 0 of 3. Yesterday's full 3 is rolled over to 0 before the check, so
// the reason given is not complete.
TEST_F(DailyMissionTest, AClaimOfAnUnfinishedOrClaimedMissionIsRefused) {
    struct Case {
        const char* stored;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"2024-03-16|0|0", "not complete"},
        {"2024-03-16|2|0", "not complete"},
        {"2024-03-16|3|1", "already claimed"},
        {"2024-03-15|3|0", "not complete"},  // yesterday's progress is gone
    };
    for (const Case& c : cases) {
        sandbox_.reporter->Clear();
        Analytics::CofferoLogger::ResetForTests();
        Store(K::PLAYGAME3TIME, c.stored);
        EXPECT_EQ(DailyMissionHandler::GainEventReward(K::PLAYGAME3TIME), TivraConstants::Fail) << c.stored;
        EXPECT_EQ(Coins(), 0);
        EXPECT_TRUE(Analytics::CofferoLogger::Journal().empty());
        EXPECT_TRUE(Logged(TivraModule::LogLevel::Warning, c.why)) << c.stored;
    }
    // One valid claim pays once.
    Store(K::PLAYGAME3TIME, "2024-03-16|3|0");
    EXPECT_EQ(DailyMissionHandler::GainEventReward(K::PLAYGAME3TIME), TivraConstants::Success);
    // The first claim left the record at 3|1, so this one finds the flag set and the balance stays
    // at 100, not 200.
    EXPECT_EQ(DailyMissionHandler::GainEventReward(K::PLAYGAME3TIME), TivraConstants::Fail);
    EXPECT_EQ(Coins(), 100);
}

// In the second round the first day's claims are out of date, so the rewards are open again
// without the test resetting anything.
TEST_F(DailyMissionTest, RewardsAreIncompleteOnEveryNewDayUntilAllThreeAreClaimed) {
    for (int day : {16, 17}) {
        SetLocal(2024, 3, day, 10);
        const std::string date = "2024-03-" + std::to_string(day);
        EXPECT_FALSE(DailyMissionHandler::CheckTodayMissionRewardComplete()) << date;
        const Flow::TodayMissions today = DailyMissionHandler::GetTodayMission();
        // 10 is above the largest target, 7, so whichever kinds the day has are filled and held at
        // their targets.
        for (K kind : today) DailyMissionHandler::AddEventCount(kind, 10);
        EXPECT_TRUE(DailyMissionHandler::CheckTodayMissionComplete());
        for (std::size_t i = 0; i < today.size(); ++i) {
            EXPECT_FALSE(DailyMissionHandler::CheckTodayMissionRewardComplete()) << date << " " << i;
            EXPECT_EQ(DailyMissionHandler::GainEventReward(today[i]), TivraConstants::Success);
        }
        EXPECT_TRUE(DailyMissionHandler::CheckTodayMissionRewardComplete()) << date;
    }
}

// One second passes, from 14:59:59 to 15:00:00 UTC on the same UTC date, so a day counted in UTC
// would fail here.
TEST_F(DailyMissionTest, TheDayChangesAtLocalMidnight) {
    SetLocal(2024, 3, 16, 23, 59, 59);
    EXPECT_EQ(DailyMissionHandler::GetTodayDifficulty(), "Easy");
    EXPECT_EQ(DailyMissionHandler::AddEventCount(K::ZENTRA1TIME, 1), TivraConstants::Success);
    EXPECT_EQ(DailyMissionHandler::GetSplitMissionInfo(K::ZENTRA1TIME), (Texts{"2024-03-16", "1", "0"}));
    PlayerPrefs::SetInt("DailyEventEasy", 1);

    SetLocal(2024, 3, 17, 0, 0, 0);
    EXPECT_EQ(DailyMissionHandler::GetSplitMissionInfo(K::ZENTRA1TIME), (Texts{"2024-03-17", "0", "0"}));
    EXPECT_EQ(DailyMissionHandler::GetTodayDifficulty(), "Normal");
    EXPECT_EQ(Stored(K::ZENTRA1TIME), "2024-03-17|0|0");
}

// Rewards read as taken is the answer on which a game's end skips the missions popup and goes
// straight to the result. GetSplitMissionInfo returns an empty list here, so a caller must check
// its size before indexing.
TEST_F(DailyMissionTest, WithNothingInstalledRewardsReadAsTakenAndTheRestFails) {
    Flow::ResetFacadesForTests();
    EXPECT_TRUE(DailyMissionHandler::CheckTodayMissionRewardComplete());
    EXPECT_FALSE(DailyMissionHandler::CheckTodayMissionComplete());
    EXPECT_EQ(DailyMissionHandler::AddEventCount(K::ZENTRATIME, 1), TivraConstants::Fail);
    EXPECT_EQ(DailyMissionHandler::GainEventReward(K::ZENTRATIME), TivraConstants::Fail);
    EXPECT_TRUE(DailyMissionHandler::GetSplitMissionInfo(K::ZENTRATIME).empty());
    EXPECT_EQ(Stored(K::ZENTRATIME), "absent");

    // A scripted answer replaces the store, and the store replaces it again.
    DailyMissionHandler::SetPort([] { return false; });
    EXPECT_FALSE(DailyMissionHandler::CheckTodayMissionRewardComplete());
    Flow::ProgressionModule::InstallNow();
    EXPECT_FALSE(DailyMissionHandler::CheckTodayMissionRewardComplete());
    // The scripted port and a fresh store both answer false, so the answer can't tell them apart.
    // The record written by the read does.
    EXPECT_EQ(Stored(K::ZENTRA1TIME), "2024-03-16|0|0") << "the store answered";
}

// Install only registers the work for a startup phase, unlike InstallNow, which takes effect in
// the call.
TEST_F(DailyMissionTest, BothHandlersAreInstalledBeforeTheFirstScene) {
    Flow::ResetFacadesForTests();
    engine::Startup::ClearForTests();
    Flow::ProgressionModule::Install();
    engine::Startup::RunPhase(engine::LoadPhase::AfterAssembliesLoaded);
    // True is the answer without a handler, so the earlier phase has installed nothing; the false
    // after BeforeSceneLoad comes from the service, whose store holds no claims.
    EXPECT_TRUE(DailyMissionHandler::CheckTodayMissionRewardComplete()) << "not yet";
    engine::Startup::RunPhase(engine::LoadPhase::BeforeSceneLoad);
    engine::Startup::ClearForTests();
    EXPECT_FALSE(DailyMissionHandler::CheckTodayMissionRewardComplete());
    int raised = 0;
    Flow::AchievementHandler::OnAchiementCompleted.Add([&] { ++raised; });
    Flow::AchievementHandler::ReportRateAchievement();
    EXPECT_EQ(raised, 1);
}

}  // namespace
