// The app update check: the choice among the server's suggestions, one run with its waits,
// time-out and failures, the analytics report, the need queries, the update-server source
// against the local back-end, and Google Play's version source and update flow over the
// in-app update stand-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analytics/AnalyticsHelper.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Resources.h"
#include "engine/net/WebRequests.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/OperationCanceled.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "platform/config/ConfigurationTable.h"
#include "platform/config/PlatformServiceAddresses.h"
#include "platform/configuration/Configuration.h"
#include "platform/native/NativeInterface.h"
#include "platform/native/NativeInterfaceBase.h"
#include "platform/profile/Profile.h"
#include "sdk/playupdate/PlayUpdate.h"
#include "server/Backend.h"
#include "server/Faults.h"
#include "server/PlainServices.h"
#include "store/StoreUpdateChecker.h"
#include "tests/platform/LoggedTestWorld.h"
#include "tests/support/FramePump.h"
#include "tests/support/TempFolder.h"
#include "tests/support/http/NetworkFrames.h"

namespace {

using PlayUpdate::AppUpdateManager;
using PlayUpdate::AppUpdateType;
using Store::StoreUpdateChecker;
using Store::UpdatePriority;
using Store::VersionSuggestion;
using TivraModule::TivraConstants;
using TivraModule::Utility::TivraVersion;

// The priority is kept as the raw number, so values outside the named levels, such as 9 or -2, can
// be fed in as a server might send them.
VersionSuggestion Suggest(const char* version, int code, int priority, const char* message = "") {
    VersionSuggestion suggestion;
    suggestion.version = version;
    suggestion.versionCode = code;
    suggestion.priority = priority;
    suggestion.message = message;
    return suggestion;
}

// Ignores its token and gives the same version on every run, so one instance serves repeated runs.
class FixedVersion final : public Store::IStoreVersionGetter {
  public:
    explicit FixedVersion(TivraVersion version) : version_(std::move(version)) {}
    engine::Task<TivraVersion> Get(engine::CancellationToken) override { co_return version_; }

  private:
    TivraVersion version_;
};

// Answers once its token is cancelled (the run's time-out), with a fallback.
class SlowVersion final : public Store::IStoreVersionGetter {
  public:
    // The condition is never true, so cancellation is the only way out of the wait. Without a
    // time-out or another cancel, this task would stay pending for good.
    engine::Task<TivraVersion> Get(engine::CancellationToken token) override {
        try {
            co_await engine::WaitUntil([] { return false; }, token);
        } catch (const engine::OperationCanceled&) {
            // Counted so a test can tell that the run really cancelled the source and did not
            // merely stop waiting for it.
            ++cancelled;
        }
        // Version code 1 lies below the installed 120, so no suggestion can be both newer than the
        // app and within the store's version.
        co_return TivraVersion(1);
    }
    int cancelled = 0;
};

// Stands for a store that cannot be asked: the error reaches whoever awaits the task.
class FailingVersion final : public Store::IStoreVersionGetter {
  public:
    engine::Task<TivraVersion> Get(engine::CancellationToken) override {
        throw std::runtime_error("store unreachable");
        // Never reached, but the co_return makes this function a coroutine, so the exception
        // travels through the task and is not thrown from the call to Get itself.
        co_return TivraVersion(1);
    }
};

// Hands out a copy of the list for each run, in the order given, which matters because a full tie
// goes to the first entry.
class FixedSuggestions final : public Store::IVersionSuggestionsGetter {
  public:
    explicit FixedSuggestions(std::vector<VersionSuggestion> list) : list_(std::move(list)) {}
    engine::Task<std::vector<VersionSuggestion>> Get(engine::CancellationToken) override { co_return list_; }

  private:
    std::vector<VersionSuggestion> list_;
};

// The bundle code 120 equals the installed code that Sources uses. The API level can be changed in
// the middle of a test to move the device across the update flow's threshold.
class FakeDevice final : public TivraPlatform::NativeInterfaceBase {
  public:
    std::int32_t GetBundleVersionCode() override { return 120; }
    std::int32_t GetAndroidAPILevel() override { return apiLevel; }
    int apiLevel = 30;
};

// Gives each test a private assets folder, preferences, device and analytics recorder, and resets
// the update classes' statics. Tests choose the sources with Sources or start a real local
// back-end with StartServer, then drive a run through Run or Await, which pump frames because
// nothing completes without them.
class UpdateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform_testing::InstallLoggersAndPrefs(sandbox_);
        std::filesystem::create_directories(folder_.root() / "assets");
        // The last part of the bundle, "hexa", is the name under which the update list is
        // requested from the server.
        folder_.Write("assets/tivraplatform.configuration.json",
                      R"({"storeType":"GoogleStore","bundle":"com.korvane.hexa"})");
        // The packaged settings are used as they are, so the tests of this desktop's behaviour see
        // what the application itself ships with.
        std::filesystem::copy_file(std::filesystem::path(TIVRA_ASSETS_DIR) / "playupdate.settings.json",
                                   folder_.root() / "assets/playupdate.settings.json");
        // Points the update services at a port where no test server runs, until StartServer writes
        // the real origin.
        WriteServices("http://127.0.0.1:9");
        engine::Resources::SetRoot(folder_.root() / "assets");
        Configure(R"({})");
        device_ = std::make_shared<FakeDevice>();
        TivraPlatform::NativeInterface::SetImplementation(device_);
        // A run waits while the network is unreachable, so the state is fixed here and does not
        // depend on the machine running the tests.
        engine::ApplicationInfo::SetReachabilityOverride(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        recorder_ = std::make_shared<Analytics::AnalyticsRecorder>();
        Analytics::AnalyticsHelper::SetPort(recorder_);
        Reset();
    }
    void TearDown() override {
        if (backend_) backend_->Stop();
        // Requests still under way need frames to finish. They are drained after the back-end
        // stops and before the resources and preferences they may use are taken away.
        testing_support::NetworkFramesUntil(pump_, [] { return engine::WebRequests::InFlightCount() == 0; });
        engine::ApplicationInfo::SetReachabilityOverride(std::nullopt);
        engine::Resources::SetRoot({});
        engine::PlayerPrefs::Install(nullptr);
    }
    // Also called between the cases of one test. It leaves the preferences, the configuration, the
    // recorder and the console alone, so a test that needs those empty clears them itself.
    void Reset() {
        StoreUpdateChecker::ResetForTests();
        AppUpdateManager::ResetForTests();
        TivraPlatform::PlatformServiceAddresses::ResetForTests();
        TivraPlatform::ConfigurationTableStore::ResetForTests();
    }
    // The origin is written for both the live and the test path. The reset afterwards is what
    // makes the next lookup use the new file and not addresses read earlier.
    void WriteServices(const std::string& origin) {
        folder_.Write("assets/tivraplatform.services.json",
                      nlohmann::json({{"storeupdate_api_url", origin + "/api/storeupdate/"},
                                      {"storeupdate_test_url", origin + "/test/api/storeupdate/"}})
                          .dump());
        engine::Resources::SetRoot(folder_.root() / "assets");
        TivraPlatform::PlatformServiceAddresses::ResetForTests();
    }
    // Replaces the whole dictionary: the reset comes first, so keys from an earlier call do not
    // linger.
    void Configure(const std::string& json) {
        TivraModule::ConfigurationSystem::Configuration::ResetForTests();
        TivraModule::ConfigurationSystem::Configuration::SetDictionaryFromJson(json);
    }
    // The argument maps an app name to its list of suggestions and becomes the back-end's seed
    // file. An ASSERT in here leaves only this helper, so the calling test would carry on after a
    // failed start.
    void StartServer(const nlohmann::json& lists) {
        folder_.Write("seed.json", nlohmann::json({{"updateLists", lists}}).dump());
        TivraBackend::BackendOptions options;
        options.dataFile = folder_.root() / "backend.db";
        options.seedFile = folder_.root() / "seed.json";
        options.control = true;  // the tests read what reached the back-end
        options.settings.requestKey = "62q48qxdthxv7nr3";
        options.log = [](const std::string&) {};
        backend_ = std::make_unique<TivraBackend::Backend>(options);
        TivraBackend::RegisterPlainServices(*backend_);
        ASSERT_TRUE(backend_->Start());
        // Written only after Start, once the back-end is running at the address that the services
        // file has to name.
        WriteServices(backend_->Url(""));
    }
    // The three sources of a run: installed 1.2.0 (code 120), the store's code, the list.
    void Sources(int storeCode, std::vector<VersionSuggestion> list) {
        // The three getters are always replaced together. A test that wants a slow or failing
        // store therefore calls Sources first and swaps the store getter afterwards.
        StoreUpdateChecker::SetLocalVersionGetter(std::make_shared<FixedVersion>(TivraVersion("1.2.0", 120)));
        // The store's version is built from a bare code, with no "1.2.0" style text, which is also
        // how Google Play's source reports it.
        StoreUpdateChecker::SetStoreVersionGetter(std::make_shared<FixedVersion>(TivraVersion(storeCode)));
        StoreUpdateChecker::SetVersionSuggestionsGetter(std::make_shared<FixedSuggestions>(std::move(list)));
    }
    template <typename T>
    T Await(engine::Task<T>& task, double delta = 1.0 / 60.0) {
        // The frame helper gives up at its own limit. A task that never ends then fails the
        // expectation and yields a default value, so the test goes on instead of hanging.
        bool done = testing_support::NetworkFramesUntil(
            pump_, [&] { return task.IsCompleted(); }, delta);
        EXPECT_TRUE(done) << "the task never ended";
        return done ? task.Result() : T{};
    }
    // A larger delta lets the run's clock pass in fewer frames: a time-out of 3 s takes 180 frames
    // at 1/60 s but 30 at 0.1 s.
    std::int32_t Run(double delta = 1.0 / 60.0) {
        engine::Task<std::int32_t> run = StoreUpdateChecker::InitializeAsync();
        return Await(run, delta);
    }
    // Events keep the order in which they were sent, so index 1 is the second run's event.
    std::vector<Analytics::AnalyticsRecorder::Event> Events(const std::string& name) const {
        std::vector<Analytics::AnalyticsRecorder::Event> out;
        for (const auto& event : recorder_->events)
            if (event.name == name) out.push_back(event);
        return out;
    }
    // Searches everything captured since the console was last cleared, so a line from an earlier
    // step also matches.
    bool Logged(const std::string& text) const {
        return !platform_testing::LinesWith(console_, text).empty();
    }
    void Cheat(bool on) {
        // Local logging stays on: the tests read the lines.
        using TivraPlatform::Profile;
        // The level is set as a whole, so turning the cheat off means leaving its bit out of the
        // new value.
        Profile::SetUserLv(Profile::DEFAULT_USER_LV | Profile::LOG_LOCAL | (on ? Profile::ENABLE_CHEAT : 0));
    }
    // Matches the live and the test path alike, since both contain "storeupdate"; requests to
    // other services are left out of the count.
    std::vector<TivraBackend::RecordedRequest> UpdateRequests() const {
        std::vector<TivraBackend::RecordedRequest> out;
        for (const auto& request : backend_->Requests())
            if (request.path.find("storeupdate") != std::string::npos) out.push_back(request);
        return out;
    }

    foundation_doubles::LoggerSandbox sandbox_;
    testing_support::CapturingConsole console_;
    testing_support::FramePump pump_;
    testing_support::TempFolder folder_{"update"};
    std::shared_ptr<FakeDevice> device_;
    std::shared_ptr<Analytics::AnalyticsRecorder> recorder_;
    // Declared after folder_, so it is destroyed first: the back-end's data file lies in that
    // folder.
    std::unique_ptr<TivraBackend::Backend> backend_;
};

TEST_F(UpdateTest, TheChoiceKeepsNewerSuggestionsUpToTheStoreVersionMostUrgentFirst) {
    struct Case {
        const char* name;
        bool cheat;
        int storeCode;
        std::vector<VersionSuggestion> list;
        std::optional<std::string> chosen;  // the chosen suggestion's message
    };
    // A suggestion qualifies when it is above the installed 120 and not above the store's code.
    // With the store at 130, 140 drops out despite priority 5 and "a" is chosen; with the cheat
    // both stay and 5 beats 3. Equal priorities are settled by the higher version, and a full tie
    // by list order.
    const std::vector<Case> cases = {
        {"above the store is dropped",
         false,
         130,
         {Suggest("1.3.0", 130, 3, "a"), Suggest("1.4.0", 140, 5, "b")},
         "a"},
        {"the cheat ignores the store",
         true,
         130,
         {Suggest("1.3.0", 130, 3, "a"), Suggest("1.4.0", 140, 5, "b")},
         "b"},
        {"equal priority: the higher version",
         false,
         200,
         {Suggest("1.3.0", 130, 3, "a"), Suggest("1.4.0", 140, 3, "b")},
         "b"},
        {"a full tie: the first listed",
         false,
         200,
         {Suggest("1.3.0", 130, 3, "a"), Suggest("1.3.0", 130, 3, "b")},
         "a"},
        {"equal to the installed version", false, 200, {Suggest("1.2.0", 120, 5, "a")}, std::nullopt},
        {"equal to the store version", false, 130, {Suggest("1.3.0", 130, 1, "a")}, "a"},
        {"raw 9 outranks MustImmediately",
         false,
         200,
         {Suggest("1.4.0", 140, 5, "a"), Suggest("1.3.0", 130, 9, "b")},
         "b"},
        {"nothing listed", false, 200, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset has to come before Sources, which installs this case's getters, and it removes
        // the choice left by the previous case.
        Reset();
        Cheat(c.cheat);
        Sources(c.storeCode, c.list);
        // Finding nothing to suggest is still a successful run; the absence shows only in the
        // choice and in IsNeedUpdate.
        EXPECT_EQ(Run(), TivraConstants::Success);
        std::optional<VersionSuggestion> chosen = StoreUpdateChecker::GetVersionSuggestion();
        EXPECT_EQ(chosen.has_value(), c.chosen.has_value());
        if (chosen && c.chosen) {
            EXPECT_EQ(chosen->message, c.chosen);
        }
        EXPECT_FALSE(StoreUpdateChecker::IsProgressing());
        EXPECT_EQ(StoreUpdateChecker::IsNeedUpdate(), c.chosen.has_value());
    }
    // Raw priorities are limited when read as a level: 9 becomes 6 and -2 becomes NearlyNoNeed.
    // The text form prints the level's name when there is one, as for 3, and the raw number
    // otherwise, as for 9.
    EXPECT_EQ(Suggest("1", 1, 9).UpdatePriority(), static_cast<UpdatePriority>(6));
    EXPECT_EQ(Suggest("1", 1, -2).UpdatePriority(), UpdatePriority::NearlyNoNeed);
    EXPECT_EQ(Suggest("1.3.0", 130, 9, "m").ToString(), "(1.3.0, 130, 9, m)");
    EXPECT_EQ(Suggest("1.3.0", 130, 3, "m").ToString(), "(1.3.0, 130, Recommended, m)");
}

TEST_F(UpdateTest, ARunReportsItsInputsAndChoiceAndRemembersAMustUpdate) {
    // Code 130 lies between the installed 120 and the store's 200, and priority 5 is
    // MustImmediately, the level that makes the run remember the app version.
    Sources(200, {Suggest("1.3.0", 130, 5, "go")});
    Run();
    auto custom = Events("storeupdate_custom");
    ASSERT_EQ(custom.size(), 1u);
    // The values are labelled texts in a fixed order, so a change of order or wording in the
    // report fails here.
    EXPECT_EQ(custom[0].values,
              (std::vector<std::string>{"isNeeded : True", "isTimeOut : False",
                                        "localVer : " + TivraVersion("1.2.0", 120).ToString(),
                                        "storeVer : " + TivraVersion(200).ToString(),
                                        "suggestVer : " + TivraVersion("1.3.0", 130).ToString(),
                                        "suggestPriority : MustImmediately", "suggestMsg : go"}));
    // What is saved is the version running now, not the suggested one. A later run can compare it
    // with its own version to see whether the player has updated.
    EXPECT_EQ(engine::PlayerPrefs::GetString(StoreUpdateChecker::LastVersionKey),
              engine::ApplicationInfo::version());
    EXPECT_TRUE(Events("storeupdate_didupdated").empty());

    // The player updated since (the saved text is older): the next completed run says so once.
    engine::PlayerPrefs::SetString(StoreUpdateChecker::LastVersionKey, "1.0.0");
    // With nothing suggested, this run has no must-update to remember, so the saved key can be
    // checked for removal below.
    Sources(200, {});
    Run();
    custom = Events("storeupdate_custom");
    ASSERT_EQ(custom.size(), 2u);
    EXPECT_EQ(custom[1].values[0], "isNeeded : False");
    // The event keeps all its fields when there is no choice, filled with an empty version of code
    // 0, the lowest priority and an empty message.
    EXPECT_EQ(custom[1].values[4],
              "suggestVer : " + TivraVersion(std::optional<std::string>(), 0).ToString());
    EXPECT_EQ(custom[1].values[5], "suggestPriority : NearlyNoNeed");
    EXPECT_EQ(custom[1].values[6], "suggestMsg : ");
    EXPECT_EQ(Events("storeupdate_didupdated").at(0).values,
              (std::vector<std::string>{"True", engine::ApplicationInfo::version()}));
    // Removing the key is what limits the report to one: later runs find no older version to
    // compare with.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(StoreUpdateChecker::LastVersionKey));
}

TEST_F(UpdateTest, ARunWaitsForTheNetworkEndsAtItsTimeOutAndStopsOnAFailingSource) {
    // Missing sources: two warnings, no choice, no event.
    EXPECT_EQ(Run(), TivraConstants::Success);
    EXPECT_TRUE(Logged("StoreVersionGetter is null! Please check!"));
    EXPECT_TRUE(Logged("VersionSuggestionsGetter is null! Please check!"));
    // A run without sources still counts as ended, unlike the failing source further down, which
    // leaves the run in progress.
    EXPECT_FALSE(StoreUpdateChecker::IsProgressing());
    EXPECT_TRUE(recorder_->events.empty());

    // No network: the run waits.
    Sources(200, {Suggest("1.3.0", 130, 3)});
    engine::ApplicationInfo::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
    // Started without Await, because the run must stay pending while the test looks at it.
    engine::Task<std::int32_t> waiting = StoreUpdateChecker::InitializeAsync();
    pump_.Frames(30);
    EXPECT_FALSE(waiting.IsCompleted());
    EXPECT_TRUE(StoreUpdateChecker::IsProgressing());
    // Any reachable network will do: the fixture starts on a local network and this wait ends on a
    // carrier one.
    engine::ApplicationInfo::SetReachabilityOverride(
        engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    Await(waiting);
    EXPECT_TRUE(StoreUpdateChecker::IsNeedUpdate());

    // A configured time-out of 0 or below is 3 s; the slow source is cancelled and answers.
    for (const char* configured :
         {R"({"StoreupdateTimeoutSeconds": 0.0})", R"({"StoreupdateTimeoutSeconds": -5.0})"}) {
        SCOPED_TRACE(configured);
        Reset();
        Configure(configured);
        Sources(200, {Suggest("1.3.0", 130, 3)});
        auto slow = std::make_shared<SlowVersion>();
        // Set after Sources, which would otherwise put the fixed store version back.
        StoreUpdateChecker::SetStoreVersionGetter(slow);
        engine::Task<std::int32_t> run = StoreUpdateChecker::InitializeAsync();
        // The two steps bracket the 3 s default: at 2.9 s the run is still waiting, and at 3.2 s
        // it must have ended. Steps of 0.1 s keep the frame count low.
        pump_.Seconds(2.9, 0.1);
        EXPECT_FALSE(run.IsCompleted());
        pump_.Seconds(0.3, 0.1);
        ASSERT_TRUE(run.IsCompleted());
        EXPECT_EQ(slow->cancelled, 1);
        EXPECT_FALSE(StoreUpdateChecker::IsNeedUpdate()) << "the fallback code 1 offers nothing newer";
    }

    // A failing source ends the run before the choice: still in progress, nothing sent.
    Reset();
    // Reset does not empty the recorder, and the earlier run that waited for the network has sent
    // its event.
    recorder_->events.clear();
    Sources(200, {Suggest("1.3.0", 130, 3)});
    StoreUpdateChecker::SetStoreVersionGetter(std::make_shared<FailingVersion>());
    bool called = false;
    StoreUpdateChecker::AddCallback([&](const std::optional<VersionSuggestion>&) { called = true; });
    // The returned status does not reveal the failure. It shows in the logged error, in the run
    // still marked as in progress and in the callback that is never called.
    EXPECT_EQ(Run(), TivraConstants::Success);
    EXPECT_TRUE(console_.Contains(engine::LogType::Error, "StoreUpdateChecker Exception: "));
    EXPECT_TRUE(StoreUpdateChecker::IsProgressing());
    EXPECT_FALSE(called);
    EXPECT_TRUE(recorder_->events.empty());
}

TEST_F(UpdateTest, TheNeedQueriesAndTheCompletionCallbacks) {
    Sources(200, {Suggest("1.3.0", 130, 3)});
    std::vector<std::optional<VersionSuggestion>> seen;
    StoreUpdateChecker::AddCallback([&](const std::optional<VersionSuggestion>& s) { seen.push_back(s); });
    // Asked before any run has started, with a limit of 10 s that is long enough for the run below
    // to finish first.
    engine::Task<bool> asking = StoreUpdateChecker::IsNeedUpdateAsync(10.0f);
    EXPECT_FALSE(StoreUpdateChecker::IsNeedUpdate()) << "no run has completed";
    Run();
    EXPECT_TRUE(Await(asking)) << "ends when the run completes";
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].has_value());
    bool atOnce = false;
    // A callback added after a run has completed is called immediately with the existing choice,
    // so late subscribers do not miss it.
    StoreUpdateChecker::AddCallback(
        [&](const std::optional<VersionSuggestion>& s) { atOnce = s.has_value(); });
    EXPECT_TRUE(atOnce);
    Run();
    EXPECT_EQ(seen.size(), 2u) << "callbacks stay subscribed for later runs";

    // The first call answers true and uses up the need; from then on both queries answer false
    // until the need is set again.
    EXPECT_TRUE(StoreUpdateChecker::IsNeedUpdateOnce());
    EXPECT_FALSE(StoreUpdateChecker::IsNeedUpdateOnce());
    EXPECT_FALSE(StoreUpdateChecker::IsNeedUpdate());

    // A wait that times out answers the last completed run's choice.
    Reset();
    // Placed by hand as the choice already on record. The run below would find nothing in its
    // empty list, so a true answer can only come from here.
    StoreUpdateChecker::SetVersionSuggestion(Suggest("1.3.0", 130, 3));
    Sources(200, {});
    StoreUpdateChecker::SetStoreVersionGetter(std::make_shared<SlowVersion>());
    // The run may take 30 s and its store source never answers by itself, so the query's limit of
    // 1 s is reached first.
    Configure(R"({"StoreupdateTimeoutSeconds": 30.0})");
    engine::Task<std::int32_t> run = StoreUpdateChecker::InitializeAsync();
    engine::Task<bool> timed = StoreUpdateChecker::IsNeedUpdateAsync(1.0f);
    // Just short of the 1 s limit, the query must still be waiting.
    pump_.Seconds(0.9, 0.1);
    EXPECT_FALSE(timed.IsCompleted());
    EXPECT_TRUE(Await(timed, 0.1));
    // The query's time-out ends only the query; the run it was waiting for carries on.
    EXPECT_TRUE(StoreUpdateChecker::IsProgressing());
}

TEST_F(UpdateTest, TheUpdateServerIsAskedForTheAppsListAndKeepsItsFirstNonEmptyAnswer) {
    // Two lists are seeded: "hexa" with one entry and "empty" with none, to compare a list that is
    // kept with one that is asked for again.
    StartServer(
        {{"hexa", nlohmann::json::array(
                      {{{"version", "1.3.0"}, {"versionCode", 130}, {"priority", 3}, {"message", "m"}}})},
         {"empty", nlohmann::json::array()}});
    Store::TivraServerVersionSuggestionsGetter getter;
    // Calls the getter directly, without the checker and its time-out, and with an empty token
    // that nothing cancels.
    auto get = [&] {
        engine::Task<std::vector<VersionSuggestion>> task = getter.Get({});
        return Await(task);
    };
    std::vector<VersionSuggestion> list = get();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].ToString(), "(1.3.0, 130, Recommended, m)");
    EXPECT_EQ(get().size(), 1u);
    auto requests = UpdateRequests();
    // Two calls but one request: the second answer came from the list the getter holds.
    ASSERT_EQ(requests.size(), 1u) << "the first non-empty list is kept";
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/api/storeupdate/hexa");
    EXPECT_TRUE(Logged("TivraServer url : " + backend_->Url("") + "/api/storeupdate/hexa"));

    // The test server when configured; an empty list is asked for again.
    Configure(R"({"UseStoreUpdateTestServer": true})");
    // Changes the app name to the last part of the new bundle, "empty", so the server answers with
    // a valid list that has no entries.
    folder_.Write("assets/tivraplatform.configuration.json",
                  R"({"storeType":"GoogleStore","bundle":"com.korvane.empty"})");
    TivraPlatform::ConfigurationTableStore::ResetForTests();
    engine::Resources::SetRoot(folder_.root() / "assets");
    // A new getter is needed, because the first one holds a non-empty list and would not ask
    // again.
    Store::TivraServerVersionSuggestionsGetter fresh;
    for (int i = 0; i < 2; ++i) {
        engine::Task<std::vector<VersionSuggestion>> task = fresh.Get({});
        EXPECT_TRUE(Await(task).empty());
    }
    requests = UpdateRequests();
    // One request from the first getter and two from this one, since an empty answer is not kept.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].path, "/test/api/storeupdate/empty");
}

TEST_F(UpdateTest, AnUnreadableAnswerOrAnUnreachableServerGivesNoSuggestion) {
    // No lists are seeded, because the answers in the loop below come from faults placed in front
    // of the service.
    StartServer(nlohmann::json::object());
    struct Case {
        const char* name;
        int status;
        const char* body;
        bool parseLines;
    };
    // parseLines tells whether the body is expected in the log as unreadable. The HTTP error
    // carries "[]", which would parse, so it shows that the status alone is enough to refuse an
    // answer.
    const std::vector<Case> cases = {
        {"a JSON object", 200, R"({"version":"1.3.0"})", true},
        {"not JSON", 200, "<html>", true},
        {"cut short", 200, R"([{"version":"1.3.0","versionCode":13)", true},
        {"a member of the wrong type", 200, R"([{"version":130}])", true},
        {"an HTTP error", 500, "[]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // Otherwise the previous case's fault would still match the same path.
        backend_->ClearFaults();
        TivraBackend::Fault fault;
        fault.method = "GET";
        fault.path = "/api/storeupdate/";
        // Matches by the start of the path, so the fault applies whatever app name follows.
        fault.prefix = true;
        fault.status = c.status;
        fault.body = c.body;
        fault.contentType = "application/json";
        backend_->AddFault(fault);
        console_.Clear();
        StoreUpdateChecker::SetLocalVersionGetter(std::make_shared<FixedVersion>(TivraVersion("1.2.0", 120)));
        StoreUpdateChecker::SetStoreVersionGetter(std::make_shared<FixedVersion>(TivraVersion(200)));
        StoreUpdateChecker::SetVersionSuggestionsGetter(
            std::make_shared<Store::TivraServerVersionSuggestionsGetter>());
        // The run goes through the checker, not just the getter, to show that a bad answer becomes
        // an empty list and does not stop the run as a throwing source would.
        Run();
        EXPECT_FALSE(StoreUpdateChecker::IsProgressing()) << "the run completes";
        EXPECT_FALSE(StoreUpdateChecker::GetVersionSuggestion().has_value());
        EXPECT_EQ(Logged(std::string("json 파싱에 실패했습니다 : ") + c.body), c.parseLines);
        // An unreadable body gives at least two error lines, one of them quoting the body; an HTTP
        // error gives at least one.
        EXPECT_TRUE(console_.Count(engine::LogType::Error) >= (c.parseLines ? 2u : 1u));
    }

    // Unreachable: an empty list; silent: the run's time-out ends it.
    Reset();
    // Back to the port without a server: the getter has to turn the failed connection into an
    // empty list and not throw.
    WriteServices("http://127.0.0.1:9");
    Store::TivraServerVersionSuggestionsGetter unreachable;
    engine::Task<std::vector<VersionSuggestion>> task = unreachable.Get({});
    EXPECT_TRUE(Await(task).empty());
    EXPECT_GE(console_.Count(engine::LogType::Error), 1u);

    WriteServices(backend_->Url(""));
    backend_->ClearFaults();
    TivraBackend::Fault stall;
    stall.method = "GET";
    stall.path = "/api/storeupdate/";
    stall.prefix = true;
    // The back-end accepts the request and holds back the answer, so only the run's own time-out
    // can end the wait. No time-out is configured here, so the default applies.
    stall.kind = TivraBackend::FaultKind::Stall;
    backend_->AddFault(stall);
    StoreUpdateChecker::SetLocalVersionGetter(std::make_shared<FixedVersion>(TivraVersion("1.2.0", 120)));
    StoreUpdateChecker::SetStoreVersionGetter(std::make_shared<FixedVersion>(TivraVersion(200)));
    StoreUpdateChecker::SetVersionSuggestionsGetter(
        std::make_shared<Store::TivraServerVersionSuggestionsGetter>());
    // Frames of 0.1 s reach the time-out in few steps.
    Run(0.1);
    EXPECT_FALSE(StoreUpdateChecker::IsProgressing());
    // Lets go of the held request before TearDown stops the back-end and waits for open requests
    // to finish.
    backend_->ReleaseStalled();
}

TEST_F(UpdateTest, GooglePlaysVersionSourceCachesItsFirstSuccessAndFallsBackOtherwise) {
    // One getter is used for the whole test, because its cache is what is tested: the failures
    // must leave it empty and the first success must fill it.
    Store::GooglePlayStoreVersionGetter getter;
    auto get = [&](engine::CancellationToken token = {}) {
        engine::Task<TivraVersion> task = getter.Get(token);
        return Await(task);
    };
    // This desktop has no Play store (the packaged settings): the app's own version, nothing cached.
    EXPECT_EQ(get().ToString(),
              TivraVersion(std::optional<std::string>(engine::ApplicationInfo::version())).ToString());
    EXPECT_TRUE(console_.Contains(engine::LogType::Error, "AppUpdateHelper.InitializeAsync Failed!"));
    EXPECT_TRUE(Logged("ErrorPlayStoreNotFound"));
    EXPECT_FALSE(Store::AppUpdateHelper::IsInitialized());
    // Counting clients shows that a failed initialisation is not remembered: each Get after a
    // failure creates a new one.
    int clients = AppUpdateManager::ClientsCreated();
    get();
    EXPECT_EQ(AppUpdateManager::ClientsCreated(), clients + 1) << "the next Get initialises again";

    // Cancelled while asking: the error lines, the own version.
    PlayUpdate::PlayUpdateSettings hanging;
    // The store's answer stays pending, so the task can only end through the token.
    hanging.infoNeverEnds = true;
    AppUpdateManager::SetSettingsForTests(hanging);
    engine::CancellationTokenSource source;
    engine::Task<TivraVersion> cancelled = getter.Get(source.Token());
    // A few frames let the getter get as far as asking the store before it is cancelled.
    pump_.Frames(3);
    source.Cancel();
    // The first part of the test logged the same error line, so it is cleared to make sure the one
    // found below belongs to the cancelled call.
    console_.Clear();
    // A version text marks the app's own version; an answer from the store has only a code, as
    // checked further down.
    EXPECT_TRUE(Await(cancelled).HasSemanticVersion());
    EXPECT_TRUE(console_.Contains(engine::LogType::Error, "AppUpdateHelper.InitializeAsync Failed!"));

    // A store that answers: its code, then "has Cached" without asking again.
    PlayUpdate::PlayUpdateSettings store;
    store.infoError = PlayUpdate::AppUpdateErrorCode::NoError;
    store.availableVersionCode = 130;
    AppUpdateManager::SetSettingsForTests(store);
    EXPECT_EQ(get(), TivraVersion(130));
    EXPECT_FALSE(get().HasSemanticVersion());
    // Taken after the first success, so an unchanged count proves that the next Get did not ask
    // the store.
    int requests = AppUpdateManager::InfoRequests();
    EXPECT_EQ(get(), TivraVersion(130));
    EXPECT_EQ(AppUpdateManager::InfoRequests(), requests);
    EXPECT_TRUE(Logged("GooglePlayStoreVersionGetter: has Cached: " + TivraVersion(130).ToString()));
}

TEST_F(UpdateTest, GooglePlaysUpdateFlowByPriorityAndDevice) {
    Store::GoogleSystemUpdatePopupHandler handler;
    struct Level {
        bool cheat;
        int deviceLevel;
        const char* message;
        bool available;
    };
    // The flow needs API level 21: device level 20 is refused and 21 accepted. With the cheat on,
    // the level is read from the suggestion's message and the device's 30 is ignored, so a message
    // without a readable "AndroidAPILevel:" number makes the flow unavailable.
    for (const Level& l : std::vector<Level>{{false, 20, "", false},
                                             {false, 21, "", true},
                                             {true, 30, "AndroidAPILevel:21", true},
                                             {true, 30, "AndroidAPILevel:20", false},
                                             {true, 30, "level 21", false},
                                             {true, 30, "", false}}) {
        SCOPED_TRACE(std::string(l.message) + " / device " + std::to_string(l.deviceLevel));
        Cheat(l.cheat);
        device_->apiLevel = l.deviceLevel;
        StoreUpdateChecker::SetVersionSuggestion(Suggest("1.3.0", 130, 3, l.message));
        EXPECT_EQ(handler.IsAvailable(), l.available);
    }
    // The remaining steps go by the device's own level, which the loop left at 30.
    Cheat(false);

    // Nothing needed: the store is not touched.
    StoreUpdateChecker::SetNeedUpdate(false);
    engine::Task<std::int32_t> none = handler.Show();
    EXPECT_EQ(Await(none), TivraConstants::Success);
    // Show checks the need before anything else, so not even a client has been created.
    EXPECT_EQ(AppUpdateManager::ClientsCreated(), 0);

    // Without a successful initialisation: flexible goes on, immediate fails.
    StoreUpdateChecker::SetNeedUpdate(true);
    // Both types log the same error and differ only in the status: a flexible update lets the
    // caller go on, while an immediate one reports the failure.
    for (auto [type, status] : {std::pair{AppUpdateType::Flexible, TivraConstants::Success},
                                std::pair{AppUpdateType::Immediate, TivraConstants::Fail}}) {
        console_.Clear();
        engine::Task<std::int32_t> start = Store::AppUpdateHelper::StartUpdate({type, false});
        EXPECT_EQ(Await(start), status);
        EXPECT_TRUE(console_.Contains(engine::LogType::Error, "StartUpdate throw Exception! Please check! "));
    }

    PlayUpdate::PlayUpdateSettings store;
    store.infoError = PlayUpdate::AppUpdateErrorCode::NoError;
    store.availableVersionCode = 130;
    AppUpdateManager::SetSettingsForTests(store);
    // Initialised directly here, since the flow depends on the helper's state and not on the
    // version getter.
    engine::Task<std::int32_t> init = Store::AppUpdateHelper::InitializeAsync({});
    Await(init);
    ASSERT_TRUE(Store::AppUpdateHelper::IsSuccess());
    for (auto [priority, type] : {std::pair{UpdatePriority::Recommended, AppUpdateType::Flexible},
                                  std::pair{UpdatePriority::MustImmediately, AppUpdateType::Immediate}}) {
        // ShowManually goes by the priority it is given. The suggestion on record still has
        // priority 3, yet MustImmediately starts an immediate update.
        engine::Task<std::int32_t> show = handler.ShowManually(priority);
        EXPECT_EQ(Await(show), TivraConstants::Success);
        ASSERT_FALSE(AppUpdateManager::StartedFlows().empty());
        EXPECT_EQ(AppUpdateManager::StartedFlows().back().Type, type);
        EXPECT_FALSE(AppUpdateManager::StartedFlows().back().AllowAssetPackDeletion);
    }
    // Show takes the priority from the suggestion on record, so 5 leads to an immediate update.
    StoreUpdateChecker::SetVersionSuggestion(Suggest("1.3.0", 130, 5));
    engine::Task<std::int32_t> show = handler.Show();
    Await(show);
    // Two manual flows and this one make three: the attempts made before the initialisation were
    // not recorded as started.
    EXPECT_EQ(AppUpdateManager::StartedFlows().size(), 3u);
    EXPECT_EQ(AppUpdateManager::StartedFlows().back().Type, AppUpdateType::Immediate);
}

TEST_F(UpdateTest, OnThisDesktopNoUpdateIsEverNeeded) {
    // The offer is as strong as it can be, code 900 with priority 5, so only the limit set by the
    // store's version can reject it.
    StartServer(
        {{"hexa", nlohmann::json::array({{{"version", "9.0.0"}, {"versionCode", 900}, {"priority", 5}}})}});
    // Without a Play store this source falls back to the app's own version, which leaves no room
    // between the installed version and the store's.
    StoreUpdateChecker::SetStoreVersionGetter(std::make_shared<Store::GooglePlayStoreVersionGetter>());
    StoreUpdateChecker::SetVersionSuggestionsGetter(
        std::make_shared<Store::TivraServerVersionSuggestionsGetter>());
    Run();
    EXPECT_FALSE(StoreUpdateChecker::IsProgressing());
    EXPECT_FALSE(StoreUpdateChecker::IsNeedUpdate()) << "the store's version is the app's own";
    // The run still completes and reports itself, even though it offers nothing.
    EXPECT_EQ(Events("storeupdate_custom").size(), 1u);
}

}  // namespace
