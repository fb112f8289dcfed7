// What only the file store can get wrong: durability across a kill, damaged files, failed saves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/prefs/SqlitePrefsStore.h"
#include "tests/engine/prefs/PrefsTestFiles.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/SpawnedHelper.h"

// Runs the SQLite store on files left by a killed process, overwritten with noise or limited in
// size, and judges it by reopening them and by the errors logged. Small helpers build paths and
// repeatable bytes, and the damage cases feed one loop that compares what Open set aside with what
// was there before. Lifetimes steer the tests: destroying a store saves and closes it, so scopes
// and resets decide when the file holds what a later step reads.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using engine::SqlitePrefsStore;

// Appends to the file name itself, so prefs.db becomes prefs.db-wal; the / operator would have
// made a child path.
fs::path WithSuffix(const fs::path& file, const std::string& suffix) {
    fs::path out = file;
    out += suffix;
    return out;
}

// A negative offset replaces the whole file. Any other offset overwrites in place and keeps the
// bytes around it, which needs an existing file, since opening for input and output without trunc
// doesn't create one.
void WriteBytes(const fs::path& path, const std::string& bytes, std::streamoff offset = -1) {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out |
                               (offset < 0 ? std::ios::trunc : std::ios::openmode{}));
    ASSERT_TRUE(out.is_open()) << path;
    if (offset >= 0) out.seekp(offset);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Creates the file or empties an existing one, but not its folder, which must exist already.
void CreateFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fixed sequence for each seed, so a failure can be repeated; unsigned arithmetic wraps by
// definition, and each byte is taken from bits 16 to 23 of the state.
std::string Garbage(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// The kill helper of this test, started on the given store.
class SpawnedHelper : public testing_support::SpawnedHelper {
  public:
    explicit SpawnedHelper(const fs::path& store)
        : testing_support::SpawnedHelper(PREFS_KILL_HELPER, store.string()) {}
};

TEST(SqlitePrefsStoreTest, SavedWritesSurviveAKillAndUnsavedOnesDoNot) {
    fs::path file = prefs_test::TestFile("killed/prefs.db");
    SpawnedHelper helper(file);
    ASSERT_TRUE(helper.Started());
    // The helper says ready after saving A and setting B, so the kill lands while B is still
    // pending.
    ASSERT_NE(helper.WaitForReady().find("ready"), std::string::npos);
    int status = helper.Kill();
    // Death by SIGKILL means no destructor ran; an ordinary exit could have saved B on the way
    // out.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // The file is left in WAL mode, the saved commit living in the -wal until a checkpoint.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }

    auto store = SqlitePrefsStore::Open(file);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetString("A"), "saved");
    EXPECT_FALSE(store->HasKey("B"));
}

// One way to ruin a store. The loop calls make twice on the same path, so it must work both where
// no store exists and over the sound one the first round left.
struct Damage {
    const char* name;
    // Leaves a damaged store at the path.
    void (*make)(const fs::path& file);
};

void GarbageFile(const fs::path& file) {
    CreateFile(file, Garbage(8192, 1));
}

// A sound header over torn pages: only the integrity check finds it.
void TornPages(const fs::path& file) {
    {
        // The scope ends before the damage is done: destroying the store saves the 300 keys, and
        // SQLite moves the -wal into the main file when its last connection closes.
        auto store = SqlitePrefsStore::Open(file);
        ASSERT_NE(store, nullptr);
        for (int i = 0; i < 300; ++i) store->SetString("key" + std::to_string(i), std::string(100, 'v'));
    }
    // The noise covers bytes 4096 to 16383, so the file must be longer than 16384 bytes for it to
    // fall inside.
    ASSERT_GT(fs::file_size(file), 4u * 4096u);
    WriteBytes(file, Garbage(3 * 4096, 2), 4096);
}

TEST(SqlitePrefsStoreTest, DamagedFileIsSetAsideWithItsCompanionsAndAFreshStoreStarts) {
    const Damage damages[] = {{"garbage", GarbageFile}, {"torn pages", TornPages}};
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        fs::path file = prefs_test::TestFile(std::string(damage.name) + "/prefs.db");
        // The garbage case writes its file directly and no store has made the folder yet.
        fs::create_directories(file.parent_path());
        // Two damaged files in a row: the second set must not overwrite the first.
        for (int n = 1; n <= 2; ++n) {
            damage.make(file);
            // Read before Open, which moves the damaged file away from this path.
            const std::string mainBytes = ReadBytes(file);
            // The length depends on the round, 4097 bytes and then 4098, so the two -wal files
            // can't be confused.
            const std::string walBytes = Garbage(4096 + n, 3);
            CreateFile(WithSuffix(file, "-wal"), walBytes);
            CreateFile(WithSuffix(file, "-shm"), Garbage(32768, 4));

            // Begins after the damage is made, so the count at the end covers only the opens of
            // this round.
            testing_support::CapturingConsole console;
            auto store = SqlitePrefsStore::Open(file);
            ASSERT_NE(store, nullptr);

            fs::path aside = WithSuffix(file, ".corrupt-" + std::to_string(n));
            // Compared, not printed: a mismatch would dump kilobytes of binary.
            EXPECT_TRUE(ReadBytes(aside) == mainBytes) << aside;
            EXPECT_TRUE(ReadBytes(WithSuffix(aside, "-wal")) == walBytes) << "the -wal was not kept as found";
            EXPECT_TRUE(fs::exists(WithSuffix(aside, "-shm")));
            EXPECT_TRUE(console.Contains(engine::LogType::Error, "damaged"))
                << ::testing::PrintToString(console.Messages());
            EXPECT_TRUE(console.Contains(engine::LogType::Error, aside.string()));

            // key1 is among the keys TornPages wrote, so finding it would mean old content had
            // leaked into the fresh store.
            EXPECT_FALSE(store->HasKey("key1"));
            store->SetInt("fresh", n);
            ASSERT_TRUE(store->Save());
            store.reset();
            auto reopened = SqlitePrefsStore::Open(file);
            ASSERT_NE(reopened, nullptr);
            EXPECT_EQ(reopened->GetInt("fresh"), n);
            // The single error comes from the first open; reopening the fresh file must add none.
            EXPECT_EQ(console.Count(engine::LogType::Error), 1u);
        }
        EXPECT_TRUE(fs::exists(WithSuffix(file, ".corrupt-1")));
    }
}

TEST(SqlitePrefsStoreTest, FailedSaveKeepsTheChangesCommitsNoneOfThemAndHoldsNoLock) {
    fs::path file = prefs_test::TestFile("full/prefs.db");
    testing_support::CapturingConsole console;
    // A size bound stands in for a full disk (it fails for root too).
    auto store = SqlitePrefsStore::Open(file, {.busyTimeoutMs = 2000, .maxFileBytes = 32 * 1024});
    ASSERT_NE(store, nullptr);
    store->SetInt("kept", 1);
    ASSERT_TRUE(store->Save());

    // Would fit within the 32768 bytes by itself, but it shares a save with 200000 bytes that
    // don't, so neither may be committed.
    store->SetInt("small", 2);
    store->SetString("big", std::string(200000, 'b'));
    EXPECT_FALSE(store->Save());
    EXPECT_TRUE(console.Contains(engine::LogType::Error, "saving"))
        << ::testing::PrintToString(console.Messages());
    // Reads still answer from the pending changes, which the failed save must not drop.
    EXPECT_EQ(store->GetInt("small"), 2);
    EXPECT_EQ(store->GetString("big").size(), 200000u);

    {
        // A short timeout: a transaction left open by the failed save would fail this write.
        auto other = SqlitePrefsStore::Open(file, {.busyTimeoutMs = 100, .maxFileBytes = 0});
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->GetInt("kept"), 1);
        EXPECT_FALSE(other->HasKey("small")) << "half of a failed save was committed";
        EXPECT_FALSE(other->HasKey("big"));
        other->SetInt("other", 3);
        EXPECT_TRUE(other->Save());
    }

    // With the large value gone the rest fits. small isn't set again, so its arrival in the file
    // shows that it stayed pending.
    store->DeleteKey("big");
    ASSERT_TRUE(store->Save());
    auto reopened = SqlitePrefsStore::Open(file);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetInt("kept"), 1);
    EXPECT_EQ(reopened->GetInt("small"), 2);
    // Written through the other store in the meantime; the later save must leave keys it did not
    // change alone.
    EXPECT_EQ(reopened->GetInt("other"), 3);
    EXPECT_FALSE(reopened->HasKey("big"));
}

}  // namespace
