/*
 * Lets a test drive the ad manager and read back what it did. The fixture adds handlers to the
 * creation events of the banner, interstitial and video bases, so each unit made through them is a
 * recording double that is also kept in the fixture's own vectors. Tests steer those doubles
 * through public flags and read their call lists, the lock journal, the analytics events and the
 * counters. Store and assets are arranged before Init or Running, because these build and
 * initialise the manager on the spot. The fixture owns the manager and the platform context and
 * takes them down before it resets the global state.
 */
#pragma once
// The ad manager's world: recording units made through the bases' creation events, a
// recording mediation helper and screen lock, the store and ad configuration of the test's
// own assets, the platform context, and the counters and events the manager reports to.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "analytics/ActionEventManager.h"
#include "analytics/ActionEvents.h"
#include "analytics/AnalyticsHelper.h"
#include "analytics/FirebaseInitializer.h"
#include "backend/WendoRemoteConfig.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/SystemInfo.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "platform/config/ConfigurationTable.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformContext.h"
#include "sdk/firebase/FirebaseStandIn.h"
#include "tests/ads/AdTestWorld.h"
#include "tests/support/TempFolder.h"
#include "tools/Help.h"

namespace ads_testing {

using TivraModule::TivraConstants;

using Journal = std::vector<std::string>;

// Writes into a journal it only refers to, so the journal has to outlive every use of the lock.
class RecordingLock final : public Ads::IScreenLock {
  public:
    explicit RecordingLock(Journal& journal) : journal_(journal) {}
    std::int32_t Lock(const std::string& message) override {
        // A flag, not a count: two locks followed by one unlock leave it false, and only the
        // journal shows the imbalance.
        held = true;
        journal_.push_back("lock " + message);
        return TivraConstants::Success;
    }
    std::int32_t Unlock() override {
        held = false;
        journal_.push_back("unlock");
        return TivraConstants::Success;
    }
    bool held = false;

  private:
    Journal& journal_;
};

class RecordingHelper final : public Ads::IMediationHelper {
  public:
    std::int32_t Initialize() override {
        ++initializations;
        return TivraConstants::Success;
    }
    std::int32_t SetAdsMuted(bool muted) override {
        mutes.push_back(muted);
        return TivraConstants::Success;
    }
    // Keeps only the latest size asked for and answers with the height field, whatever the size
    // was.
    std::int32_t GetBannerHeightInPixel(Ads::AdSize size) override {
        asked = size;
        return height;
    }
    int initializations = 0;
    std::vector<bool> mutes;
    Ads::AdSize asked = Ads::AdSize::None;
    // The same 150 that RecordingBanner answers, so a test that must know which of the two
    // supplied a height has to change this one.
    std::int32_t height = 150;
};

// What a unit was made with and the calls it got, in order.
struct Made {
    // For a banner placements stays empty, since the banner creation event carries no placement
    // list.
    std::string network, key;
    std::vector<std::string> placements;
    std::vector<std::string> calls;
};

// State questions are answered from plain flags that a test may set at any time. Show turns
// visible on, but Hide only records the call, so a test that needs the hidden state sets hidden
// and visible itself.
class RecordingBanner final : public Ads::Banner {
  public:
    std::int32_t Reload() override { return Call("Reload"); }
    std::int32_t Initialize() override { return Call("Initialize"); }
    // Runs the callback inside the call, before returning. The loaded flag is set first, so a
    // callback that asks IsLoadedImpl already sees the outcome. With loadSucceeds false the return
    // value is still Success; the failure shows only in the callback's argument and the flag.
    std::int32_t Load(std::function<void(bool)> callback) override {
        Call("Load");
        loaded = loadSucceeds;
        if (callback) callback(loadSucceeds);
        return TivraConstants::Success;
    }
    std::int32_t GetBannerHeightInPixel() override { return 150; }
    std::int32_t Show() override {
        visible = true;
        return Call("Show");
    }
    std::int32_t Destroy() override {
        Call("Destroy");
        // Thrown after the call is recorded, so a test can still see that the destruction was
        // attempted.
        if (destroyThrows) throw std::runtime_error("banner view gone");
        return TivraConstants::Success;
    }
    std::int32_t Hide() override { return Call("Hide"); }
    bool IsVisibleImpl() const override { return visible; }
    bool IsLoadableImpl() override { return loadable; }
    bool IsLoadedImpl() override { return loaded; }
    bool IsHiddenImpl() override { return hidden; }

    std::int32_t Call(const std::string& name) {
        made.calls.push_back(name);
        return TivraConstants::Success;
    }
    Made made;
    Ads::AdSize size = Ads::AdSize::None;
    bool loadable = true, loadSucceeds = true, loaded = false, hidden = false, visible = false;
    bool destroyThrows = false;
};

// The shows a full-screen unit got; the latest reports itself on screen or closed.
template <typename Result>
struct ShowRecord {
    // The callbacks are stored instead of run, which keeps a show open until the test reports on
    // it.
    struct Shown {
        std::string zone;
        std::function<void()> onShown;
        std::function<void(Result)> onClosed;
    };
    // Needs at least one show, because back() on an empty vector is undefined. An earlier show is
    // reached by indexing shows directly.
    void ReportShown() { shows.back().onShown(); }
    // Leaves the entry in place, so reporting twice runs the closed callback twice; that is how a
    // test can imitate a repeated close.
    void ReportClosed(Result result) { shows.back().onClosed(result); }
    std::vector<Shown> shows;
    // When set, Show also hands its closed callback to the base's safe resolver, with a default
    // result and 2.0f.
    bool registerResolver = false;
    // Returned after the show is stored, so even a refused show leaves an entry in shows.
    std::int32_t showAnswer = TivraConstants::Success;
};

// Starts loaded and loadable, so it can be shown without a Load. Unlike the banner, its Load drops
// the callback: no load result is ever reported, and a test changes loaded by hand.
class RecordingInterstitial final : public Ads::Interstitial, public ShowRecord<Ads::Interstitial::Result> {
  public:
    bool IsLoadedImpl(const std::string&) override { return loaded; }
    bool IsLoadableImpl() override { return loadable; }
    std::int32_t Initialize() override { return Call("Initialize"); }
    std::int32_t Load(std::function<void(bool)>) override { return Call("Load"); }
    std::int32_t Show(const std::string& zone, std::function<void()> onShown, ClosedCallback onClosed) override {
        Call("Show " + zone);
        // Has to come before the push_back, which moves onClosed away and leaves the parameter
        // with unspecified content.
        if (registerResolver) RegisterClosedCallbackSafeResolver(onClosed, Result::CLOSED, 2.0f);
        shows.push_back({zone, std::move(onShown), std::move(onClosed)});
        return showAnswer;
    }
    std::int32_t Destroy() override { return Call("Destroy"); }
    std::string GetNetworkAdapterName() override { return "RecordingAdapter"; }

    std::int32_t Call(const std::string& name) {
        made.calls.push_back(name);
        return TivraConstants::Success;
    }

    Made made;
    bool loaded = true, loadable = true;
};

// One flag, loaded, answers both IsLoadedImpl and IsAvailableImpl, so this double cannot be loaded
// yet unavailable. Load drops its callback, as in the interstitial.
class RecordingVideo final : public Ads::Video, public ShowRecord<Ads::Video::Result> {
  public:
    std::int32_t Destroy() override { return Call("Destroy"); }
    bool IsLoadedImpl() override { return loaded; }
    bool IsLoadableImpl() override { return true; }
    std::int32_t Initialize() override { return Call("Initialize"); }
    std::int32_t Load(std::function<void(bool)>) override { return Call("Load"); }
    std::int32_t Show(const std::string& zone, std::function<void()> onShown, ClosedCallback onClosed) override {
        Call("Show " + zone);
        // The default result here is COMPLETE_SHOW, where the interstitial passes CLOSED.
        if (registerResolver) RegisterClosedCallbackSafeResolver(onClosed, Result::COMPLETE_SHOW, 2.0f);
        shows.push_back({zone, std::move(onShown), std::move(onClosed)});
        return showAnswer;
    }
    bool IsAvailableImpl() override { return loaded; }
    std::string GetNetworkAdapterName() override { return "RecordingAdapter"; }

    std::int32_t Call(const std::string& name) {
        made.calls.push_back(name);
        return TivraConstants::Success;
    }
    // Compares whole entries. A show is recorded with its zone, so Count("Show") gives 0 where
    // Count("Show ClearPopup") finds it.
    std::size_t Count(const std::string& call) const {
        return static_cast<std::size_t>(std::count(made.calls.begin(), made.calls.end(), call));
    }

    Made made;
    bool loaded = true;
};

// Each entry has its own key and placement, so a recorded unit can be traced to the line it came
// from: a unit with key "video-key" and placement "v" can only be the third.
inline const char* kOneOfEach = R"({
  "mediation": "admob",
  "bannerSize": "AdaptiveBanner",
  "order": [
    {"adNetwork": "admob", "adType": "BANNER", "placementID": ["b"], "primaryKey": "banner-key"},
    {"adNetwork": "admob", "adType": "INTERSTITIAL", "placementID": ["i"], "primaryKey": "inter-key"},
    {"adNetwork": "admob", "adType": "VIDEO", "placementID": ["v"], "primaryKey": "video-key"}
  ]
})";

// The name "twice" appears with intervals 10 and 500, so the interval in force tells which
// duplicate was taken.
inline const char* kZones = R"([
  {"Name": "ClearPopup", "When": "OUT", "Interval": 90},
  {"Name": "resume", "When": "IN", "Interval": 60},
  {"Name": "twice", "When": "OUT", "Interval": 10},
  {"Name": "twice", "When": "OUT", "Interval": 500},
  {"Name": "EnterOnly", "When": "IN", "Interval": 0}
])";

// The constructor prepares everything except the manager and the context, so each test chooses
// when, and whether, to create them through Init, WithContext or Running.
class AdManagerTest : public AdTest {
  protected:
    AdManagerTest() {
        // The handlers capture this and must not outlive the fixture. AdTest clears the three
        // events in ResetAll, once before these are added and again in its destructor.
        Ads::Banner::CreateInstance().Add([this](const std::string& network, bool, const std::string& key,
                                                 Ads::AdSize size) -> std::shared_ptr<Ads::Banner> {
            auto unit = std::make_shared<RecordingBanner>();
            unit->made.network = network;
            unit->made.key = key;
            unit->size = size;
            // The shared handle kept here lets a test read the unit's calls even after the manager
            // has let go of it.
            banners.push_back(unit);
            return unit;
        });
        Ads::Interstitial::CreateInstance().Add(
            [this](const std::string& network, const std::string& key,
                   const std::vector<std::string>& pids) -> std::shared_ptr<Ads::Interstitial> {
                auto unit = std::make_shared<RecordingInterstitial>();
                // Filled in declaration order: network, key, placements, then an empty call list.
                // Network and key are both strings, so swapping them in Made would compile and mix
                // them up silently.
                unit->made = {network, key, pids, {}};
                interstitials.push_back(unit);
                return unit;
            });
        Ads::Video::CreateInstance().Add([this](const std::string& network, const std::string& key,
                                                const std::vector<std::string>& pids) -> std::shared_ptr<Ads::Video> {
            // Stands for a network that supplies no video unit; nothing is added to videos in that
            // case.
            if (!videoFactoryAnswers) return nullptr;
            auto unit = std::make_shared<RecordingVideo>();
            unit->made = {network, key, pids, {}};
            // Read when the unit is made. Changing videosLoaded later affects only units made
            // afterwards; an existing one is changed through its own loaded flag.
            unit->loaded = videosLoaded;
            videos.push_back(unit);
            return unit;
        });
        helper = std::make_shared<RecordingHelper>();
        lock = std::make_shared<RecordingLock>(journal);
        recorder = std::make_shared<Analytics::AnalyticsRecorder>();
        Analytics::AnalyticsHelper::SetPort(recorder);
        Analytics::ActionEventManager::SetActionEvent(std::make_shared<Analytics::InterstitialEvent>());
        Analytics::ActionEventManager::SetActionEvent(std::make_shared<Analytics::VideoEvent>());
        // Firebase ready, so the custom keys are set at once.
        Analytics::FirebaseInitializer::ResetUncheckedForTests();
        Analytics::FirebaseInitializer::OnSuccessInitialize();
        FirebaseSdk::FirebaseStandIn::ResetForTests();
        Backend::WendoRemoteConfig::ResetForTests();
        Tools::Help::ResetForTests();
        engine::SystemInfo::ResetForTests();
        engine::SystemInfo::SetSystemMemorySize(4096);
        // Goes with the adconfig.linux.json written next. A later UseStore rewrites only the
        // platform configuration, so a test for another store has to write any further asset
        // itself.
        UseStore(TivraPlatform::StoreType::LinuxStandAlone);
        Write("adconfig.linux.json", kOneOfEach);
        Write("InterstitialZone.json", kZones);
    }
    // The manager goes first, while the context and the singletons are still there, then the
    // context. Left to the member destructors, both would go only after the resets below had run.
    ~AdManagerTest() override {
        manager_.reset();
        context_.reset();
        TivraPlatform::PlatformContext::ResetForTests();
        TivraPlatform::ConfigurationTableStore::ResetForTests();
        // Undoes the platform that UseStore may have switched to Android or iPhone.
        engine::ApplicationInfo::SetPlatformForTests(engine::RuntimePlatform::LinuxPlayer);
        engine::SystemInfo::ResetForTests();
        Analytics::ActionEventManager::ResetForTests();
        Analytics::AnalyticsHelper::ResetForTests();
        Analytics::FirebaseInitializer::ResetForTests();
        FirebaseSdk::FirebaseStandIn::ResetForTests();
        Backend::WendoRemoteConfig::ResetForTests();
        Tools::Help::ResetForTests();
    }

    // Assets of the test's own; a rewritten one is read again.
    void Write(const std::string& name, const std::string& text) {
        assets_.Write(name, text);
        // Set on each write, so a test needs no setup of its own; the AdTest destructor puts the
        // root back to empty.
        engine::Resources::SetRoot(assets_.root());
        engine::Resources::UnloadUnusedAssets();
    }
    // The configuration table's store (and publisher id); the running platform follows the store.
    void UseStore(TivraPlatform::StoreType store, const std::string& pubid = "korvane") {
        // The store goes in as the enum's number and pubid is pasted in unescaped, so a pubid
        // holding a quote or backslash would break the JSON.
        Write("tivraplatform.configuration.json", "{\"storeType\": " + std::to_string(static_cast<int>(store)) +
                                                      ", \"bundle\": \"com.korvane.hexmerge\", \"pubid\": \"" +
                                                      pubid + "\"}");
        // Done after the write, so that a table built from the earlier text is not kept.
        TivraPlatform::ConfigurationTableStore::ResetForTests();
        engine::RuntimePlatform platform = engine::RuntimePlatform::LinuxPlayer;
        // GoogleStore and AmazonStore run as Android and AppleStore as iPhone; any other store
        // stays on the Linux player.
        if (store == TivraPlatform::StoreType::GoogleStore || store == TivraPlatform::StoreType::AmazonStore)
            platform = engine::RuntimePlatform::Android;
        if (store == TivraPlatform::StoreType::AppleStore) platform = engine::RuntimePlatform::IPhonePlayer;
        engine::ApplicationInfo::SetPlatformForTests(platform);
    }
    void WithContext() {
        context_ = std::make_unique<TivraPlatform::PlatformContext>();
        context_->Initialize();
    }
    // A manager constructed and initialised, with the helper and lock installed first.
    Ads::AdManager& Init(bool installHelper = true) {
        // Installed before the manager is constructed because its timing is OnCreate. Passing
        // false skips only the helper; the lock is installed either way.
        if (installHelper) Ads::AdManager::SetMediationHelper(helper, Ads::AdManager::MediationInitTiming::OnCreate);
        Ads::AdManager::SetScreenLock(lock);
        // On a second call the new manager is constructed before the assignment destroys the old
        // one. Call Destroy first when the two must not overlap.
        manager_ = std::make_unique<Ads::AdManager>();
        manager_->Initialize();
        return *manager_;
    }
    // Initialised, with the platform context, and running all three kinds.
    Ads::AdManager& Running() {
        // The context has to exist before Init, so that the manager is constructed and initialised
        // with it in place.
        WithContext();
        Ads::AdManager& m = Init();
        // EXPECT and not ASSERT, since gtest's fatal assertions need a function returning void. A
        // failed Run is reported and the test carries on.
        EXPECT_EQ(m.Run(273), TivraConstants::Success);
        return m;
    }
    // Valid only between Init and Destroy; outside that span it dereferences a null pointer.
    Ads::AdManager& Manager() { return *manager_; }
    void Destroy() { manager_.reset(); }

    // The Crashlytics custom keys set so far, "key=value".
    std::vector<std::string> CustomKeys() const {
        // Kept in call order with repeats, so a key set twice appears twice. A recorded call with
        // fewer than two arguments makes at() throw.
        std::vector<std::string> out;
        for (const auto& call : FirebaseSdk::FirebaseStandIn::CallsTo("Crashlytics", "SetCustomKey"))
            out.push_back(call.args.at(0) + "=" + call.args.at(1));
        return out;
    }
    // Looks for the exact "key=value" among all the calls, so it stays true after the key has been
    // given another value.
    bool HasKey(const std::string& entry) const {
        auto keys = CustomKeys();
        return std::find(keys.begin(), keys.end(), entry) != keys.end();
    }
    // Events of that name, values joined by "|".
    std::vector<std::string> Events(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& e : recorder->events) {
            if (e.name != name) continue;
            std::string joined;
            // Values "a" and "b" become "a|b"; an event without values still yields one entry, the
            // empty string.
            for (std::size_t i = 0; i < e.values.size(); ++i) joined += (i ? "|" : "") + e.values[i];
            out.push_back(joined);
        }
        return out;
    }
    static std::int32_t Counter(const std::string& key) {
        auto event = Analytics::ActionEventManager::GetActionEvent(key);
        // The -1 sets an event that was never registered apart from a counter still at 0.
        return event ? event->Value() : -1;
    }
    // Runs whole seconds of frames of a quarter second (exact on the fake clock, game time
    // and real time alike).
    void Seconds(int seconds) {
        // Seconds(2) runs 8 frames; zero or a negative number runs none.
        for (int i = 0; i < seconds * 4; ++i) pump_.Frame(0.25);
    }

    std::vector<std::shared_ptr<RecordingBanner>> banners;
    std::vector<std::shared_ptr<RecordingInterstitial>> interstitials;
    std::vector<std::shared_ptr<RecordingVideo>> videos;
    bool videoFactoryAnswers = true;
    bool videosLoaded = true;
    std::shared_ptr<RecordingHelper> helper;
    // The lock holds a reference to this very vector: clear it between steps if needed, but keep
    // the object.
    Journal journal;
    std::shared_ptr<RecordingLock> lock;
    std::shared_ptr<Analytics::AnalyticsRecorder> recorder;

  private:
    testing_support::TempFolder assets_{"ad-manager"};
    std::unique_ptr<TivraPlatform::PlatformContext> context_;
    std::unique_ptr<Ads::AdManager> manager_;
};

}  // namespace ads_testing
