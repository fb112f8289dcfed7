// The facade: forwarding, the default store, shutdown, and the main-thread rule.
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/MainThread.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/SqlitePrefsStore.h"
#include "tests/engine/prefs/PrefsTestFiles.h"
#include "tests/support/CapturingConsole.h"

namespace {

using engine::PlayerPrefs;

// Drives the static PlayerPrefs facade with a store behind it: first a SQLite store whose file is
// reopened to see what was written, then a memory store watched through a raw pointer while a
// second thread calls the facade. The installed store is shared by the whole process, so the
// fixture puts the default store back before and after each test. The test's thread is captured as
// the main thread first, because Install is itself refused from another thread.
class PlayerPrefsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::MainThread::Capture();
        PlayerPrefs::Install(nullptr);
    }
    void TearDown() override { PlayerPrefs::Install(nullptr); }
};

TEST_F(PlayerPrefsTest, ForwardsToTheInstalledStoreAndShutdownSavesIt) {
    EXPECT_NE(dynamic_cast<engine::MemoryPrefsStore*>(&PlayerPrefs::Store()), nullptr);

    auto file = prefs_test::TestFile("prefs.db");
    PlayerPrefs::Install(engine::SqlitePrefsStore::Open(file));
    PlayerPrefs::SetInt("score", 7);
    PlayerPrefs::SetString("name", "Ada");
    EXPECT_EQ(PlayerPrefs::GetInt("score"), 7);
    // The key holds an int, so a float read answers the caller's 1.5 and not a converted 7.
    EXPECT_EQ(PlayerPrefs::GetFloat("score", 1.5f), 1.5f);
    // Dropping a store destroys it, which saves.
    PlayerPrefs::Install(nullptr);
    // Installing null brings up a default store of its own, which knows nothing of the file.
    EXPECT_FALSE(PlayerPrefs::HasKey("name"));
    PlayerPrefs::Install(engine::SqlitePrefsStore::Open(file));
    EXPECT_EQ(PlayerPrefs::GetString("name"), "Ada");

    // Neither this delete nor the next write is saved here, so only Shutdown can carry them into
    // the file.
    PlayerPrefs::DeleteKey("name");
    PlayerPrefs::SetFloat("volume", 0.25f);
    PlayerPrefs::Shutdown();
    EXPECT_FALSE(PlayerPrefs::HasKey("score")) << "the dropped store still answers";

    auto reopened = engine::SqlitePrefsStore::Open(file);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetInt("score"), 7);
    EXPECT_FALSE(reopened->HasKey("name"));
    EXPECT_EQ(reopened->GetFloat("volume"), 0.25f);
}

TEST_F(PlayerPrefsTest, CallsFromAnotherThreadAreIgnoredWithAnError) {
    auto installed = std::make_unique<engine::MemoryPrefsStore>();
    engine::MemoryPrefsStore* store = installed.get();
    PlayerPrefs::Install(std::move(installed));
    PlayerPrefs::SetInt("k", 1);

    testing_support::CapturingConsole console;
    // The three results start at values other than the expected ones, so each must really be
    // assigned by its call.
    int read = 0;
    bool has = true;
    bool saved = true;
    std::thread([&] {
        PlayerPrefs::SetInt("k", 2);
        PlayerPrefs::SetString("other", "x");
        read = PlayerPrefs::GetInt("k", -1);
        has = PlayerPrefs::HasKey("k");
        PlayerPrefs::DeleteAll();
        saved = PlayerPrefs::Save();
        // Store() answers off the main thread too, but with something other than the installed
        // store: k stays 1 below.
        PlayerPrefs::Store().SetInt("k", 3);
        PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
        PlayerPrefs::Shutdown();
    }).join();

    EXPECT_EQ(read, -1);
    EXPECT_FALSE(has);
    EXPECT_FALSE(saved);
    EXPECT_EQ(&PlayerPrefs::Store(), store);
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("other"));
    EXPECT_EQ(store->UnsavedWrites(), 1);
    EXPECT_EQ(store->SaveCount(), 0);
    // Nine facade calls, one error each; the SetInt made on the result of Store() adds none.
    EXPECT_EQ(console.Count(engine::LogType::Error), 9u);
    EXPECT_TRUE(console.Contains(engine::LogType::Error, "PlayerPrefs.SetInt called off the main thread"));
}

}  // namespace
