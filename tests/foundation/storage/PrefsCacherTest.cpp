/*
 * Exercises the static preference cache that sits in front of the installed store. Tests write
 * through the cache, through a plain wrapper or straight to the store, then read back to see which
 * layer answers. A value cached once hides later outside writes until Clear. The cache outlives a
 * single test, so the fixture empties it before and after each one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation//diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/storage/PrefsCacher.h"
#include "foundation/storage/TypedPrefs.h"
#include "tests/foundation/storage/StorageTestSupport.h"

using namespace TivraModule::Utility;
using TivraModule::DateTime;
using TivraModule::TivraConstants;
using TivraModule::Core::IntPrefs;

namespace {

// A store whose writes can be made to fail, as a store rejecting a key would.
class FailingWritesStore : public engine::IPrefsStore {
  public:
    bool failWrites = false;
    bool HasKey(const std::string& key) override { return inner_.HasKey(key); }
    int GetInt(const std::string& key, int def) override { return inner_.GetInt(key, def); }
    // Checks before forwarding, so a rejected write leaves the inner store's old value in place.
    // Reads and deletes are never made to fail.
    void SetInt(const std::string& key, int value) override {
        Check();
        inner_.SetInt(key, value);
    }
    float GetFloat(const std::string& key, float def) override { return inner_.GetFloat(key, def); }
    void SetFloat(const std::string& key, float value) override {
        Check();
        inner_.SetFloat(key, value);
    }
    std::string GetString(const std::string& key, const std::string& def) override {
        return inner_.GetString(key, def);
    }
    void SetString(const std::string& key, std::string value) override {
        Check();
        inner_.SetString(key, std::move(value));
    }
    void DeleteKey(const std::string& key) override { inner_.DeleteKey(key); }
    void DeleteAll() override { inner_.DeleteAll(); }
    bool Save() override { return inner_.Save(); }

  private:
    void Check() const {
        if (failWrites) throw TivraModule::InvalidOperationException("store rejected the key");
    }
    engine::MemoryPrefsStore inner_;
};

}  // namespace

class PrefsCacherTest : public StorageTest {
  protected:
    void SetUp() override {
        // The base installs the fresh store first; clearing afterwards makes the first read of
        // each key go to that store.
        StorageTest::SetUp();
        PrefsCacher::Clear();
    }
    void TearDown() override {
        PrefsCacher::Clear();
        StorageTest::TearDown();
    }
};

TEST_F(PrefsCacherTest, FirstReadIsCachedWhateverLaterDefaultsSay) {
    EXPECT_EQ(5, PrefsCacher::GetInt("k", 5));
    // The absent key was cached as 5 by the first read, so the default 9 is ignored. The default
    // is not written to the store either.
    EXPECT_EQ(5, PrefsCacher::GetInt("k", 9));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("k"));

    EXPECT_EQ(std::nullopt, PrefsCacher::GetString("s"));
    // A missing string is cached as missing, so even a later default does not replace it.
    EXPECT_EQ(std::nullopt, PrefsCacher::GetString("s", "later"));
    EXPECT_FLOAT_EQ(1.5f, PrefsCacher::GetFloat("f", 1.5f));
    EXPECT_FLOAT_EQ(1.5f, PrefsCacher::GetFloat("f", 2.5f));
}

TEST_F(PrefsCacherTest, CachedKeyStaysStaleUntilClear) {
    PrefsCacher::SetInt("k", 3);
    IntPrefs plain("k");
    EXPECT_EQ(3, plain.Get());

    // The plain wrapper writes to the store without touching the cache: the store now holds 4
    // while the cache still answers 3.
    plain.Set(4);
    EXPECT_EQ(3, PrefsCacher::GetInt("k"));
    EXPECT_EQ(TivraConstants::Success, PrefsCacher::Clear());
    EXPECT_EQ(4, PrefsCacher::GetInt("k"));
    EXPECT_EQ(0, store_->SaveCount());
}

TEST_F(PrefsCacherTest, TypesKeepSeparateEntriesForOneKey) {
    engine::PlayerPrefs::SetInt("k", 7);
    EXPECT_EQ(7, PrefsCacher::GetInt("k"));
    EXPECT_EQ("fallback", PrefsCacher::GetString("k", "fallback"));
    PrefsCacher::SetString("k", "text");
    // Writing the string under the same key does not disturb the cached int, which still answers
    // 7.
    EXPECT_EQ(7, PrefsCacher::GetInt("k"));
    EXPECT_EQ("text", CachedStringPrefs("k").Get());
}

TEST_F(PrefsCacherTest, FailedStoreWriteLeavesNoStaleCachedValue) {
    auto store = std::make_unique<FailingWritesStore>();
    // Install takes ownership, so a raw pointer is kept to switch failures on later.
    FailingWritesStore* failing = store.get();
    engine::PlayerPrefs::Install(std::move(store));
    // Seeds the value 1 in cache and store while writes still work.
    PrefsCacher::SetInt("k", 1);
    failing->failWrites = true;

    EXPECT_EQ(TivraConstants::Fail, PrefsCacher::SetInt("k", 2));
    EXPECT_EQ(TivraConstants::Fail, CachedFloatPrefs("f").Set(2));
    EXPECT_EQ(TivraConstants::Fail, CachedStringPrefs("s").Set("x"));
    EXPECT_EQ(3u, Warnings().size());
    // The rejected 2 must show up in neither layer, so cache and store both answer 1.
    EXPECT_EQ(1, PrefsCacher::GetInt("k"));
    EXPECT_EQ(1, engine::PlayerPrefs::GetInt("k"));
    EXPECT_EQ(std::nullopt, PrefsCacher::GetString("s"));
}

TEST_F(PrefsCacherTest, CachedDateTimeSeesOnlyItsOwnWritesUntilClear) {
    const DateTime fallback(2001, 2, 3);
    CachedDateTimePrefs date("D", fallback);
    EXPECT_EQ(fallback, date.Get());  // caches the empty text

    engine::PlayerPrefs::SetString("D", "12/18/2026 21:28:45");
    // The store already holds a valid date, but the cached empty text still leads to the fallback.
    EXPECT_EQ(fallback, date.Get());
    PrefsCacher::Clear();
    EXPECT_EQ(DateTime(2026, 12, 18, 21, 28, 45), date.Get());

    date.Set(DateTime(2027, 1, 2, 3, 4, 5));
    EXPECT_EQ(DateTime(2027, 1, 2, 3, 4, 5), date.Get());
    // Set writes through to the store as month/day/year text and also renews the cached value, so
    // no Clear is needed before reading it.
    EXPECT_EQ("01/02/2027 03:04:05", engine::PlayerPrefs::GetString("D"));
    EXPECT_EQ(0, store_->SaveCount());
}
