// Saved values of the wrong type: a row that holds another type than the read expects (or a
// row no read can use) is damage like unreadable text: one line, a copy kept aside, the default.
// And a store file that holds nothing starts fresh with one line saying so.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/SqlitePrefsStore.h"
#include "tests/engine/prefs/PrefsTestFiles.h"
#include "tests/support/CapturingConsole.h"

namespace {

namespace fs = std::filesystem;
using engine::PlayerPrefs;
using engine::PrefsKind;
using engine::SqlitePrefsStore;

// Runs SQL over a connection of its own, bypassing the store. The message is copied, then freed,
// and the database closed before the result is asserted, because a failing ASSERT_EQ returns at
// once and would skip the cleanup.
void Exec(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string text = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

// Counts lines, not occurrences: a line that holds the text twice adds one.
std::size_t CountContaining(const testing_support::CapturingConsole& console, const std::string& text) {
    std::size_t n = 0;
    for (const auto& line : console.Messages())
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

class DamagedValueTest : public ::testing::Test {
  protected:
    // The installed store is static and would carry over into the next test. googletest runs this
    // even when an assertion has ended the test early.
    void TearDown() override { PlayerPrefs::Install(nullptr); }
};

// One damaged row and what should become of it. The type numbers in the SQL are 0 for an integer,
// 1 for a number and 2 for text; 7 is none of these.
struct WrongRow {
    const char* name;
    const char* key;
    const char* row;  // the (type, value) of the row as SQL
    bool readsText;   // read as text (the saved record) or as an integer (a flag)
    // The copy keeps the type of the damaged value where it has a usable one; NULLs and unknown
    // types are kept as text.
    PrefsKind asideKind;
    const char* asideText;  // the copy as text (numbers as the store prints them)
    const char* says;       // in the one line
};

TEST_F(DamagedValueTest, ARowOfTheWrongTypeIsKeptAsideAndReadAsTheDefault) {
    // The damage is either a valid value of another type, a NULL under a known type, or an unknown
    // type. A NULL has no content to preserve, so its copy is an empty text, but the copy must
    // still exist.
    const std::vector<WrongRow> rows = {
        {"record as an integer", "SaveData", "0, 340", true, PrefsKind::Int, "340", "the integer 340"},
        {"record as a number", "SaveData", "1, 2.5", true, PrefsKind::Float, "2.5", "the number 2.5"},
        {"record as NULL", "SaveData", "2, NULL", true, PrefsKind::String, "", "a text row holding NULL"},
        {"record of no type", "SaveData", "7, '{}'", true, PrefsKind::String, "{}", "unknown type 7"},
        {"flag as text", "IsFirstTutorial", "2, '1'", false, PrefsKind::String, "1", "a text of 1 bytes"},
        {"flag as NULL", "IsFirstTutorial", "0, NULL", false, PrefsKind::String, "",
         "an integer row holding NULL"},
    };
    for (const auto& c : rows) {
        SCOPED_TRACE(c.name);
        const fs::path file = prefs_test::TestFile(fmt::format("{}.db", c.name));
        {
            // The inner scope closes this store before the raw insert opens the same file. The
            // "kept" value is there to show later that neighbouring rows are left alone.
            auto made = SqlitePrefsStore::Open(file);
            ASSERT_NE(made, nullptr);
            made->SetString("kept", "other values stay");
            ASSERT_TRUE(made->Save());
        }
        // Written as raw SQL because the store's setters would record a matching type. The first
        // case becomes VALUES ('SaveData', 0, 340): an integer where text is expected.
        Exec(file, fmt::format("INSERT INTO prefs (key, type, value) VALUES ('{}', {})", c.key, c.row));

        testing_support::CapturingConsole console;
        PlayerPrefs::Install(SqlitePrefsStore::Open(file));
        console.Clear();  // a row no read can use is named at opening too
        if (c.readsText) {
            // Read twice on purpose: the first read moves the row aside and logs, and the second
            // finds no row and gives the default silently.
            EXPECT_EQ(PlayerPrefs::GetStringChecked(c.key, "fresh"), "fresh");
            EXPECT_EQ(PlayerPrefs::GetStringChecked(c.key, "fresh"), "fresh");
        } else {
            EXPECT_EQ(PlayerPrefs::GetIntChecked(c.key, 0), 0);
            EXPECT_EQ(PlayerPrefs::GetIntChecked(c.key, 0), 0);
        }
        const std::string aside = std::string(c.key) + ".corrupt";
        auto lines = console.Messages(engine::LogType::Error);
        // Asserted rather than expected, since the next checks index the first line.
        ASSERT_EQ(lines.size(), 1u) << "one line, however often it is read";
        // The closing quote is part of the search, so 'SaveData.corrupt' in the same line can't
        // pass for 'SaveData'.
        EXPECT_NE(lines[0].find(fmt::format("'{}'", c.key)), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("'" + aside + "'"), std::string::npos) << lines[0];

        // The copy outlives the process; the damaged row is gone, the rest untouched.
        PlayerPrefs::Install(nullptr);
        // No save is requested in between, so a fresh handle on the file shows that moving the row
        // aside is itself written to disk.
        auto reopened = SqlitePrefsStore::Open(file);
        ASSERT_NE(reopened, nullptr);
        // Absent means that the row was removed, not overwritten with the default.
        EXPECT_EQ(reopened->KindOf(c.key), PrefsKind::Absent);
        EXPECT_EQ(reopened->GetString("kept"), "other values stay");
        // Asserted because the switch picks its getter by this kind, and another kind would make
        // the comparison meaningless.
        ASSERT_EQ(reopened->KindOf(aside), c.asideKind);
        switch (c.asideKind) {
            case PrefsKind::Int:
                EXPECT_EQ(std::to_string(reopened->GetInt(aside)), c.asideText);
                break;
            case PrefsKind::Float:
                // fmt prints the shortest text that reads back the same, "2.5", where
                // std::to_string would give "2.500000".
                EXPECT_EQ(fmt::format("{}", reopened->GetFloat(aside)), c.asideText);
                break;
            default:
                EXPECT_EQ(reopened->GetString(aside), c.asideText);
        }
    }
}

TEST_F(DamagedValueTest, ValuesOfTheRightTypeOrNoneAreReadAsTheyAre) {
    PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
    testing_support::CapturingConsole console;
    PlayerPrefs::SetString("SaveData", "{\"rated\":true}");
    PlayerPrefs::SetInt("IsFirstTutorial", 1);
    EXPECT_EQ(PlayerPrefs::GetStringChecked("SaveData"), "{\"rated\":true}");
    EXPECT_EQ(PlayerPrefs::GetIntChecked("IsFirstTutorial"), 1);
    // A missing key isn't damage: the caller's default comes back and nothing is logged, which the
    // empty message list confirms.
    EXPECT_EQ(PlayerPrefs::GetStringChecked("Missing", "none"), "none");
    EXPECT_EQ(PlayerPrefs::GetIntChecked("Missing", 7), 7);
    EXPECT_TRUE(console.Messages().empty());

    // The in-memory store tells kinds apart too.
    PlayerPrefs::SetString("IsFirstTutorial", "1");
    // The text "1" is not parsed into the number 1. The read gives the default 0, moves the text
    // to the ".corrupt" key and removes the original.
    EXPECT_EQ(PlayerPrefs::GetIntChecked("IsFirstTutorial"), 0);
    EXPECT_EQ(PlayerPrefs::GetString("IsFirstTutorial.corrupt"), "1");
    EXPECT_FALSE(PlayerPrefs::HasKey("IsFirstTutorial"));
    // The console was empty before the damaged read, so this one line comes from it.
    EXPECT_EQ(CountContaining(console, "'IsFirstTutorial'"), 1u);
}

TEST_F(DamagedValueTest, AStoreFileThatHoldsNothingStartsFreshWithOneLine) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*make)(const fs::path&);
        const char* says;  // empty: no line at all
    };
    // A missing file is the normal first start and stays silent. A file that exists but is empty,
    // or is a valid database without the prefs table, may mean lost data and gets a line.
    const std::vector<Case> cases = {
        {"no file yet", [](const fs::path&) {}, ""},
        {"an empty file", [](const fs::path& f) { std::ofstream(f, std::ios::binary).flush(); }, "is empty"},
        {"no prefs table",
         [](const fs::path& f) { Exec(f, "CREATE TABLE other (x); INSERT INTO other VALUES (1)"); },
         "has no prefs table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = prefs_test::TestFile(fmt::format("{}.db", c.name));
        // The make step writes the file before a store has been opened, so the folder must already
        // exist.
        fs::create_directories(file.parent_path());
        c.make(file);
        testing_support::CapturingConsole console;
        auto store = SqlitePrefsStore::Open(file);
        ASSERT_NE(store, nullptr);
        const auto lines = console.Messages();
        if (std::string(c.says).empty()) {
            // The streamed part is evaluated only when the check fails, so front() is never called
            // on an empty list.
            EXPECT_TRUE(lines.empty()) << lines.front();
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(file.string()), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("started a fresh store"), std::string::npos) << lines[0];
        }
        // Opening isn't enough: the fresh store must also accept and save a value, whatever the
        // file held before.
        store->SetInt("IsFirstTutorial", 1);
        EXPECT_TRUE(store->Save());
    }
}

}  // namespace
