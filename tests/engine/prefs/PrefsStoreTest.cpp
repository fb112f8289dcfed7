// Both stores keep the same contract: typed values, an overlay visible at once, and nothing
// kept across a restart unless saved.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PrefsOverlay.h"
#include "engine/prefs/SqlitePrefsStore.h"
#include "tests/engine/prefs/PrefsTestFiles.h"
#include "tests/support/CapturingConsole.h"

namespace prefs_test {

using engine::IPrefsStore;

// Restart() is what the next run sees after a kill: the saved state only.
struct MemoryHarness {
    std::unique_ptr<engine::MemoryPrefsStore> store = std::make_unique<engine::MemoryPrefsStore>();
    IPrefsStore& Store() { return *store; }
    // The saved values live in the object itself, so dropping the pending ones is enough and the
    // object is kept.
    void Restart() { store->DiscardUnsaved(); }
};

struct SqliteHarness {
    // Declared before the store because members are initialised in order and Open reads this path.
    // TestFile only composes the path, so Open has to cope with missing parent folders.
    std::filesystem::path file = TestFile("nested/folder/prefs.db");
    std::unique_ptr<engine::SqlitePrefsStore> store = engine::SqlitePrefsStore::Open(file);
    // The reference dies at the next Restart, which destroys the store, so callers must fetch it
    // again afterwards.
    IPrefsStore& Store() { return *store; }
    void Restart() {
        // Must come before the reset: destroying a store saves it, and the unsaved writes would
        // then reach the file as in an orderly exit.
        store->DiscardUnsaved();
        // Closed before the next Open. Assignment alone would open the second store while the
        // first still had the file open.
        store.reset();
        store = engine::SqlitePrefsStore::Open(file);
        ASSERT_NE(store, nullptr);
    }
};

}  // namespace prefs_test

namespace {

using engine::IPrefsStore;
using engine::PrefsValue;
using prefs_test::MemoryHarness;
using prefs_test::SqliteHarness;

// Runs one set of tests against either harness. The base class depends on the template parameter,
// which is why the test bodies reach its members through this->.
template <typename Harness>
class PrefsStoreTest : public ::testing::Test {
  protected:
    // A failed open stops the test here, before a body can dereference a null store.
    void SetUp() override { ASSERT_NE(harness_.store, nullptr); }
    IPrefsStore& Store() { return harness_.Store(); }
    void Restart() { harness_.Restart(); }
    Harness harness_;
};

using Harnesses = ::testing::Types<MemoryHarness, SqliteHarness>;
// googletest numbers the typed suites with a slash, as in PrefsStoreTest/0, and TestFile turns
// that slash into an underscore to keep it one folder name.
TYPED_TEST_SUITE(PrefsStoreTest, Harnesses);

struct Entry {
    std::string key;
    PrefsValue value;
};

// Values at the edges of each type and keys that would break careless SQL or text handling. The
// keys are distinct, so no entry overwrites another. The string with a zero byte is given its
// length of 3, since without it the constructor would stop after "a".
const std::vector<Entry>& Entries() {
    static const std::vector<Entry> entries = {
        {"int.min", INT_MIN},
        {"int.max", INT_MAX},
        {"int.zero", 0},
        {"float.tenth", 0.1f},
        {"float.max", std::numeric_limits<float>::max()},
        {"float.-inf", -std::numeric_limits<float>::infinity()},
        {"float.nan", std::numeric_limits<float>::quiet_NaN()},
        {"string.empty", std::string()},
        {"string.utf8", std::string("Merhaba dünya — 数字 🎲")},
        {"string.nul", std::string("a\0b", 3)},
        {"string.long", std::string(20000, 'x')},
        {"it's \"quoted\"; DROP TABLE prefs; --", 1},
        {"ключ ✓ 🎲", 2.5f},
        {"", std::string("empty key")},
        {"tab\tand\nnewline", std::string("?1 ?2")},
    };
    return entries;
}

// The variant holds one alternative, so just one of the three branches runs and picks the matching
// setter.
void SetEntry(IPrefsStore& store, const Entry& e) {
    if (auto* i = std::get_if<int>(&e.value)) store.SetInt(e.key, *i);
    if (auto* f = std::get_if<float>(&e.value)) store.SetFloat(e.key, *f);
    if (auto* s = std::get_if<std::string>(&e.value)) store.SetString(e.key, *s);
}

// Each key answers its value through its own type and the caller's default through the others.
void ExpectEntry(IPrefsStore& store, const Entry& e) {
    SCOPED_TRACE("key: " + e.key);
    EXPECT_TRUE(store.HasKey(e.key));
    // None of these defaults occurs among the entries, so a default can't be mistaken for a stored
    // value.
    const int intDefault = -77;
    const float floatDefault = -7.5f;
    const std::string stringDefault = "default";
    if (auto* i = std::get_if<int>(&e.value)) {
        EXPECT_EQ(store.GetInt(e.key, intDefault), *i);
    } else {
        EXPECT_EQ(store.GetInt(e.key, intDefault), intDefault);
    }
    if (auto* f = std::get_if<float>(&e.value)) {
        // NaN is unequal even to itself, so an equality check would fail on a correct answer.
        if (std::isnan(*f)) {
            EXPECT_TRUE(std::isnan(store.GetFloat(e.key, floatDefault)));
        } else {
            EXPECT_EQ(store.GetFloat(e.key, floatDefault), *f);
        }
    } else {
        EXPECT_EQ(store.GetFloat(e.key, floatDefault), floatDefault);
    }
    if (auto* s = std::get_if<std::string>(&e.value)) {
        EXPECT_EQ(store.GetString(e.key, stringDefault), *s);
    } else {
        EXPECT_EQ(store.GetString(e.key, stringDefault), stringDefault);
    }
}

TYPED_TEST(PrefsStoreTest, ValuesKeepTheirTypeAndWrongTypeReadsAnswerTheDefault) {
    for (const auto& e : Entries()) SetEntry(this->Store(), e);
    for (const auto& e : Entries()) ExpectEntry(this->Store(), e);

    // Nothing has been saved yet, so this restart must lose every entry; the same writes are then
    // repeated with a save.
    this->Restart();
    for (const auto& e : Entries()) EXPECT_FALSE(this->Store().HasKey(e.key)) << e.key;
    EXPECT_EQ(this->Store().GetInt("int.max", 5), 5);

    for (const auto& e : Entries()) SetEntry(this->Store(), e);
    ASSERT_TRUE(this->Store().Save());
    this->Restart();
    for (const auto& e : Entries()) ExpectEntry(this->Store(), e);

    // Rewriting a key with another type replaces the type too.
    this->Store().SetString("int.max", "now text");
    ASSERT_TRUE(this->Store().Save());
    this->Restart();
    // Also proves that GetInt on this key now answers its default, so no int is left beside the
    // text.
    ExpectEntry(this->Store(), {"int.max", std::string("now text")});
}

TYPED_TEST(PrefsStoreTest, SaveCommitsDeletesAndDeleteAll) {
    // A plain pointer shortens the calls, but it has to be taken again after each Restart because
    // the SQLite harness replaces its store.
    IPrefsStore* store = &this->Store();
    store->SetInt("a", 1);
    store->SetInt("b", 2);
    store->SetInt("c", 3);
    ASSERT_TRUE(store->Save());

    store->DeleteKey("a");
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_EQ(store->GetInt("a", -1), -1);
    this->Restart();
    store = &this->Store();
    EXPECT_EQ(store->GetInt("a"), 1) << "an unsaved delete survived a restart";

    store->DeleteKey("a");
    // Deleting a key that does not exist must not make the save fail.
    store->DeleteKey("never-there");
    ASSERT_TRUE(store->Save());
    this->Restart();
    store = &this->Store();
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_EQ(store->GetInt("b"), 2);

    // DeleteAll hides everything committed at once; later writes stay.
    store->DeleteAll();
    store->SetInt("d", 4);
    EXPECT_FALSE(store->HasKey("b"));
    EXPECT_FALSE(store->HasKey("c"));
    EXPECT_EQ(store->GetInt("d"), 4);
    this->Restart();
    store = &this->Store();
    EXPECT_EQ(store->GetInt("c"), 3) << "an unsaved DeleteAll survived a restart";
    EXPECT_FALSE(store->HasKey("d"));

    // The order is the point: d is written after the clear and then deleted, so it must be gone,
    // while e is written last and must stay.
    store->DeleteAll();
    store->SetInt("d", 4);
    store->DeleteKey("d");
    store->SetInt("e", 5);
    ASSERT_TRUE(store->Save());
    this->Restart();
    store = &this->Store();
    for (const char* gone : {"a", "b", "c", "d"}) EXPECT_FALSE(store->HasKey(gone)) << gone;
    EXPECT_EQ(store->GetInt("e"), 5);
}

TYPED_TEST(PrefsStoreTest, SavedValuesSetAgainKeepWhatEachSaveMakesDurable) {
    // The saved value set again has nothing to write; every other set must still reach the
    // file: a float's sign, another type, a value over an unsaved change, a key
    // after DeleteAll.
    IPrefsStore* store = &this->Store();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    store->SetString("record", "{\"score\":1}");
    store->SetFloat("zero", 0.0f);
    store->SetFloat("nan", nan);
    store->SetInt("count", 7);
    ASSERT_TRUE(store->Save());

    store->SetString("record", "{\"score\":1}");
    // -0.0f == 0.0f is true, so a store comparing floats with == would skip this write; the
    // signbit check below would notice.
    store->SetFloat("zero", -0.0f);
    store->SetFloat("nan", nan);
    // Same characters as the saved number but another type, so it counts as a change and GetInt
    // must fall back to its default.
    store->SetString("count", "7");
    ASSERT_TRUE(store->Save());
    this->Restart();
    store = &this->Store();
    EXPECT_EQ(store->GetString("record"), "{\"score\":1}");
    EXPECT_TRUE(std::signbit(store->GetFloat("zero", 1.0f))) << "-0 was taken for the saved 0";
    EXPECT_TRUE(std::isnan(store->GetFloat("nan")));
    EXPECT_EQ(store->GetString("count"), "7");
    EXPECT_EQ(store->GetInt("count", -1), -1);

    // Changed, then set back to the saved text before the save: the saved text stays.
    store->SetString("record", "{\"score\":2}");
    // The pending text with score 2 must not outlive this call, even though the new value equals
    // the saved one.
    store->SetString("record", "{\"score\":1}");
    EXPECT_EQ(store->GetString("record"), "{\"score\":1}");
    // Deleted, then set again as saved: it must be there after the save.
    store->DeleteKey("count");
    store->SetString("count", "7");
    // Everything cleared, then one value set again as it was saved.
    ASSERT_TRUE(store->Save());
    // The clear is pending when the record is set again. If that set were skipped as already
    // saved, the save would erase the record.
    store->DeleteAll();
    store->SetString("record", "{\"score\":1}");
    ASSERT_TRUE(store->Save());
    this->Restart();
    store = &this->Store();
    EXPECT_EQ(store->GetString("record"), "{\"score\":1}");
    EXPECT_FALSE(store->HasKey("count"));
    EXPECT_FALSE(store->HasKey("zero"));
}

// Checks the overlay without a store: SetCommitted supplies the saved state, and Pending shows
// what a save would have to write.
TEST(PrefsOverlayTest, OnlyAChangeFromTheSavedValueIsPending) {
    engine::PrefsOverlay overlay;
    overlay.SetCommitted("record", std::string(3000, 'r'));
    overlay.SetCommitted("zero", 0.0f);
    overlay.Set("record", std::string(3000, 'r'));
    overlay.Set("zero", 0.0f);
    EXPECT_FALSE(overlay.HasPending()) << "the saved values set again left a change to write";

    // Each value differs from the saved one in a single respect: the last of 3000 characters, the
    // sign of zero, the type, or the key being new.
    const struct {
        const char* name;
        const char* key;
        PrefsValue value;
    } changes[] = {
        {"OneByteOff", "record", std::string(2999, 'r') + "s"},
        {"NegativeZero", "zero", -0.0f},
        {"OtherType", "zero", 0},
        {"NewKey", "fresh", 0},
    };
    for (const auto& change : changes) {
        // Every case starts from its own copy, so the changes don't add up and one pending entry
        // is the right count.
        engine::PrefsOverlay copy = overlay;
        copy.Set(change.key, change.value);
        ASSERT_EQ(copy.Pending().size(), 1u) << change.name;
        // For NegativeZero this comparison would also accept a plain 0, so there it is the count
        // above that proves the change was noticed.
        EXPECT_TRUE(copy.Pending().begin()->second == change.value) << change.name;
    }
    overlay.DeleteAll();
    // Equal to the committed value, yet it must be pending, because the clear would otherwise
    // remove it.
    overlay.Set("zero", 0.0f);
    EXPECT_EQ(overlay.Pending().size(), 1u) << "after DeleteAll every value is a change";
}

TEST(MemoryPrefsStoreTest, CountsSavesAndUnsavedWritesAndScriptsFailures) {
    testing_support::CapturingConsole console;
    engine::MemoryPrefsStore store;
    store.SetInt("a", 1);
    store.SetInt("a", 2);
    store.SetFloat("b", 1.5f);
    store.DeleteKey("c");
    // Calls are counted, not keys: two writes to a, one to b and the delete of a key that was
    // never set make 4.
    EXPECT_EQ(store.UnsavedWrites(), 4);
    EXPECT_EQ(store.SaveCount(), 0);

    ASSERT_TRUE(store.Save());
    EXPECT_EQ(store.SaveCount(), 1);
    EXPECT_EQ(store.UnsavedWrites(), 0);

    store.FailSaves(true);
    store.DeleteAll();
    store.SetString("s", "pending");
    EXPECT_FALSE(store.Save());
    // A failed attempt counts as a save too, while the two unsaved changes, the clear and the
    // string, stay counted.
    EXPECT_EQ(store.SaveCount(), 2);
    EXPECT_EQ(store.UnsavedWrites(), 2);
    EXPECT_EQ(console.Count(engine::LogType::Error), 1u);
    EXPECT_EQ(store.GetString("s"), "pending");
    EXPECT_FALSE(store.HasKey("a"));

    // The failed save lost nothing: the next one commits the same changes.
    store.FailSaves(false);
    ASSERT_TRUE(store.Save());
    // Drops whatever is still pending, so the reads that follow can only see what the save
    // committed.
    store.DiscardUnsaved();
    EXPECT_EQ(store.GetString("s"), "pending");
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.SaveCount(), 3);
}

}  // namespace
