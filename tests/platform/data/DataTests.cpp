/*
 * Checks how binary data roots, JSON tables and saved records are loaded, kept and written back. A
 * DataContainer type reads its asset on the first Data call, decodes it through DataModel and
 * keeps the instance for later reads. A loaded root can own a holder whose key names the
 * preference entry where its record is stored. Holders join the shared ContextPool when they are
 * constructed, and loading or saving contexts goes through that pool, so the fixture resets it
 * around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "foundation/storage/JsonMapping.h"
#include "platform/data/ContextHolder.h"
#include "platform/data/ContextPool.h"
#include "platform/data/DataContainer.h"
#include "platform/data/DataRootWire.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "platform/profile/Profile.h"
#include "tests/platform/PlatformTestSupport.h"

namespace TestData {

// The default name marks a record that was created and not read from storage. The order of the
// fields in the macro is also the order in the saved JSON text, which a test below compares
// literally.
struct SaveRecord {
    bool flag = false;
    std::string name = "fresh";
    TIVRA_JSON_FIELDS(SaveRecord, flag, name)
};

struct GameData : TivraPlatform::ContextHolder<SaveRecord> {};

// The pointer stays null when the decoded message has no holder, so tests check it before they use
// the key.
struct Root {
    std::shared_ptr<GameData> gameData;
};

struct Table {
    std::int32_t count = 0;
    TIVRA_JSON_FIELDS(Table, count)
};

}  // namespace TestData

// This specialization connects the plain Root type with its protobuf message. It has to stand
// before the first use that would instantiate DataModel for Root, and outside the unnamed
// namespace, because a specialization belongs to a namespace enclosing its template.
template <>
struct TivraPlatform::DataModel<TestData::Root> {
    static std::shared_ptr<TestData::Root> Deserialize(std::istream& in) {
        Data::Wire::Root wire = DataRootWire::ReadRoot(in);
        auto root = std::make_shared<TestData::Root>();
        if (wire.has_gamedata()) {
            root->gameData = std::make_shared<TestData::GameData>();
            // Presence is tested rather than emptiness, so a key that was written as empty text is
            // read back as such, while an absent one leaves the holder's key untouched.
            if (wire.gamedata().has_key()) root->gameData->key = wire.gamedata().key();
        }
        return root;
    }
    static void Serialize(const TestData::Root& root, std::ostream& out) {
        Data::Wire::Root wire;
        // The key is set whenever a holder exists, even if it is empty, so the holder survives a
        // save and a load.
        if (root.gameData) wire.mutable_gamedata()->set_key(root.gameData->key);
        DataRootWire::WriteRoot(wire, out);
    }
};

namespace {

using TivraModule::TivraConstants;
using TivraPlatform::ContextPool;
using TivraPlatform::DataContainer;
using TivraPlatform::JsonFileSystem;
using TivraPlatform::ResourceFileSystem;

// Asset names come from the template argument and not from the derived class: TestRoot reads
// TestData.Root.bin.
class TestRoot : public DataContainer<TestData::Root> {};
class TestTable : public DataContainer<TestData::Table> {};

std::string EncodeRoot(const std::string& key) {
    Data::Wire::Root wire;
    wire.mutable_gamedata()->set_key(key);
    return wire.SerializeAsString();
}

// Fixture for containers and holders. The pool is static and would carry holders from one test
// into the next, so it is reset before and after the test body, and the teardown does so while the
// base fixture is still set up.
class DataContainerTest : public platform_testing::PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ResetData();
    }
    void TearDown() override {
        ResetData();
        PlatformTest::TearDown();
    }
    static void ResetData() { ContextPool::Reset(); }
};

TEST_F(DataContainerTest, AssetNamesWithAndWithoutPostfix) {
    EXPECT_EQ(TestRoot::AssetName(), "TestData.Root.bin");
    // An empty postfix gives the same name as none at all; the extra dot comes in only with a
    // non-empty one.
    TestRoot::SetPostfix("");
    EXPECT_EQ(TestRoot::AssetName(), "TestData.Root.bin");
    TestRoot::SetPostfix("jp");
    EXPECT_EQ(TestRoot::AssetName(), "TestData.Root.jp.bin");
    EXPECT_EQ(TestRoot::GetPostfix(), "jp");
    // The postfix is the type's own; the JSON sub-folder and the profile prefix are shared.
    EXPECT_EQ(TestTable::AssetName(), "TestData.Table.bin");
    EXPECT_EQ(ResourceFileSystem::SubPath(), "jp");
    EXPECT_EQ(TivraPlatform::Profile::Prefix(), ".jp");
    EXPECT_EQ(LinesWith("DataContainer.SetPostfix : jp").size(), 1u);
}

TEST_F(DataContainerTest, DataLoadsOnceAndRegistersTheHolder) {
    // The file carries .bytes after the asset name, which itself stays TestData.Root.bin.
    assets_.Write("TestData.Root.bin.bytes", EncodeRoot("slot"));
    auto root = TestRoot::Data();
    ASSERT_TRUE(root && root->gameData);
    EXPECT_EQ(root->gameData->key, "slot");
    // Comparing the pointers shows that the second read returns the kept instance and does not
    // decode the asset again.
    EXPECT_EQ(TestRoot::Data(), root);
    EXPECT_TRUE(ContextPool::Contains(root->gameData.get()));
    EXPECT_TRUE(JsonFileSystem::HasVaileFileSystem());
    // An absent postfix still leaves the "." in the done line.
    auto done = LinesWith(" Binary Loading done - ");
    ASSERT_EQ(done.size(), 1u);
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a prefix check.
    EXPECT_EQ(done[0].rfind("TestData.Root. Binary Loading done - ", 0), 0u);
}

TEST_F(DataContainerTest, PostfixAssetAndItsDoneLine) {
    assets_.Write("TestData.Root.jp.bin.bytes", EncodeRoot("jp-slot"));
    TestRoot::SetPostfix("jp");
    auto root = TestRoot::Data();
    ASSERT_TRUE(root && root->gameData);
    EXPECT_EQ(root->gameData->key, "jp-slot");
    EXPECT_EQ(LinesWith("TestData.Root.jp Binary Loading done - ").size(), 1u);
}

TEST_F(DataContainerTest, MissingAssetIsAbsentAndRetriedOnTheNextRead) {
    EXPECT_EQ(TestRoot::Data(), nullptr);
    // A failed read is not remembered, so this one tries the asset again and adds its own warning.
    EXPECT_EQ(TestRoot::Data(), nullptr);
    EXPECT_TRUE(LinesWith(" Binary Loading done - ").empty());
    EXPECT_EQ(Forwarded().size(), 2u);  // one warning per read
    assets_.Write("TestData.Root.bin.bytes", EncodeRoot("late"));
    engine::Resources::UnloadUnusedAssets();
    auto root = TestRoot::Data();
    ASSERT_TRUE(root && root->gameData);
    EXPECT_EQ(root->gameData->key, "late");
}

TEST_F(DataContainerTest, UndecodableAssetGivesAbsentWithTheErrorAndTheDoneLine) {
    assets_.Write("TestData.Root.bin.bytes", std::string("\x0a\x05\xa2\x06", 4));  // truncated nested message
    EXPECT_EQ(TestRoot::Data(), nullptr);
    EXPECT_EQ(console_->Messages(engine::LogType::Error).size(), 1u);
    // The done line marks the end of an attempt, not its success: it is logged here although
    // nothing could be decoded.
    EXPECT_EQ(LinesWith("TestData.Root. Binary Loading done - ").size(), 1u);
}

TEST_F(DataContainerTest, UnknownFieldsAreSkippedAndAnEmptyMessageDecodes) {
    assets_.Write("TestData.Root.bin.bytes", std::string("\x10\x07", 2));  // field 2, varint 7
    auto root = TestRoot::Data();
    ASSERT_NE(root, nullptr);
    // An unknown field is no decoding error, so the root exists and just its holder is absent. An
    // undecodable asset gives no root at all.
    EXPECT_EQ(root->gameData, nullptr);
}

TEST_F(DataContainerTest, ShippedDataRootCarriesTheSavedGameKey) {
    // The shipped asset is copied under the test type's name, so the test's own DataModel decodes
    // it.
    std::filesystem::copy_file(std::filesystem::path(TIVRA_GENERATED_ASSETS_DIR) / "Data.Root.bin.bytes",
                               assets_.root() / "TestData.Root.bin.bytes");
    auto root = TestRoot::Data();
    ASSERT_TRUE(root && root->gameData);
    EXPECT_EQ(root->gameData->key, "SaveData");
}

TEST_F(DataContainerTest, ReloadReplacesTheInstanceAndEmptiesThePool) {
    assets_.Write("TestData.Root.bin.bytes", EncodeRoot("one"));
    auto first = TestRoot::Data();
    ASSERT_TRUE(first);
    // Constructing a holder is enough to join the pool, so the count is 2 with the one in the
    // loaded root. Both old holders are still alive after Reload, one here and one through first,
    // so the later count of 1 shows that the pool was emptied before the new root was decoded.
    TestData::GameData stray;
    EXPECT_EQ(ContextPool::Count(), 2u);
    assets_.Write("TestData.Root.bin.bytes", EncodeRoot("two"));
    engine::Resources::UnloadUnusedAssets();
    EXPECT_EQ(TestRoot::Reload(), TivraConstants::Success);
    ASSERT_TRUE(TestRoot::Data() && TestRoot::Data()->gameData);
    EXPECT_EQ(TestRoot::Data()->gameData->key, "two");
    EXPECT_EQ(ContextPool::Count(), 1u);
}

TEST_F(DataContainerTest, LoadBinaryFromFile) {
    std::string file = (assets_.root() / "download.bin").string();
    EXPECT_EQ(TestRoot::LoadBinaryFromFile(file), TivraConstants::Fail);
    EXPECT_EQ(LinesWith("File not Exist : " + file).size(), 1u);
    EXPECT_EQ(LinesWith("Download Binary Loading done - ").size(), 1u);
    EXPECT_FALSE(console_->Messages(engine::LogType::Error).empty());

    // The temporary stream closes at the end of this statement, so the file is complete before the
    // load opens it.
    std::ofstream(file, std::ios::binary) << EncodeRoot("downloaded");
    EXPECT_EQ(TestRoot::LoadBinaryFromFile(file), TivraConstants::Success);
    ASSERT_TRUE(TestRoot::Data() && TestRoot::Data()->gameData);
    EXPECT_EQ(TestRoot::Data()->gameData->key, "downloaded");

    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string("\x0a\x05", 2);
    // A failed load returns Fail and leaves the earlier instance in place, so callers keep usable
    // data.
    EXPECT_EQ(TestRoot::LoadBinaryFromFile(file), TivraConstants::Fail);
    EXPECT_EQ(TestRoot::Data()->gameData->key, "downloaded");  // kept
}

TEST_F(DataContainerTest, SaveBinaryWritesAFileThatReadsBack) {
    auto root = std::make_shared<TestData::Root>();
    root->gameData = std::make_shared<TestData::GameData>();
    root->gameData->key = "";  // an empty key is still written
    EXPECT_EQ(TestRoot::SaveBinary(root), TivraConstants::Success);
    // SaveBinary puts the file under Data/Resources and adds .bytes to the asset name, whereas
    // LoadBinaryFromFile takes the full path as given.
    std::string file = (assets_.root() / "Data/Resources/TestData.Root.bin.bytes").string();
    EXPECT_EQ(LinesWith(file + " Saving Done").size(), 1u);
    EXPECT_EQ(TestRoot::LoadBinaryFromFile(file), TivraConstants::Success);
    ASSERT_TRUE(TestRoot::Data()->gameData);
    EXPECT_EQ(TestRoot::Data()->gameData->key, "");
}

TEST_F(DataContainerTest, JsonLoadAndSave) {
    // No text file: ResourceFileSystem logs and yields absent, so Load is absent.
    EXPECT_EQ(TestTable::Load(), nullptr);
    std::filesystem::create_directories(assets_.root() / "Data/text");
    assets_.Write("Data/text/TestData.Table.txt", R"({"count": 4})");
    auto table = TestTable::Load();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count, 4);
    EXPECT_EQ(LinesWith("TestData.Table Loading done - ").size(), 1u);

    // The text breaks off on its second line, which is why the error is expected to name Line:2.
    // The column is left open.
    assets_.Write("Data/text/TestData.Table.txt", "{\n  \"count\": ");
    EXPECT_EQ(TestTable::Load(), nullptr);
    auto errors = LinesWith("JsonDeserializationException : ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("  on TestData.Table.txt Line:2  Col:"), std::string::npos);

    EXPECT_EQ(TestTable::Save(table), TivraConstants::Success);
    EXPECT_EQ(LinesWith("ResourceFileSystem.Write is not implemented while writing TestData.Table").size(),
              1u);
}

// Test double for a file that does not exist: Read throws on each call, writes are dropped and
// contexts come back as empty text.
class RecordingFileSystem : public TivraPlatform::IJsonFileSystem {
  public:
    std::optional<std::string> Read(const std::string&) override {
        throw TivraPlatform::FileNotFoundException("gone");
    }
    void Write(const std::string&, const std::string&) override {}
    std::string LoadContext(const std::string&) override { return ""; }
    void SaveContext(const std::string&, const std::string&) override {}
};

// FileNotFoundException makes Load return a default-built table, so count is 0. A read that yields
// no value, as in the test above, makes it return null instead.
TEST_F(DataContainerTest, JsonLoadOfAMissingFileMakesAFreshOne) {
    JsonFileSystem::SetFileSystem(std::make_shared<RecordingFileSystem>());
    auto table = TestTable::Load();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count, 0);
    EXPECT_EQ(LinesWith("gone TestData.Table.Load() Fail, Making empty one").size(), 1u);
    EXPECT_TRUE(LinesWith("Loading done").empty());
}

using ContextHolderTest = DataContainerTest;

TEST_F(ContextHolderTest, RecordsLiveInThePreferenceStoreUnderTheHoldersKey) {
    // Loading a root would put a file system in place, but no root is loaded here, so the test
    // sets one itself.
    JsonFileSystem::SetFileSystem(std::make_shared<ResourceFileSystem>());
    TestData::GameData holder;
    holder.key = "SaveData";
    ASSERT_TRUE(holder.record());
    EXPECT_EQ(holder.record()->name, "fresh");  // nothing stored: a fresh record
    holder.record()->flag = true;
    holder.record()->name = "kept";
    // Saving walks the pool and writes the holder's record as JSON under its key, with a single
    // flush of the preference store.
    ContextPool::SaveAllContext();
    EXPECT_EQ(engine::PlayerPrefs::GetString("SaveData"), R"({"flag":true,"name":"kept"})");
    EXPECT_EQ(store_->SaveCount(), 1);  // saved at once, so a kill keeps it

    TestData::GameData again;
    again.key = "SaveData";
    // The first holder leaves the pool, so the load reaches just the second one, and its values
    // must come from the stored text.
    ContextPool::Remove(&holder);
    ContextPool::LoadAllContext();
    ASSERT_TRUE(again.HasRecord());
    EXPECT_TRUE(again.record()->flag);
    EXPECT_EQ(again.record()->name, "kept");
    EXPECT_EQ(LinesWith("LoadAllContext").size(), 1u);
    EXPECT_EQ(LinesWith("SaveAllContext").size(), 1u);
}

TEST_F(ContextHolderTest, UnreadableTextReachesTheCallerAndIsNeverOverwritten) {
    JsonFileSystem::SetFileSystem(std::make_shared<ResourceFileSystem>());
    engine::PlayerPrefs::SetString("SaveData", "{broken");
    TestData::GameData holder;
    holder.key = "SaveData";
    // The adapter turns the parse failure into Fail. The holder is left without a record, and
    // saving passes over such a holder, so SaveAllContext succeeds without touching the stored
    // text. Giving the holder a fresh record here would let the next save replace that text.
    EXPECT_EQ(TivraPlatform::ContextPoolAdapter::LoadAllContext(), TivraConstants::Fail);
    EXPECT_FALSE(holder.HasRecord());
    EXPECT_EQ(TivraPlatform::ContextPoolAdapter::SaveAllContext(), TivraConstants::Success);
    EXPECT_EQ(engine::PlayerPrefs::GetString("SaveData"), "{broken");
}

TEST_F(ContextHolderTest, EmptyKeyWarnsAndHoldsAFreshRecord) {
    JsonFileSystem::SetFileSystem(std::make_shared<ResourceFileSystem>());
    TestData::GameData holder;
    // With an empty key there is no entry to read, so LoadContext warns and supplies a fresh
    // record.
    EXPECT_TRUE(holder.LoadContext());
    EXPECT_TRUE(ForwardedContains("ContextHolder key is null for Type : TestData.SaveRecord"));
    EXPECT_EQ(ResourceFileSystem().LoadContext("never"), "");
}

TEST_F(ContextHolderTest, HoldersLeaveThePoolWhenDestroyed) {
    {
        TestData::GameData a;
        // A copy registers itself as well, so both objects count until the block ends and destroys
        // them.
        TestData::GameData b(a);
        EXPECT_EQ(ContextPool::Count(), 2u);
    }
    EXPECT_EQ(ContextPool::Count(), 0u);
    ContextPool::LoadAllContext();  // nothing to call
}

}  // namespace
