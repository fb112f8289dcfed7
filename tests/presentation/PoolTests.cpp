// The object pool over templates registered in code: lower-case names with the caller's
// spelling kept, reuse one frame after Abandon (at once after AbandonImmediate), warm-up
// counts and the per-frame budget, queries, clearing and the observer events.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Task.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraException.h"
#include "platform/configuration/Configuration.h"
#include "presentation/pool/Pool.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

using engine::GameObject;
using TivraModule::InstantiateReason;
using TivraModule::IPoolEvent;
using TivraModule::Pool;
using TivraModule::PoolManager;
using TivraModule::PoolSetting;
using TivraModule::RECYCLE_STATE;
using TivraModule::Recycler;
using TivraModule::TivraException;
using Config = TivraModule::ConfigurationSystem::Configuration;

// Free but still shown: never handed out again.
class StickyRecycler : public Recycler {
  public:
    // Does nothing, so the object stays active after it is given back. The pool hands out only
    // free objects that are hidden, and so passes this one over.
    void Release() override {}
};

// Each copy costs 10 ms on the fake clock.
engine::FakeClock* gClock = nullptr;
class SlowRecycler : public Recycler {
  protected:
    void Awake() override {
        // The pointer is set only while a PoolTest runs; the check keeps Awake harmless at other
        // times.
        if (gClock != nullptr) gClock->Advance(0.010);
    }
};

// Writes each event as one short text, so a test can compare names, reasons and order in a single
// list.
class EventLog : public IPoolEvent {
  public:
    void OnInstantiate(const std::string& name, InstantiateReason reason) override {
        events.push_back("instantiate " + name + (reason == InstantiateReason::WarmUp ? " warmup" : " get"));
    }
    void OnGetItem(const std::string& name) override { events.push_back("get " + name); }
    void OnAbandon(const std::string& name) override { events.push_back("abandon " + name); }
    void OnClearPool() override { events.push_back("clear"); }
    std::vector<std::string> events;
};

// Fails in both events that handing out a new item raises, and stays quiet when items are
// abandoned or the pool is cleared.
class Throwing : public IPoolEvent {
  public:
    void OnInstantiate(const std::string&, InstantiateReason) override {
        throw TivraException("observer failed");
    }
    void OnGetItem(const std::string&) override { throw TivraException("observer failed"); }
    void OnAbandon(const std::string&) override {}
    void OnClearPool() override {}
};

// Stands in for the pool's recorder and is an observer too, so its count shows whether the pool
// subscribed it by itself.
class Recorder : public TivraModule::IPoolRecorder, public IPoolEvent {
  public:
    explicit Recorder(bool simple) : simple(simple) {}
    void OnInstantiate(const std::string&, InstantiateReason) override { ++count; }
    void OnGetItem(const std::string&) override { ++count; }
    void OnAbandon(const std::string&) override {}
    void OnClearPool() override {}
    void WriteProfile() override {}
    bool simple;
    int count = 0;
};

// Builds the smallest template the registry takes. "Tile" with "KVRecycler" gives one component of
// that type; an empty recycler gives an empty component list, a template that can't be pooled.
std::string TemplateJson(const std::string& name, const std::string& recycler) {
    std::string components = recycler.empty() ? "[]" : "[{\"type\": \"" + recycler + "\"}]";
    return "{\"name\": \"" + name + "\", \"components\": " + components + "}";
}

class PoolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The slow recycler spends time on the same clock the frame pump drives, so the pool sees
        // that time pass.
        gClock = &pump_.clock();
        engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
        engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
        TivraModule::Debugger::SetCurrentLogLevel(TivraModule::LogLevel::Verbose);
        // The recycler types are registered before the templates that name them.
        Recycler::EnsureRegistered();
        Recycler::RegisterTemplateType<StickyRecycler>("StickyRecycler");
        Recycler::RegisterTemplateType<SlowRecycler>("SlowRecycler");
        engine::TemplateRegistry::RegisterTemplate("Tile", TemplateJson("Tile", "KVRecycler"));
        engine::TemplateRegistry::RegisterTemplate("Sticky", TemplateJson("Sticky", "StickyRecycler"));
        engine::TemplateRegistry::RegisterTemplate("Slow", TemplateJson("Slow", "SlowRecycler"));
        engine::TemplateRegistry::RegisterTemplate("Plain", TemplateJson("Plain", ""));
        setting_ = std::make_shared<PoolSetting>();
        // The blank entry beside "Tile" puts an empty name in the template list, which every test
        // here then runs with.
        setting_->templates = {"Tile", ""};
        setting_->warmUpInfos = {{"Tile", 2}};
        // Set before the test body first touches the pool. The test keeps its own share of the
        // object and can change it later.
        PoolManager::SetSettingOverride(setting_);
        // The flag is static and outlives the manager, so it is put back both before and after
        // each test.
        Pool::clearFlag = Pool::ClearFlag::None;
    }
    void TearDown() override {
        // The manager goes while its settings and recorder factory are still in place; those are
        // withdrawn after it.
        DestroyManager();
        PoolManager::SetSettingOverride(nullptr);
        PoolManager::SetRecorderFactory({});
        Pool::clearFlag = Pool::ClearFlag::None;
        // The clock belongs to this fixture's pump and dies with it, so the pointer must not
        // outlast the test.
        gClock = nullptr;
    }
    // Removes the manager objects at once, not at the end of the frame, so the next pool call
    // makes a new manager.
    static void DestroyManager() {
        for (PoolManager* manager : engine::FindObjectsOfType<PoolManager>(true)) {
            engine::DestroyImmediate(manager->gameObject());
        }
    }
    std::shared_ptr<EventLog> Observe() {
        auto log = std::make_shared<EventLog>();
        // Subscribes on the current manager; after DestroyManager a new observer is needed.
        PoolManager::Instance()->subjectManager().SubscribeSubjectSpecific<IPoolEvent>(log);
        return log;
    }
    bool Logged(const std::string& text) const { return console_.Contains(text); }

    testing_support::FramePump pump_;
    testing_support::CapturingConsole console_;
    std::shared_ptr<PoolSetting> setting_;
};

TEST_F(PoolTest, NamesMatchInAnyCaseAndKeepTheCallersSpelling) {
    auto log = Observe();
    EXPECT_TRUE(Pool::Contains("TILE"));
    GameObject* first = Pool::GetItem("tile");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), "Tile(Clone)");
    // The object is named after the template, "Tile", but its recycler keeps the name as the
    // caller wrote it.
    EXPECT_EQ(first->GetComponent<Recycler>()->itemName, "tile");
    EXPECT_TRUE(Pool::IsOccupied(first));
    EXPECT_TRUE(first->activeSelf());
    EXPECT_TRUE(Logged("<color=orange>GetObject:Instantiate: Tile, 0</color>"));

    GameObject* second = Pool::GetItem("TiLe");
    // The first item is still in use, so a second is made although only the case of the name
    // differs. The number in the log rises from 0 to 1, so both names count in one pool.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetComponent<Recycler>()->itemName, "TiLe");
    EXPECT_TRUE(Logged("<color=orange>GetObject:Instantiate: Tile, 1</color>"));
    // The creation is reported before the handing out, each with the caller's spelling.
    const std::vector<std::string> expected = {"instantiate tile get", "get tile", "instantiate TiLe get",
                                               "get TiLe"};
    EXPECT_EQ(log->events, expected);
}

TEST_F(PoolTest, AbandonedObjectsComeBackOneFrameLater) {
    GameObject* parent = GameObject::Create("Board");
    GameObject* item = Pool::GetItem("Tile", parent->transform());
    EXPECT_EQ(item->transform()->parent(), parent->transform());
    // Giving back works in two steps: the object is hidden and marked abandoned now, and becomes
    // free and moves under the manager only when the next frame runs.
    Pool::Abandon(item);
    EXPECT_FALSE(item->activeSelf());
    EXPECT_EQ(item->GetComponent<Recycler>()->State, RECYCLE_STATE::ABANDONED);
    EXPECT_EQ(item->transform()->parent(), parent->transform());  // parked only when recycled

    GameObject* sameFrame = Pool::GetItem("Tile");
    // The abandoned item is not free until the frame has passed, so the pool has to make another.
    EXPECT_NE(sameFrame, item);
    Pool::Abandon(sameFrame);

    pump_.Frame();
    EXPECT_EQ(item->transform()->parent(), PoolManager::Instance()->transform());
    EXPECT_EQ(Pool::GetPreparedItemCount("Tile"), 2);
    // The two come back in the order they were abandoned.
    EXPECT_EQ(Pool::GetItem("Tile"), item);
    EXPECT_EQ(Pool::GetItem("Tile"), sameFrame);
}

TEST_F(PoolTest, AbandonImmediateReusesAtOnce) {
    auto log = Observe();
    GameObject* item = Pool::GetItem("Tile");
    Pool::AbandonImmediate(item);
    EXPECT_EQ(item->transform()->parent(), PoolManager::Instance()->transform());
    EXPECT_EQ(Pool::GetItem("Tile"), item);
    // Entries 0 and 1 are the creation and the handing out; the abandon follows at 2.
    EXPECT_EQ(log->events.at(2), "abandon Tile");
}

TEST_F(PoolTest, MissingAndUnpoolableTemplatesFailAfterTheirAssertion) {
    // Each failure shows twice: an assertion text in the log and an exception to the caller. The
    // text tells which check failed.
    EXPECT_THROW(Pool::GetItem("Nope"), TivraException);
    EXPECT_TRUE(Logged("Nope_is_not_located"));
    EXPECT_FALSE(Pool::Contains("Nope"));

    // This template exists but has no recycler, so it fails at a later step than an unknown name
    // does.
    EXPECT_THROW(Pool::GetItem("Plain"), TivraException);
    EXPECT_TRUE(Logged("Plain_has_not_'KVRecycler'"));
    EXPECT_TRUE(Logged("Can't_find_item_-_Plain"));

    GameObject* loose = GameObject::Create("Loose");
    EXPECT_THROW(Pool::Abandon(loose), TivraException);
    EXPECT_TRUE(Logged("Loose_is_not_'KVRecycler'_item"));
    EXPECT_THROW(Pool::IsOccupied(loose), TivraException);
    EXPECT_THROW(Pool::GetPreparedItemCount("Nope"), TivraException);

    // The template path is the folder of templates loaded on demand.
    setting_->templatePath = "Pooled";
    EXPECT_THROW(Pool::GetItem("Other"), TivraException);
    EXPECT_TRUE(Logged("Pooled/Other_is_not_located"));
}

TEST_F(PoolTest, WarmUpFillsUpToTheCountButWarmUpByRecordAlwaysAdds) {
    auto log = Observe();
    for (int i = 0; i < 3; ++i) Pool::GetItem("Tile");
    // The count is a total that includes items in use: 3 are out, so warming up to 5 makes 2.
    Pool::WarmUpItem("Tile", 5);
    EXPECT_EQ(Pool::GetPreparedItemCount("Tile"), 2);
    Pool::WarmUpItem("tile", 5);
    EXPECT_EQ(Pool::GetPreparedItemCount("Tile"), 2);
    // The second call asked for "tile" and had nothing to make. Had it made one, the last event
    // would carry that spelling.
    EXPECT_EQ(log->events.back(), "instantiate Tile warmup");
    auto warmed = PoolManager::Instance()->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(warmed->GetName(), "Tile");  // named exactly as asked, no "(Clone)"
    EXPECT_FALSE(warmed->activeSelf());

    std::vector<std::pair<int, int>> progress;
    auto task = Pool::WarmUpByRecordAsync({{"Tile", 5}},
                                          [&](int done, int total) { progress.emplace_back(done, total); });
    ASSERT_TRUE(pump_.Until([&] { return task.IsCompleted(); }, 10));
    // A warm-up by record ignores what is there: 5 are added to the 2 already prepared.
    EXPECT_EQ(Pool::GetPreparedItemCount("Tile"), 7);
    // Progress is reported once at the start and once after each copy, so 5 copies give 6 calls,
    // from 0 of 5 to 5 of 5.
    ASSERT_EQ(progress.size(), 6u);
    EXPECT_EQ(progress.front(), std::make_pair(0, 5));
    EXPECT_EQ(progress.back(), std::make_pair(5, 5));
    EXPECT_EQ(Pool::GetWarmUpInfosFromSetting(), setting_->warmUpInfos);
}

TEST_F(PoolTest, WarmUpByRecordSpreadsCreationOverFramesBy34Milliseconds) {
    // 10 ms per copy on the stopwatch: four copies reach 40 ms, then a frame passes.
    int frameAtStart = engine::Time::frameCount();
    std::vector<int> frames;
    auto task = Pool::WarmUpByRecordAsync({{"Slow", 6}, {"Tile", 0}, {"Slow", 3}}, [&](int done, int) {
        // The opening report with nothing done is left out, so the list has one frame number for
        // each copy.
        if (done > 0) frames.push_back(engine::Time::frameCount() - frameAtStart);
    });
    ASSERT_TRUE(pump_.Until([&] { return task.IsCompleted(); }, 10));
    ASSERT_EQ(frames.size(), 9u);
    // After three copies 30 ms are used, still under 34, so a fourth is made; at 40 ms the loop
    // waits for a frame. Copies 5 to 8 fall in frame 1 although 5 and 6 belong to the first entry
    // and 7 and 8 to the last, so the budget runs on across entries. The entry with count 0 adds
    // nothing.
    const std::vector<int> expected = {0, 0, 0, 0, 1, 1, 1, 1, 2};
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(Pool::GetPreparedItemCount("slow"), 9);
}

TEST_F(PoolTest, AwaitableFormsRegisterAndHandOut) {
    auto warm = PoolManager::Instance()->WarmUpItemAsync("Sticky", 2);
    ASSERT_TRUE(pump_.Until([&] { return warm.IsCompleted(); }, 5));
    // Both copies exist, but their recycler never hides them, and only hidden free items count as
    // prepared.
    EXPECT_EQ(Pool::GetPreparedItemCount("sticky"), 0);  // free but still shown
    auto task = Pool::GetItemAsync("Tile");
    ASSERT_TRUE(pump_.Until([&] { return task.IsCompleted(); }, 5));
    // Read only after the pump saw the task complete, since nothing else moves the frames on.
    GameObject* item = task.Result();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetName(), "Tile(Clone)");
    EXPECT_TRUE(Pool::IsOccupied(item));
}

TEST_F(PoolTest, UsingItemsListsEverythingNotFree) {
    GameObject* a = Pool::GetItem("Tile");
    GameObject* b = Pool::GetItem("Tile");
    GameObject* sticky = Pool::GetItem("Sticky");
    Pool::Abandon(b);
    Pool::AbandonImmediate(sticky);
    // The item given back in this frame is still listed, because it turns free only with the next
    // one.
    EXPECT_EQ(Pool::GetUsingItems("tile"), (std::vector<GameObject*>{a, b}));
    // An empty or unknown name gives an empty list here, whereas asking for the prepared count of
    // an unknown name throws.
    EXPECT_TRUE(Pool::GetUsingItems("").empty());
    EXPECT_TRUE(Pool::GetUsingItems("Nope").empty());
    // The two tiles and the sticky item, which is free but still active, make three.
    EXPECT_EQ(Pool::GetUsingItemsOfAll().size(), 3u);
    EXPECT_EQ(Pool::GetUsingItems<StickyRecycler>("Sticky"), (std::vector<GameObject*>{sticky}));

    // Free but still active: listed, never handed out.
    pump_.Frame();
    EXPECT_EQ(Pool::GetPreparedItemCount("Sticky"), 0);
    EXPECT_NE(Pool::GetItem("Sticky"), sticky);
    // After the frame the abandoned tile is free, so it is handed out again, while the sticky item
    // is passed over for a new one.
    EXPECT_EQ(Pool::GetItem("Tile"), b);
}

TEST_F(PoolTest, ForeignObjectsAreParkedButNeverReused) {
    auto log = Observe();
    // An object the pool did not make, with a recycler added by hand and a name that looks like a
    // copy of a copy.
    GameObject* foreign = GameObject::Create("Tile(Clone)(Clone)");
    foreign->AddComponent<TivraModule::KVRecycler>();
    Pool::Abandon(foreign);
    // With no item name set, it is taken from the object's name with both "(Clone)" endings
    // removed.
    EXPECT_EQ(foreign->GetComponent<Recycler>()->itemName, "Tile");
    EXPECT_EQ(log->events.back(), "abandon Tile");
    pump_.Frame();
    EXPECT_EQ(foreign->transform()->parent(), PoolManager::Instance()->transform());
    EXPECT_NE(Pool::GetItem("Tile"), foreign);
    Pool::ClearPool();
    pump_.Frame();
    // A Ref turns false once its object is destroyed. Clearing destroys the pool's own items, and
    // this object was never one of them.
    EXPECT_TRUE(engine::Ref<GameObject>(foreign));
}

TEST_F(PoolTest, ClearPoolDestroysItemsAndReportsTheMissing) {
    auto log = Observe();
    GameObject* a = Pool::GetItem("Tile");
    GameObject* b = Pool::GetItem("Tile");
    // Taken while the object is alive, so the test can ask later whether it was destroyed without
    // touching a dead pointer.
    engine::Ref<GameObject> refA(a);
    engine::DestroyImmediate(b);  // someone else's doing
    // Given back but not yet processed: it sits in the queue until a frame runs, and the clear
    // below comes before that frame.
    Pool::Abandon(a);

    Pool::clearFlag = Pool::ClearFlag::DontClear;
    // While the flag says not to clear, both calls without an argument leave the items and the
    // registered names alone.
    Pool::ClearPool();
    Pool::Clear();
    EXPECT_TRUE(refA);
    EXPECT_TRUE(Pool::Contains("Tile"));

    // Passing true clears in spite of the flag. The tile destroyed from outside is reported in the
    // log, not treated as an error.
    Pool::ClearPool(true);
    EXPECT_TRUE(Logged("Object is already destroyed: Tile"));
    EXPECT_EQ(log->events.back(), "clear");
    // This form destroys items but keeps the name known; Clear(true), at the end, forgets the name
    // as well.
    EXPECT_TRUE(Pool::Contains("Tile"));
    pump_.Frame();  // the queued, now destroyed object
    EXPECT_FALSE(refA);
    int nullWarnings = 0;
    for (const auto& line : console_.Messages()) {
        if (line.find("There is a null in prepareQueue ! Please check the life cycle of Pool !") !=
            std::string::npos) {
            ++nullWarnings;
        }
    }
    // Only one object was in the queue when the pool was cleared, so the next frame warns exactly
    // once. The other tile was destroyed without being given back and never got there.
    EXPECT_EQ(nullWarnings, 1);

    Pool::GetItem("Tile");
    Pool::Clear(true);
    EXPECT_FALSE(Pool::Contains("Tile"));
}

TEST_F(PoolTest, AFailingObserverIsLoggedAndThePoolGoesOn) {
    PoolManager::Instance()->subjectManager().SubscribeSubjectSpecific<IPoolEvent>(
        std::make_shared<Throwing>());
    // The observer throws both when the item is created and when it is handed out; the caller
    // still gets a usable item and sees no exception.
    GameObject* item = Pool::GetItem("Tile");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(Pool::IsOccupied(item));
    EXPECT_TRUE(Logged("observer failed"));
}

// Joins a second observer and leaves while being told: the running event keeps its list.
class Rearranging : public EventLog {
  public:
    void OnGetItem(const std::string& name) override {
        EventLog::OnGetItem(name);
        // Makes the change only once; a repeated call would replace the joined observer and lose
        // its record.
        if (joined) return;
        joined = std::make_shared<EventLog>();
        auto& subjects = PoolManager::Instance()->subjectManager();
        subjects.SubscribeSubjectSpecific<IPoolEvent>(joined);
        // Unsubscribing needs the same shared pointer that was subscribed, which an object can't
        // make from its bare this pointer.
        subjects.UnsubscribeSubjectSpecific<IPoolEvent>(self.lock());
    }
    // Set by the test after the object is made. It is weak so that the observer doesn't keep
    // itself alive.
    std::weak_ptr<IPoolEvent> self;
    std::shared_ptr<EventLog> joined;
};

TEST_F(PoolTest, ObserversChangedDuringAnEventTakeEffectForTheNextOne) {
    auto observer = std::make_shared<Rearranging>();
    observer->self = observer;
    PoolManager::Instance()->subjectManager().SubscribeSubjectSpecific<IPoolEvent>(observer);
    GameObject* item = Pool::GetItem("Tile");
    ASSERT_NE(observer->joined, nullptr);
    // It joined while the get event was being sent out, so it must not receive that same event.
    EXPECT_TRUE(observer->joined->events.empty());
    Pool::Abandon(item);
    EXPECT_EQ(observer->joined->events, (std::vector<std::string>{"abandon Tile"}));
    // The abandon reached the newcomer only; the first observer had left, so its last entry is
    // still the get.
    EXPECT_EQ(observer->events.back(), "get Tile");
}

TEST_F(PoolTest, RecordModeMakesARecorderOnlyWhenConfigured) {
    PoolManager::SetRecorderFactory([](bool simple) { return std::make_shared<Recorder>(simple); });
    // A factory alone is not enough: without the record setting there is no recorder.
    EXPECT_EQ(Pool::GetRecorder(), nullptr);
    // The manager made by the check above runs without a recorder, so it is removed and the next
    // pool call builds one under the new settings.
    DestroyManager();

    Config::Set<bool>("KVPoolRecordModeToDevice", true);
    Config::Set<bool>("KVPoolRecordSimpleMode", true);
    auto recorder = std::dynamic_pointer_cast<Recorder>(Pool::GetRecorder());
    ASSERT_NE(recorder, nullptr);
    EXPECT_TRUE(recorder->simple);
    Pool::GetItem("Tile");
    // One new item raises two events, the creation and the handing out, and the recorder hears
    // both without the test subscribing it.
    EXPECT_EQ(recorder->count, 2);
}

}  // namespace
