// The level-clear row: a play sent at its end, the record saved while the app is away and
// sent by the next logger when the app never came back, long item lists split into
// follow-up rows, and the narrowness row.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>

#include "analytics/ClearInfoLogger.h"
#include "analytics/commonlog/CofferoStage.h"
#include "engine/prefs/SqlitePrefsStore.h"
#include "tests/analytics/commonlog/CommonLogFixture.h"
#include "tests/support/SpawnedHelper.h"
#include "tests/support/TempFolder.h"

namespace commonlog_test {
namespace {

using Analytics::ClearInfoLogger;
using Analytics::ClearMissionInfo;
using Analytics::CofferoStage;
using Analytics::WinInfo;

// The saved record is spread over these three keys: the main part, the start and the end. Sending,
// resuming or rejecting a record must remove all three.
const Strings kKeys = {ClearInfoLogger::SaveKey, ClearInfoLogger::SaveStartLogKey, ClearInfoLogger::SaveEndLogKey};

class ClearInfoTest : public CommonLogTest {
  protected:
    // True if even one part is left, so a false result proves that the whole record is gone.
    bool AnyKeySaved() const {
        for (const std::string& key : kKeys)
            if (engine::PlayerPrefs::HasKey(key)) return true;
        return false;
    }
};

// The move text "30_5_28_7" reads: 30 at the start, 5 earned, 28 used, 7 left, where used is 30 +
// 5 - 7. "-1_1" joins the first argument of the start with the second of the finish, and the lone
// "1" counts the OnContinue call.
TEST_F(ClearInfoTest, AnUninterruptedPlaySendsOneRowAndSavesNothing) {
    CofferoStage::SetStageName("MODE1");
    ClearInfoLogger logger;
    logger.SetDynamicDifficulty("3");
    logger.SetAssetBundleVersion("MASTER");
    logger.StartProcessWith(-1, false, 30, {});
    // StartProcessWith creates the session and FinishProcessWith clears it, so the id has to be
    // read between the two.
    const std::string session = CofferoStage::Session();
    EXPECT_TRUE(IsGuid(session));
    logger.OnEarnMoveCount(5);
    logger.OnContinue();
    // Only stored for the play's own row, where 0.875 becomes "0.88". It does not send a row of
    // its own, as the single name below shows.
    logger.SetNarrowness(0.875f);
    logger.FinishProcessWith(WinInfo::WIN, 1, 7, {{"remainMoves", 7}}, 4200);
    ASSERT_EQ(Names(), (Strings{"Clearinfo"}));
    EXPECT_EQ(Events()[0].values, (Strings{"1", "0.00", "MODE1&" + session, "-1_1", "0.88", "30_5_28_7", "", "1", "",
                                           "4200", "MASTER", "3", "", "", ""}));
    EXPECT_FALSE(AnyKeySaved());
    EXPECT_EQ(CofferoStage::Session(), "") << "the play is over";
    EXPECT_EQ(logger.CurrentPhaseOn(), Analytics::ClearTimeStamp::DONE);
    EXPECT_EQ(Analytics::CommonLogEventSender::RegisteredCount(), 0u);
}

// Uses a real process because SIGKILL runs no destructors and no exit handlers. Only what the
// pause had already written to the file can reach the next logger.
TEST_F(ClearInfoTest, APlayKilledInTheBackgroundIsSentByTheNextRun) {
    testing_support::TempFolder folder("clearinfo");
    const std::filesystem::path file = folder.root() / "prefs.db";
    std::string output;
    {
        testing_support::SpawnedHelper helper(CLEAR_INFO_KILL_HELPER, file.string());
        ASSERT_TRUE(helper.Started());
        output = helper.WaitForReady();
        // The helper prints "ready" after its pause has been handled, so killing it earlier could
        // find no record on disk.
        ASSERT_NE(output.find("ready"), std::string::npos) << output;
        const int status = helper.Kill();
        // Proves that the helper was still waiting when killed. One that failed to open its store
        // would have exited with a code instead.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    // The helper prints the GUID first: 32 hex digits and 4 hyphens make 36 characters.
    const std::string session = output.substr(0, 36);
    ASSERT_TRUE(IsGuid(session)) << output;
    // Must come before the next logger is built, since the constructor looks for a saved record in
    // the installed store and sends it at once.
    engine::PlayerPrefs::Install(engine::SqlitePrefsStore::Open(file));
    Store::Wallet::Gain("hammer", 4, "test");  // counts are read when the row is sent
    ClearInfoLogger next;
    ASSERT_EQ(Names(), (Strings{"Clearinfo"}));
    // Moves used are 30 + 5 - 12 = 23. The result is "-1", a cancel, because 12 moves were left.
    // The stage comes from the record, as this process never set MODE7, while "hammer_4" shows the
    // count owned now, not at the pause.
    EXPECT_EQ(Events()[0].values, (Strings{"-1", "0.00", "MODE7&" + session, "-1_0", "0.60", "30_5_23_12", "",
                                           "1", "", "340", "MASTER", "2", "", "hammer_4", ""}))
        << "the pause snapshot, stage frozen at the pause";
    EXPECT_FALSE(AnyKeySaved());
    // Lets go of the database file while its folder still exists; the folder object goes at the
    // end of the test.
    engine::PlayerPrefs::Install(nullptr);
}

// The same snapshot call that gives "-1" with moves left gives "0", a failure, when none are left.
// The destructor must leave the saved keys alone, or the next logger would have nothing to send.
TEST_F(ClearInfoTest, ASnapshotWithoutMovesLeftIsAFailure) {
    {
        ClearInfoLogger logger;
        logger.StartProcessWith(-1, true, 30, {});
        logger.PauseProcessWith(0, 0, {{"remainMoves", 0}}, 15);
    }  // dropped without a resume, as a killed run
    EXPECT_TRUE(AnyKeySaved());
    ClearInfoLogger next;
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].values.at(0), "0");
    EXPECT_EQ(Events()[0].values.at(3), "-1_0") << "first try: no previous stars";
    EXPECT_EQ(Events()[0].values.at(6), "") << "start missions [] and one finish mission";
    EXPECT_FALSE(AnyKeySaved());
}

TEST_F(ClearInfoTest, AResumeDeletesTheSavedRecordAndSendsNothing) {
    ClearInfoLogger logger;
    logger.StartProcessWith(-1, false, 30, {});
    // No PauseProcessWith came first, yet the app's pause alone saves an end part, so a kill at
    // this point would still be reported.
    TivraPlatform::ApplicationEventHelper::DeliverPause(true);
    EXPECT_TRUE(engine::PlayerPrefs::HasKey(ClearInfoLogger::SaveKey));
    EXPECT_TRUE(engine::PlayerPrefs::HasKey(ClearInfoLogger::SaveEndLogKey)) << "a cancel record for the pause";
    TivraPlatform::ApplicationEventHelper::DeliverPause(false);
    EXPECT_FALSE(AnyKeySaved());
    EXPECT_TRUE(Events().empty());
    // The play goes on after the resume, and this finish sends its only row. A leftover from the
    // pause would show as "-1" instead of "0".
    logger.FinishProcessWith(WinInfo::FAIL, 0, 0, {{"remainMoves", 0}}, 0);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].values.at(0), "0") << "the real finish replaced the pause's";
}

// The joined text decides: up to 99 characters the lists stay in the main row, and from 100 on
// they move out. The separators count, so "a/" uses up two of them.
TEST_F(ClearInfoTest, LongItemListsMoveToFollowUpRows) {
    struct Case {
        std::size_t usedLength;
        bool split;
    };
    const std::string item98(98, 'u');
    for (const Case& c : {Case{99, false}, Case{100, true}}) {
        SCOPED_TRACE(c.usedLength);
        recorder_->events.clear();
        CofferoStage::SetSession("");
        ClearInfoLogger logger;
        logger.StartProcessWith(-1, false, 30, {});
        // "a/" + 98 or 97 characters: joined 100 or 99
        logger.AddUsedItem("a");
        logger.AddUsedItem(std::string(c.usedLength - 2, 'u'));
        logger.AddInventoryItem("coin");
        logger.AddInventoryItem("coin");  // a set
        logger.FinishProcessWith(WinInfo::WIN, 1, 1, {}, 1);
        const std::string stage = CofferoStage::StageName();
        const std::string used = "a/" + std::string(c.usedLength - 2, 'u');
        // An inventory entry is the item's name, "_" and the number owned, which is 0 as no coins
        // were gained here.
        const std::string inventory = "coin_0";
        if (!c.split) {
            ASSERT_EQ(Names(), (Strings{"Clearinfo"}));
            EXPECT_EQ(Events()[0].values.at(12), used);
            EXPECT_EQ(Events()[0].values.at(13), inventory);
            continue;
        }
        ASSERT_EQ(Names(), (Strings{"Clearinfo", "Clearinfo_usedItems", "Clearinfo_inventoryItems"}));
        // One list that is too long moves both. The inventory text is only 6 characters, but it
        // also gives way to "next" and gets its own row.
        EXPECT_EQ(Events()[0].values.at(12), "next");
        EXPECT_EQ(Events()[0].values.at(13), "next");
        const Strings pieces = Events()[1].values;
        // The row holds the stage and then the text in pieces of at most 99 characters, so 100
        // characters give one of 99 and one of 1. Joining the pieces in order restores the list.
        ASSERT_EQ(pieces.size(), 3u);
        EXPECT_EQ(pieces[1].size(), 99u);
        EXPECT_EQ(pieces[2], "u");
        EXPECT_EQ(pieces[1] + pieces[2], used);
        EXPECT_EQ(Events()[2].values, (Strings{Events()[0].values.at(2), inventory}));
    }
    recorder_->events.clear();
    ClearInfoLogger empty;
    // A single item of 98 + 2 = 100 characters is enough to force the split, even without a
    // started play. The untouched inventory still gets its row.
    empty.AddUsedItem(item98 + "xx");
    empty.FinishProcessWith(WinInfo::WIN, 1, 1, {}, 1);
    ASSERT_EQ(Events().size(), 3u);
    EXPECT_EQ(Events()[2].values.size(), 1u) << "an empty list: the stage alone";
}

TEST_F(ClearInfoTest, MissionTextsAndMissingRecordsFallBack) {
    // Mission texts: whole up to 99 characters, 150 cut to their first 99.
    std::vector<ClearMissionInfo> start, finish;
    // Each mission is written as name, start count and finish count. "m_1_2" has 5 characters, so
    // 15 of them with 14 slashes make 75 + 14 = 89.
    for (int i = 0; i < 15; ++i) {
        start.push_back({"m", 1});
        finish.push_back({"m", 2});
    }
    {
        ClearInfoLogger logger;
        logger.StartProcessWith(-1, false, 30, start);
        logger.FinishProcessWith(WinInfo::WIN, 1, 1, finish, 1);
    }
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].values.at(6).size(), 89u) << "under the limit: whole";
    EXPECT_EQ(Events()[0].values.at(6).substr(0, 12), "m_1_2/m_1_2/");
    recorder_->events.clear();
    // Unlike item lists, mission text that is too long gets no follow-up row: what lies past 99
    // characters is lost. The counts at the end go first, leaving only letters of the name.
    const std::string name(146, 'n');  // "nnn..._1_2": 150 characters
    std::vector<ClearMissionInfo> longStart{{name, 1}}, longFinish{{name, 2}};
    {
        ClearInfoLogger logger;
        logger.StartProcessWith(-1, false, 30, longStart);
        logger.FinishProcessWith(WinInfo::WIN, 1, 1, longFinish, 1);
    }
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].values.at(6), name.substr(0, 99)) << "cut";

    // A finish without a start.
    recorder_->events.clear();
    {
        ClearInfoLogger logger;
        // Without a start there is no time, no moves and no first number, so zeros and -1 stand
        // in. The missions read "NULL", whereas a start with an empty list gives an empty text.
        logger.FinishProcessWith(WinInfo::FAIL, 2, 0, {}, 0);
    }
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].values.at(1), "0.00");
    EXPECT_EQ(Events()[0].values.at(3), "-1_2");
    EXPECT_EQ(Events()[0].values.at(5), "0_0_0_0");
    EXPECT_EQ(Events()[0].values.at(6), "NULL");

    // A saved record without a finish part.
    recorder_->events.clear();
    // Only the main part is stored. With the end part absent, the result and the second number
    // both fall back to -1, and the stage is taken from the record.
    engine::PlayerPrefs::SetString(ClearInfoLogger::SaveKey, R"({"earnMoveCount": 0, "stageName": "MODE2"})");
    ClearInfoLogger next;
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].values.at(0), "-1");
    EXPECT_EQ(Events()[0].values.at(2), "MODE2");
    EXPECT_EQ(Events()[0].values.at(3), "-1_-1");
    EXPECT_EQ(Events()[0].values.at(6), "NULL");
}

TEST_F(ClearInfoTest, AnUnreadableSavedRecordIsLoggedAndDeletedUnsent) {
    // Three ways to fail: text that is not JSON, JSON that is not an object, and a field of the
    // wrong type. They share one path: log, delete, send nothing.
    for (const char* main : {"{not json", "[1, 2]", R"({"usedItems": 5})"}) {
        SCOPED_TRACE(main);
        // Cleared for each case, so that messages from the case before cannot satisfy the checks.
        console_->Clear();
        engine::PlayerPrefs::SetString(ClearInfoLogger::SaveKey, main);
        // A readable end part must go too. If it stayed, it could later be paired with the main
        // part of another play.
        engine::PlayerPrefs::SetString(ClearInfoLogger::SaveEndLogKey, "{}");
        ClearInfoLogger logger;
        EXPECT_TRUE(Events().empty());
        EXPECT_TRUE(console_->Contains("LoadSavedLog: Exception: "));
        EXPECT_TRUE(console_->Contains("SendSavedLog: Cannot Load!!!"));
        for (const std::string& key : kKeys) EXPECT_FALSE(engine::PlayerPrefs::HasKey(key)) << key;
    }
}

// This row needs no started play, hence a stage without a session. Its values are the result (-1
// for a cancel), the number of OnContinue calls so far, the stage, and the narrowness with two
// decimals, 0.123 giving "0.12".
TEST_F(ClearInfoTest, TheNarrownessRowGoesOutAtOnce) {
    CofferoStage::SetStageName("MODE4");
    ClearInfoLogger logger;
    logger.OnContinue();
    logger.OnContinue();
    logger.SendNarrowness(WinInfo::CANCEL, 0.123f);
    ASSERT_EQ(Names(), (Strings{"Clearinfo_Narrowness"}));
    EXPECT_EQ(Events()[0].values, (Strings{"-1", "2", "MODE4", "0.12"}));
}

}  // namespace
}  // namespace commonlog_test
