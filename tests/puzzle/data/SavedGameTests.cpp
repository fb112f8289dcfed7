// The saved game: its stored format, mode routing, round trips, damaged records and a kill.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/prefs/SqlitePrefsStore.h"
#include "platform/data/ContextPool.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/SpawnedHelper.h"

// Runs GameData over the preference store and checks both what it writes and what it reads back.
// The fixture clears the shared statics and installs a root whose key names the stored record, so
// each test starts from nothing in memory. Tests then edit the block data or the record through
// GameData's static pointers and call SaveBlock, which puts the current mode's block data into the
// record as a JSON text inside a JSON text. Results are read raw through Stored(), or through
// GameData again after Restart(), which empties memory but leaves the store. The last test does
// the same across two processes, one of them killed.
extern char** environ;

namespace {

using nlohmann::ordered_json;
using Puzzle::GAME_MODE;
using Puzzle::GameData;
using Puzzle::SaveData;

class SavedGameTest : public platform_testing::PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Reset();
        // Has to follow Reset(), which also resets JsonFileSystem and would undo a file system set
        // earlier.
        TivraPlatform::JsonFileSystem::SetFileSystem(std::make_shared<TivraPlatform::ResourceFileSystem>());
        InstallRoot("SaveData");
    }
    // The reverse of SetUp: the game's statics are cleared while the platform fixture is still up.
    void TearDown() override {
        Reset();
        PlatformTest::TearDown();
    }
    // These are process-wide statics, so without this the modes and the record of one test would
    // show up in the next.
    static void Reset() {
        Puzzle::Root::ResetForTests();
        TivraPlatform::ContextPool::Reset();
        TivraPlatform::JsonFileSystem::ResetForTests();
        GameData::ResetForTests();
    }
    // A new root as after an app restart: the record is read again from the store.
    static void InstallRoot(const std::string& key) {
        auto root = std::make_shared<Data::Root>();
        root->gameData = std::make_shared<Data::GameData>();
        // The preference key the record is stored under. Stored() reads "SaveData" by default, so
        // a test that installs another key must pass that key there too.
        root->gameData->key = key;
        Puzzle::Root::SetStaticInstance(root);
    }
    // Leaves PlayerPrefs alone: whatever a test sees after this call came from the store and not
    // from objects still in memory.
    static void Restart() {
        GameData::ResetForTests();
        InstallRoot("SaveData");
    }
    // The default "null" is itself valid JSON, so a key that was never written gives a JSON null,
    // where parsing an empty text would throw.
    ordered_json Stored(const std::string& key = "SaveData") const {
        return ordered_json::parse(engine::PlayerPrefs::GetString(key, "null"));
    }
};

// Compared as a whole vector, so a member that is added, dropped or moved fails the test. The
// first 19 are single numbers and the last 12 are arrays; of those, only makeCount has a value in
// fresh data.
const std::vector<std::string> kBlockMembers = {"bestScore",
                                                "currentScore",
                                                "prevScore",
                                                "currentUseWastebasketCount",
                                                "currentUseUndoCount",
                                                "currentUseHammerCount",
                                                "maxUseNumber",
                                                "tutorialCount",
                                                "playCount",
                                                "explosion7Count",
                                                "lowerScoreCount",
                                                "upwardMediumScoreCount",
                                                "downwardMediumScoreCount",
                                                "higherScoreCount",
                                                "currentDifficulty",
                                                "maxUseNumberForUndo",
                                                "scoreForUndo",
                                                "rotationCount",
                                                "totalRemoveBombCount",
                                                "currentBlock",
                                                "savedBoard",
                                                "currentBlockRot",
                                                "currentBlockId",
                                                "currentBlockBomb",
                                                "makeCount",
                                                "prevBoard",
                                                "prevBlock",
                                                "prevBlockRot",
                                                "prevBlockId",
                                                "prevBlockBomb",
                                                "undoNextBlock"};

// ordered_json iterates in the order of insertion or of the parsed text, so this gives the written
// order. The plain json type sorts its keys and would hide a moved member.
std::vector<std::string> Keys(const ordered_json& json) {
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    return keys;
}

TEST_F(SavedGameTest, FreshRecordJson) {
    ordered_json json = SaveData{};
    // Pins the number of members; the two checks below pin only the first and last names, so a
    // swap in the middle would pass here.
    EXPECT_EQ(json.size(), 41u);
    EXPECT_EQ(Keys(json).front(), "isSawWastebasketHelpPopup");
    EXPECT_EQ(Keys(json).back(), "ticketPeriod");
    EXPECT_TRUE(json["BlockNormalMode"].is_null());
    EXPECT_TRUE(json["Block3Mode"].is_null());
    EXPECT_TRUE(json["BlockBombMode"].is_null());
    EXPECT_EQ(json["isReceiveNotification"], true);
    EXPECT_EQ(json["rated"], false);
    EXPECT_EQ(json["currentDifficulty"], -1);
    EXPECT_EQ(json["ticketPeriodKind"], ordered_json::parse("[-1,-1,-1]"));
    EXPECT_EQ(json["ticketPeriod"], ordered_json::parse("[null,null,null]"));
    EXPECT_EQ(json["makeCount"], ordered_json::parse("[0,0,0,0,0,0]"));
    EXPECT_TRUE(json["savedBoard"].is_null());
}

TEST_F(SavedGameTest, FirstStartHasFreshModesAndNothingToContinue) {
    GameData::LoadAllBlockMode();
    // Compares pointers, not contents: after a load saveData is the very object of the normal
    // mode, and an edit through one is seen through the other.
    EXPECT_EQ(GameData::saveData, GameData::blockNormalMode);
    for (const auto& mode : {GameData::blockNormalMode, GameData::block3Mode, GameData::blockBombMode}) {
        ASSERT_NE(mode, nullptr);
        EXPECT_FALSE(mode->savedBoard.has_value());
        EXPECT_EQ(mode->currentDifficulty, -1);
    }
    EXPECT_TRUE(GameData::Record()->isReceiveNotification);
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("SaveData"));  // loading writes nothing
}

TEST_F(SavedGameTest, SaveBlockWritesTheMembersInOrderCompactly) {
    GameData::LoadAllBlockMode();
    GameData::SetGameMode(GAME_MODE::NORMAL);
    GameData::SaveBlock();
    std::string text = engine::PlayerPrefs::GetString("SaveData");
    // A line break inside a string value is written as an escape, so a raw one could come only
    // from indented output. The search for a colon and space also covers the block text nested in
    // the record.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find(": "), std::string::npos);
    ordered_json stored = ordered_json::parse(text);
    ASSERT_TRUE(stored["BlockNormalMode"].is_string());
    // The load gave the other two modes block data in memory too, but a save fills in only the
    // current mode's text.
    EXPECT_TRUE(stored["Block3Mode"].is_null());
    EXPECT_TRUE(stored["BlockBombMode"].is_null());
    std::string blockText = stored["BlockNormalMode"];
    // Searching backwards from position 0 can match only at the start, so this is a "starts with"
    // check; a mismatch gives npos, not 0.
    EXPECT_EQ(blockText.rfind("{\"bestScore\":0,", 0), 0u);
    ordered_json block = ordered_json::parse(blockText);
    EXPECT_EQ(Keys(block), kBlockMembers);
    EXPECT_EQ(block["currentDifficulty"], -1);
    EXPECT_EQ(block["makeCount"], ordered_json::parse("[0,0,0,0,0,0]"));
    for (const char* array :
         {"currentBlock", "savedBoard", "currentBlockRot", "currentBlockId", "currentBlockBomb", "prevBoard",
          "prevBlock", "prevBlockRot", "prevBlockId", "prevBlockBomb", "undoNextBlock"})
        EXPECT_TRUE(block[array].is_null()) << array;
}

TEST_F(SavedGameTest, SetGameModeRoutesSaveDataAndTheSavedText) {
    struct Case {
        GAME_MODE mode;
        // The address of the static pointer, not the object it points to, so the comparison below
        // reads whatever the slot holds after the mode is set.
        GameData::BlockPtr* slot;
        const char* field;
    };
    GameData::LoadAllBlockMode();
    for (const Case& c : {Case{GAME_MODE::NORMAL, &GameData::blockNormalMode, "BlockNormalMode"},
                          Case{GAME_MODE::BLOCK3, &GameData::block3Mode, "Block3Mode"},
                          Case{GAME_MODE::BOMB, &GameData::blockBombMode, "BlockBombMode"}}) {
        GameData::SetGameMode(c.mode);
        EXPECT_EQ(GameData::GameMode(), c.mode);
        ASSERT_EQ(GameData::saveData, *c.slot) << c.field;
        // A different score for each mode, so a text saved into the wrong field is noticed. For
        // BOMB it is 100 + 2 = 102, the number the last check of this test relies on.
        GameData::saveData->bestScore = 100 + static_cast<int>(c.mode);
        GameData::SaveBlock();
        ordered_json block = ordered_json::parse(Stored()[c.field].get<std::string>());
        EXPECT_EQ(block["bestScore"], 100 + static_cast<int>(c.mode)) << c.field;
    }
    // An unknown mode keeps the current block data; its save puts no text anywhere new.
    auto before = GameData::saveData;
    // No mode has the value 9. BOMB was the last one set by the loop, so saveData still points to
    // the bomb data here.
    GameData::SetGameMode(static_cast<GAME_MODE>(9));
    EXPECT_EQ(GameData::saveData, before);
    before->bestScore = 5;
    GameData::SaveBlock();
    // The 5 was put into the bomb data in memory, yet the stored text keeps 102: with an unknown
    // mode the save does not fall back to the last valid one.
    EXPECT_EQ(ordered_json::parse(Stored()["BlockBombMode"].get<std::string>())["bestScore"], 102);
}

TEST_F(SavedGameTest, RoundTripAcrossARestart) {
    GameData::LoadAllBlockMode();
    GameData::SetGameMode(GAME_MODE::BOMB);
    auto& bomb = *GameData::saveData;
    bomb.currentScore = 321;
    // A board of 37 zeros has to come back as a board with a value, not as a missing one.
    bomb.savedBoard = std::vector<std::int32_t>(37, 0);
    bomb.currentBlockBomb = std::vector<std::int32_t>{7, 0, 3};
    (*bomb.makeCount)[5] = 4;
    GameData::Record()->isSawBombHelpPopup = true;
    GameData::Record()->ticketPeriodKind = {0, 1, -1};
    // The first number is far beyond 32 bits, and the empty third entry is stored as null, so both
    // the width and the absence must survive the trip.
    GameData::Record()->ticketPeriod = {std::int64_t{638000000000000000}, std::int64_t{3}, std::nullopt};
    GameData::SaveBlock();
    // A copy by value, since bomb refers to an object owned by the statics that Restart() resets.
    const GameData::BlockData saved = bomb;

    Restart();
    GameData::SetGameMode(GAME_MODE::BOMB);  // the director's load leaves the mode alone
    GameData::LoadAllBlockMode();
    EXPECT_EQ(GameData::GameMode(), GAME_MODE::BOMB);
    // The mode is BOMB but saveData points to the normal data right after a load, so code that
    // goes on with the bomb game cannot take saveData from the load alone.
    EXPECT_EQ(GameData::saveData, GameData::blockNormalMode);
    const auto& back = *GameData::blockBombMode;
    EXPECT_EQ(back.currentScore, 321);
    EXPECT_EQ(back.savedBoard, saved.savedBoard);
    EXPECT_EQ(back.currentBlockBomb, saved.currentBlockBomb);
    EXPECT_EQ((*back.makeCount)[5], 4);
    EXPECT_FALSE(back.prevBoard.has_value());
    EXPECT_FALSE(GameData::blockNormalMode->savedBoard.has_value());
    auto record = GameData::Record();
    EXPECT_TRUE(record->isSawBombHelpPopup);
    EXPECT_EQ(record->ticketPeriodKind, (std::vector<std::int32_t>{0, 1, -1}));
    EXPECT_EQ(record->ticketPeriod[0], std::int64_t{638000000000000000});
    EXPECT_FALSE(record->ticketPeriod[2].has_value());
}

TEST_F(SavedGameTest, DamagedRecordIsKeptAndAFreshOneUsed) {
    // Cut off inside the word true, so the parser fails before the record is complete.
    const std::string damaged = "{\"rated\":tru";
    engine::PlayerPrefs::SetString("SaveData", damaged);
    GameData::LoadAllBlockMode();
    ASSERT_NE(GameData::Record(), nullptr);
    EXPECT_TRUE(GameData::Record()->isReceiveNotification);
    EXPECT_TRUE(console_->Contains(engine::LogType::Error, "SaveData.corrupt"));
    EXPECT_EQ(engine::PlayerPrefs::GetString("SaveData.corrupt"), damaged);
    GameData::SaveBlock();
    // The save replaces the record under its own key and must leave the set-aside copy as it was.
    EXPECT_EQ(engine::PlayerPrefs::GetString("SaveData.corrupt"), damaged);
    EXPECT_TRUE(Stored()["BlockNormalMode"].is_string());

    // A readable text of the wrong shape is damaged too.
    Restart();
    engine::PlayerPrefs::SetString("SaveData", "[1,2]");
    // Record() alone triggers the read: the text was stored after Restart(), and no load was
    // called in between.
    EXPECT_NE(GameData::Record(), nullptr);
    // The copy now holds this text and not the earlier one, so the newest damaged record replaces
    // an older copy.
    EXPECT_EQ(engine::PlayerPrefs::GetString("SaveData.corrupt"), "[1,2]");

    // So is a record stored as another type than text: one line, the copy as it was.
    for (bool asFloat : {false, true}) {
        SCOPED_TRACE(asFloat ? "a number" : "an integer");
        Restart();
        // Removes the copy left by the step before, so the checks below can be met only by a copy
        // made in this round.
        engine::PlayerPrefs::DeleteKey("SaveData.corrupt");
        if (asFloat)
            engine::PlayerPrefs::SetFloat("SaveData", 2.5f);
        else
            engine::PlayerPrefs::SetInt("SaveData", 340);
        // Emptied so that the count of one below covers this round alone; loading and then asking
        // for the record several times must not repeat the message.
        console_->Clear();
        GameData::LoadAllBlockMode();
        ASSERT_NE(GameData::Record(), nullptr);
        EXPECT_TRUE(GameData::Record()->isReceiveNotification);
        // The copy is read with the getter of the original type, because the value must be kept as
        // a number and not turned into text.
        if (asFloat)
            EXPECT_EQ(engine::PlayerPrefs::GetFloat("SaveData.corrupt"), 2.5f);
        else
            EXPECT_EQ(engine::PlayerPrefs::GetInt("SaveData.corrupt"), 340);
        EXPECT_EQ(LinesWith("'SaveData' is").size(), 1u);
        GameData::SaveBlock();
        EXPECT_TRUE(Stored()["BlockNormalMode"].is_string()) << "a fresh record saved over it";
    }
}

TEST_F(SavedGameTest, DamagedModeTextGivesThatModeFreshData) {
    SaveData record;
    // Only the inner text is cut off. The record around it is valid JSON, so the damage shows when
    // this mode's text is parsed, and Block3Mode must still load its 42.
    record.BlockNormalMode = "{\"bestScore\":";
    record.Block3Mode = GameData::ToJsonText([] {
        GameData::BlockData data;
        data.bestScore = 42;
        return data;
    }());
    engine::PlayerPrefs::SetString("SaveData", ordered_json(record).dump());
    // If the load merely skipped the bad text, this 9 would remain; the 0 expected below shows
    // that the mode got new data.
    GameData::blockNormalMode->bestScore = 9;  // in memory before the load
    GameData::LoadAllBlockMode();
    EXPECT_EQ(GameData::blockNormalMode->bestScore, 0);
    EXPECT_EQ(GameData::block3Mode->bestScore, 42);
    EXPECT_EQ(GameData::saveData, GameData::blockNormalMode);
    EXPECT_TRUE(console_->Contains(engine::LogType::Error, "BlockNormalMode"));
    // The copy's key is built from the record's key, the mode's field and the suffix, so it does
    // not collide with a copy of the whole record.
    EXPECT_EQ(engine::PlayerPrefs::GetString("SaveData.BlockNormalMode.corrupt"), "{\"bestScore\":");
    // Loading does not rewrite the record: the field keeps the unreadable text even though the
    // mode in memory is fresh.
    EXPECT_EQ(GameData::Record()->BlockNormalMode, "{\"bestScore\":");
}

TEST_F(SavedGameTest, EmptyKeyWarnsUsesAFreshRecordAndSavesNothing) {
    InstallRoot("");
    GameData::LoadAllBlockMode();
    ASSERT_NE(GameData::Record(), nullptr);
    EXPECT_TRUE(
        console_->Contains(engine::LogType::Warning, "ContextHolder key is null for Type : Puzzle.SaveData"));
    GameData::SaveBlock();
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(""));
}

TEST_F(SavedGameTest, BlockDataCopyIsDeep) {
    GameData::BlockData data;
    data.savedBoard = std::vector<std::int32_t>{1, 2};
    GameData::BlockData copy = data;
    (*data.savedBoard)[0] = 7;
    // The arrays are held by value inside the optional, so a copy has its own elements. The
    // round-trip test depends on this for its saved values.
    EXPECT_EQ((*copy.savedBoard)[0], 1);
}

// The kill helper of this test, started on the given store.
class SpawnedHelper : public testing_support::SpawnedHelper {
  public:
    // SAVED_GAME_KILL_HELPER comes from the build and names the program to start; the store path
    // is the single argument that program accepts.
    explicit SpawnedHelper(const std::string& store)
        : testing_support::SpawnedHelper(SAVED_GAME_KILL_HELPER, store) {}
};

TEST_F(SavedGameTest, SavedGameSurvivesAKill) {
    const char* home = std::getenv("XDG_DATA_HOME");
    // The process id in the path keeps test runs going on at the same time from sharing a store.
    std::filesystem::path file = std::filesystem::path(home != nullptr ? home : "/tmp") /
                                 ("saved-game-" + std::to_string(getpid())) / "prefs.db";
    {
        SpawnedHelper helper(file.string());
        ASSERT_TRUE(helper.Started());
        // The helper prints "ready" only after SaveBlock has returned, so waiting for it puts the
        // kill after the save; killing sooner would make the result a matter of timing.
        ASSERT_NE(helper.WaitForReady().find("ready"), std::string::npos);
        int status = helper.Kill();
        // Shows that the helper really died by SIGKILL. Had it ended by itself, for example with 1
        // when the store did not open, the test would prove nothing about a kill.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    auto store = engine::SqlitePrefsStore::Open(file);
    ASSERT_NE(store, nullptr);
    // Must come before the load, which reads through PlayerPrefs and would otherwise look into the
    // fixture's store.
    engine::PlayerPrefs::Install(std::move(store));
    GameData::LoadAllBlockMode();
    // This score, the board and the rated flag are the values the helper sets, so a change there
    // must be made here as well. The flag sits in the record itself, the other two in the nested
    // block text.
    EXPECT_EQ(GameData::blockNormalMode->bestScore, 777);
    EXPECT_EQ(GameData::blockNormalMode->savedBoard, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_TRUE(GameData::Record()->rated);
}

}  // namespace
