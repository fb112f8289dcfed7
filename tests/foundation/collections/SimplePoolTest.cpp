/*
 * Checks a pool that keeps idle objects for reuse and calls their hooks when they are prepared and
 * abandoned. Items leave through Get and return through Abandon, and a new one is created when
 * none is idle. The Item type counts its constructions and hook calls, which lets the tests tell
 * reuse from creation. The creation counter is shared by all tests, so the fixture resets it
 * first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "foundation/collections/SimplePool.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "tests/foundation/collections/LogCapture.h"

using TivraModule::TivraConstants;
using TivraModule::Utility::IPoolable;
using TivraModule::Utility::SimplePool;

namespace {

struct Item : IPoolable {
    static inline int created = 0;
    Item() { ++created; }
    void OnPrepared() override {
        // Counted before the possible throw, so a failing call is included.
        ++prepared;
        if (failPrepare) throw TivraModule::InvalidOperationException("prepare failed");
    }
    void OnAbandoned() override { ++abandoned; }
    int prepared = 0;
    int abandoned = 0;
    bool failPrepare = false;
};

// Poolable but not an Item, for handing a foreign type to the pool through its general interface.
struct Other : IPoolable {
    void OnPrepared() override {}
    void OnAbandoned() override {}
};

}  // namespace

class SimplePoolTest : public LogCaptureTest {
  protected:
    void SetUp() override {
        // The override replaces the base version, so without this call the log would not be
        // captured.
        LogCaptureTest::SetUp();
        Item::created = 0;
    }
};

TEST_F(SimplePoolTest, CountsAndHooks) {
    SimplePool<Item> pool(3);
    EXPECT_EQ(3, Item::created);
    EXPECT_EQ(3, pool.IdleCount());

    auto first = pool.Get();
    EXPECT_EQ(2, first->prepared) << "prepared at creation and again when handed out";
    // These two items are dropped without being returned. That empties the pool of three, and the
    // fourth Get has to create an object.
    pool.Get();
    pool.Get();
    auto fourth = pool.Get();
    EXPECT_EQ(4, Item::created);
    EXPECT_EQ(1, fourth->prepared) << "made by Get: prepared once";

    EXPECT_EQ(TivraConstants::Success, pool.Abandon(first));
    EXPECT_EQ(1, first->abandoned);
    EXPECT_EQ(1, pool.IdleCount());
}

TEST_F(SimplePoolTest, ReserveWarmUpAndClear) {
    SimplePool<Item> pool(5);
    // Reserve sets a minimum and adds nothing to 5 idle items, whereas WarmUp adds its count on
    // top: 5 + 2 = 7.
    EXPECT_EQ(TivraConstants::Success, pool.Reserve(2));
    EXPECT_EQ(5, pool.IdleCount());
    EXPECT_EQ(TivraConstants::Success, pool.WarmUp(2));
    EXPECT_EQ(7, pool.IdleCount());
    EXPECT_EQ(TivraConstants::Success, pool.WarmUp(0));
    EXPECT_EQ(7, pool.IdleCount());

    auto item = pool.Get();
    pool.Abandon(item);
    int abandonedBefore = item->abandoned;
    EXPECT_EQ(TivraConstants::Success, pool.Clear());
    EXPECT_EQ(0, pool.IdleCount());
    EXPECT_EQ(abandonedBefore, item->abandoned) << "Clear calls no hook";
    int created = Item::created;
    pool.Get();
    EXPECT_EQ(created + 1, Item::created);
}

TEST_F(SimplePoolTest, AbandonTwiceAndForeignObjects) {
    SimplePool<Item> pool;
    auto item = pool.Get();
    pool.Abandon(item);
    pool.Abandon(item);
    // The pool does not filter duplicates: an item returned twice is idle twice and is then handed
    // out twice.
    EXPECT_EQ(2, pool.IdleCount());
    EXPECT_EQ(item, pool.Get());
    EXPECT_EQ(item, pool.Get());

    TivraModule::Utility::IPool& asPool = pool;
    // Through the general interface, a foreign or null object is ignored and still answers
    // Success. The typed Abandon further down answers Fail with a warning for null.
    EXPECT_EQ(TivraConstants::Success, asPool.Abandon(std::make_shared<Other>()));
    EXPECT_EQ(TivraConstants::Success, asPool.Abandon(std::shared_ptr<IPoolable>()));
    EXPECT_EQ(0, pool.IdleCount());
    EXPECT_EQ(TivraConstants::Success, asPool.Abandon(std::shared_ptr<IPoolable>(item)));
    EXPECT_EQ(1, pool.IdleCount());
    EXPECT_TRUE(Warnings().empty());

    EXPECT_EQ(TivraConstants::Fail, pool.Abandon(std::shared_ptr<Item>()));
    EXPECT_EQ(1u, Warnings().size());
}

TEST_F(SimplePoolTest, AFailingHookLosesTheItem) {
    SimplePool<Item> pool(1);
    auto item = pool.Get();
    pool.Abandon(item);
    item->failPrepare = true;
    // The item leaves the idle store before its hook runs, so the throw costs the pool that item
    // and the caller receives null.
    EXPECT_EQ(nullptr, pool.Get());
    EXPECT_EQ(0, pool.IdleCount()) << "the taken item is not put back";
    ExpectOneWarning("prepare failed");
}
