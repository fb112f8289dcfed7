// A store whose log or one of whose pages is damaged: the rows that still read survive, the
// damaged files are kept aside as a ".corrupt-<n>" set, and each damage gets one log line.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/prefs/SqlitePrefsStore.h"
#include "tests/engine/prefs/PrefsTestFiles.h"
#include "tests/support/CapturingConsole.h"

namespace {

namespace fs = std::filesystem;
using engine::SqlitePrefsStore;

// Appends to the file name itself without a separator, so "prefs.db" and "-wal" give
// "prefs.db-wal", the name SQLite uses for the log.
fs::path WithSuffix(const fs::path& file, const std::string& suffix) {
    fs::path out = file;
    out += suffix;
    return out;
}

// Damages the file in place without changing its length, as long as the range lies inside it. The
// noise comes from a fixed seed, so each run writes the same bytes.
void Overwrite(const fs::path& path, std::streamoff offset, std::size_t size) {
    // The in flag matters: opening for out alone would truncate the file to nothing before the
    // write.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    ASSERT_TRUE(out.is_open()) << path;
    out.seekp(offset);
    std::string garbage(size, '\0');
    unsigned seed = 7;
    for (auto& b : garbage) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<char>(seed >> 16);
    }
    out.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

// Returns void because ASSERT_EQ needs that. A failure leaves this helper but not the test that
// called it.
void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
}

TEST(DamagedStoreTest, SavesAreCheckpointedIntoTheMainFile) {
    fs::path file = prefs_test::TestFile("prefs.db");
    auto store = SqlitePrefsStore::Open(file);
    ASSERT_NE(store, nullptr);
    store->SetString("savedGame", std::string(3000, 'x'));
    ASSERT_TRUE(store->Save());
    std::error_code ec;
    // If the log were missing, this overload would return the largest possible value instead of
    // throwing, so the check holds only for a log that exists and is empty.
    EXPECT_EQ(fs::file_size(WithSuffix(file, "-wal"), ec), 0u) << "the log holds nothing after a save";
}

TEST(DamagedStoreTest, ADamagedLogIsKeptAsideAndItsReadableSavesSurvive) {
    fs::path file = prefs_test::TestFile("prefs.db");
    fs::create_directories(file.parent_path());
    {
        // A log with two committed saves still in it, as a process that died before the
        // checkpoint leaves it.
        auto store = SqlitePrefsStore::Open(file);
        // Opening and closing a store creates the prefs table that the raw inserts below rely on.
        ASSERT_NE(store, nullptr);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // Closing the last connection normally copies the log into the main file and deletes it. This
    // switch and the zero autocheckpoint keep both saves in the log.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    Exec(db, "PRAGMA wal_autocheckpoint=0");
    // Each statement commits by itself, so the log receives two separate transactions.
    Exec(db, "INSERT INTO prefs (key, type, value) VALUES ('first', 0, 1)");
    Exec(db, "INSERT INTO prefs (key, type, value) VALUES ('second', 0, 2)");
    sqlite3_close(db);
    const fs::path wal = WithSuffix(file, "-wal");
    // A log has a 32-byte header, then a 24-byte header and a 4096-byte page per frame. Two frames
    // make 8272 bytes, and the -1 turns "greater than" into "at least".
    ASSERT_GT(fs::file_size(wal), 32u + 2 * (24u + 4096u) - 1);
    // The second save's frame: its page bytes.
    const std::uintmax_t size = fs::file_size(wal);
    // 2000 bytes before the end lies inside the last frame's page. Its checksum then no longer
    // matches, so SQLite ends its recovery at the commit before it.
    Overwrite(wal, static_cast<std::streamoff>(size - 2000), 100);
    // The shared-memory index is derived from the log; without it SQLite has to rebuild it by
    // reading the frames, and so meets the damage.
    fs::remove(WithSuffix(file, "-shm"));

    testing_support::CapturingConsole console;
    auto store = SqlitePrefsStore::Open(file);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("first"), 1) << "the save before the damage survives";
    EXPECT_FALSE(store->HasKey("second"));
    EXPECT_TRUE(fs::exists(WithSuffix(file, ".corrupt-1")));
    EXPECT_TRUE(fs::exists(WithSuffix(file, ".corrupt-1-wal")));
    // With exactly one error line, the two texts looked for next must both be in that line.
    EXPECT_EQ(console.Count(engine::LogType::Error), 1u) << ::testing::PrintToString(console.Messages());
    EXPECT_TRUE(console.Contains(engine::LogType::Error, "write-ahead log"));
    EXPECT_TRUE(console.Contains(engine::LogType::Error, ".corrupt-1"));
}

TEST(DamagedStoreTest, OneDamagedPageCostsOnlyTheRowsOnIt) {
    fs::path file = prefs_test::TestFile("prefs.db");
    constexpr int kRows = 400;
    {
        auto store = SqlitePrefsStore::Open(file);
        ASSERT_NE(store, nullptr);
        // The letter depends on the index, so a surviving row that came back with another row's
        // text would usually be noticed.
        for (int i = 0; i < kRows; ++i)
            store->SetString("key" + std::to_string(i), std::string(200, 'a' + i % 26));
        store->SetString("savedGame", "{\"score\": 51}");
        ASSERT_TRUE(store->Save());
    }
    // Makes sure that the offset used below lies inside the file. The garbage covers bytes 41060
    // to 44059, all within the page that runs from 40960 to 45055.
    ASSERT_GT(fs::file_size(file), 20u * 4096u);
    // One page well inside the table.
    Overwrite(file, 10 * 4096 + 100, 3000);

    testing_support::CapturingConsole console;
    auto store = SqlitePrefsStore::Open(file);
    ASSERT_NE(store, nullptr);
    int kept = 0;
    for (int i = 0; i < kRows; ++i) {
        std::string key = "key" + std::to_string(i);
        // A lost row is allowed here, but one that is present must hold exactly what was saved.
        if (!store->HasKey(key)) continue;
        ++kept;
        EXPECT_EQ(store->GetString(key), std::string(200, 'a' + i % 26)) << key;
    }
    // A 4096-byte page holds at most about 20 values of 200 bytes, so a limit of 40 lost rows
    // leaves room without accepting the loss of several full pages.
    EXPECT_GT(kept, kRows - 40) << "only the rows of the damaged page are gone";
    EXPECT_EQ(store->GetString("savedGame"), "{\"score\": 51}");
    EXPECT_TRUE(fs::exists(WithSuffix(file, ".corrupt-1")));
    EXPECT_EQ(console.Count(engine::LogType::Error), 1u) << ::testing::PrintToString(console.Messages());
    // The number in the log line must match the loss counted here: with 382 rows kept it would say
    // 18.
    EXPECT_TRUE(
        console.Contains(engine::LogType::Error, fmt::format("({} could not be read)", kRows - kept)));

    // What was kept is in the fresh file, not only in memory.
    store.reset();
    // The test never calls Save() on the recovered store, and the old handle is closed first, so
    // this reads what recovery left on disk.
    auto reopened = SqlitePrefsStore::Open(file);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetString("savedGame"), "{\"score\": 51}");
}

}  // namespace
