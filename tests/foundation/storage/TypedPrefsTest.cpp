/*
 * Covers the typed wrappers over PlayerPrefs for numbers, strings, dates and JSON objects. Simple
 * wrappers hold a key and read the store, so two on one key agree at once. The JSON wrapper also
 * keeps the caller's object and answers from it, so it can differ from the store. Wrappers write
 * but leave saving to others.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "foundation//storage/JsonMapping.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/storage/JsonPrefs.h"
#include "foundation/storage/TypedPrefs.h"
#include "tests/foundation/storage/StorageTestSupport.h"
#include "tests/foundation/time/TimeTestSupport.h"

using namespace TivraModule::Core;
using TivraModule::DateTime;
using TivraModule::TivraConstants;

namespace {

struct Profile {
    std::string nick;
    // Starts at 1, not 0, so a default that survived reading can be told from a zeroed member.
    std::int32_t level = 1;
    std::optional<std::string> clan;
    TIVRA_JSON_FIELDS(Profile, nick, level, clan)
};

}  // namespace

using TypedPrefsTest = StorageTest;

TEST_F(TypedPrefsTest, WrappersOnOneKeyShareTheStoredValue) {
    IntPrefs runs("RUN_COUNT");
    EXPECT_EQ(7, runs.Get(7));
    EXPECT_EQ(TivraConstants::Success, runs.Set(3));
    // A new wrapper finds the stored 3, so the default 7 is ignored.
    EXPECT_EQ(3, IntPrefs("RUN_COUNT").Get(7));

    FloatPrefs volume("VOLUME");
    EXPECT_FLOAT_EQ(0.5f, volume.Get(0.5f));
    volume.Set(0.25f);
    EXPECT_FLOAT_EQ(0.25f, FloatPrefs("VOLUME").Get());

    StringPrefs name("NAME");
    EXPECT_EQ("", name.Get());
    name.Set("kim");
    EXPECT_EQ("kim", StringPrefs("NAME").Get("x"));
}

TEST_F(TypedPrefsTest, DateTimePrefsReadsAndWritesTheFixedPattern) {
    const DateTime fallback(2000, 1, 1);
    DateTimePrefs date("SEND_DATE", fallback);
    struct Case {
        std::optional<std::string> stored;
        DateTime expected;
    };
    // Only the month/day/year pattern is accepted; a year-first date gives the fallback just as
    // absent text does, and without a warning.
    const std::vector<Case> cases = {
        {"12/18/2026 21:28:45", DateTime(2026, 12, 18, 21, 28, 45)},
        {"not a date", fallback},
        {"2026-12-18 21:28:45", fallback},
        {"", fallback},
        {std::nullopt, fallback},
    };
    for (const Case& c : cases) {
        // Deleting first makes the nullopt case truly absent instead of leaving the previous
        // case's text.
        engine::PlayerPrefs::DeleteKey("SEND_DATE");
        if (c.stored) engine::PlayerPrefs::SetString("SEND_DATE", *c.stored);
        EXPECT_EQ(c.expected, date.Get()) << c.stored.value_or("<absent>");
    }
    EXPECT_TRUE(Warnings().empty());

    // Fractions of a second are dropped.
    date.Set(DateTime(2026, 12, 18, 21, 28, 45, 900));
    EXPECT_EQ("12/18/2026 21:28:45", engine::PlayerPrefs::GetString("SEND_DATE"));
    EXPECT_EQ(DateTime(2026, 12, 18, 21, 28, 45), date.Get());

    // The fake clock stands at 03:02:01 UTC on 4 July with an offset of minus five hours. SetNow
    // stores local time, so the text reads 22:02:01 on 3 July.
    engine::ScopedFakeClock clock(time_test::Utc(2026, 7, 4, 3, 2, 1), std::chrono::hours(-5));
    date.SetNow();
    EXPECT_EQ("07/03/2026 22:02:01", engine::PlayerPrefs::GetString("SEND_DATE"));
}

TEST_F(TypedPrefsTest, NoWrapperSavesTheStore) {
    IntPrefs("a").Set(1);
    FloatPrefs("b").Set(1);
    StringPrefs("c").Set("1");
    DateTimePrefs("d", DateTime()).SetNow();
    JsonPrefs<Profile>("e").Set(std::make_shared<Profile>());
    EXPECT_EQ(0, store_->SaveCount());
    // One write for each of the five wrappers, all still waiting to be saved.
    EXPECT_EQ(5, store_->UnsavedWrites());
}

TEST_F(TypedPrefsTest, JsonPrefsCachesTheCallersObject) {
    JsonPrefs<Profile> prefs("PROFILE");
    auto fallback = std::make_shared<Profile>();
    EXPECT_EQ(fallback, prefs.Get(fallback));
    // The fallback is handed back as the same object but not cached, so a later Get still looks in
    // the store.
    EXPECT_EQ(nullptr, prefs.Cache());

    auto mine = std::make_shared<Profile>(Profile{"kim", 3, std::nullopt});
    EXPECT_EQ(TivraConstants::Success, prefs.Set(mine));
    EXPECT_EQ(R"({"nick":"kim","level":3,"clan":null})", engine::PlayerPrefs::GetString("PROFILE"));

    // Changes the store behind the wrapper and edits the caller's object; Get must return that
    // very object, with level 9, and not the new text.
    engine::PlayerPrefs::SetString("PROFILE", R"({"nick":"other"})");
    mine->level = 9;
    auto got = prefs.Get();
    EXPECT_EQ(mine, got);
    EXPECT_EQ(9, got->level);

    // A second wrapper reads the store: members the text lacks keep their defaults.
    auto other = JsonPrefs<Profile>("PROFILE").Get();
    ASSERT_TRUE(other);
    EXPECT_EQ("other", other->nick);
    EXPECT_EQ(1, other->level);
}

TEST_F(TypedPrefsTest, JsonPrefsOnInvalidTextWarnsAndAnswersNothing) {
    engine::PlayerPrefs::SetString("PROFILE", "{not json");
    JsonPrefs<Profile> prefs("PROFILE");
    auto fallback = std::make_shared<Profile>();
    // Unreadable text gives nullptr even though a fallback was passed; the fallback serves only an
    // absent key.
    EXPECT_EQ(nullptr, prefs.Get(fallback));
    EXPECT_EQ(nullptr, prefs.Cache());
    EXPECT_EQ(1u, Warnings().size());

    engine::PlayerPrefs::SetString("PROFILE", R"({"level":"high"})");
    EXPECT_EQ(nullptr, prefs.Get(fallback));
    // Nothing was cached after the first failure, so the second Get reads the store again and
    // warns again, this time for a wrong member type.
    EXPECT_EQ(2u, Warnings().size());
}
