// The start-up director headless on a fake clock: the scene "Play" brings the system up in
// order, opens the first page and unlocks the screen, then answers pause, resume and quit.
#include <gtest/gtest.h>

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ads/AdManager.h"
#include "ads/AdNavigation.h"
#include "ads/RuntimeAdConfig.h"
#include "analytics/AnalyticsHelper.h"
#include "analytics/CofferoLogger.h"
#include "analytics/FirebaseInitializer.h"
#include "backend/ControlCenter.h"
#include "consent/KVConsentHelper.h"
#include "engine/core/Application.h"
#include "engine/core/Culture.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "flow/facades/Director.h"
#include "flow/facades/FlowFacades.h"
#include "flow/interstitial/InterstitialTriggerHelper.h"
#include "flow/logging/CofferoCustomLogger.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "navigation/core/NavigationModule.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "navigation/pages/FadeTransition.h"
#include "navigation/pages/PageManager.h"
#include "navigation/pages/PagesModule.h"
#include "platform/data/ContextPool.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "platform/notification/Alarm.h"
#include "presentation/localization/LocalizationHelper.h"
#include "presentation/localization/LocalizationManager.h"
#include "presentation/messages/MessageManager.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "screens/BootScenes.h"
#include "screens/PageUtility.h"
#include "sdk/facebook/FacebookSdk.h"
#include "store/Coffero.h"
#include "store/CofferoScriptable.h"
#include "store/Wallet.h"
#include "tests/navigation/NavigationTestSupport.h"
#include "tests/navigation/pages/PagesTestSupport.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tools/LogFileUploader.h"

namespace {

using Flow::Director;
using TivraModule::TivraConstants;

// What the device would have scheduled, by slot.
class RecordingAlarms final : public TivraPlatform::IAlarmBackend {
  public:
    // Keyed by slot, so registering a slot twice leaves one entry and the map's size is the number
    // of distinct slots still pending. Only the title is kept; the other arguments are ignored.
    std::map<std::int32_t, std::string> scheduled;
    std::int32_t Init() override { return TivraConstants::Success; }
    std::int32_t Register(std::int32_t index, const std::string& title, const std::string&,
                          const TivraModule::DateTime&, bool, bool, const std::optional<std::string>&,
                          const std::optional<std::string>&) override {
        scheduled[index] = title;
        return TivraConstants::Success;
    }
    // Cancelling a slot that was not scheduled erases nothing and still reports success.
    std::int32_t Unregister(const std::vector<TivraPlatform::AlarmEntry>&, std::int32_t index) override {
        scheduled.erase(index);
        return TivraConstants::Success;
    }
    std::int32_t AllUnregister(const std::vector<TivraPlatform::AlarmEntry>&,
                               std::vector<TivraPlatform::AlarmEntry>& notCancelled) override {
        // The out parameter lists what could not be cancelled. Emptying it tells the caller that
        // the whole cancellation went through.
        notCancelled.clear();
        scheduled.clear();
        return TivraConstants::Success;
    }
};

// A component with no behaviour of its own. The message bus wants a listener object for each
// subscription, and this is what the tests hand it.
class BusListener : public engine::Behaviour {};

// The shared localization manager, counting its initialisations.
class CountingLocalization final : public TivraModule::LoadAllLocalizationManager {
  public:
    // Compared with exactly 1 by the order test, so a second initialisation during start-up would
    // fail there as surely as a missing one.
    int initializations = 0;
    std::int32_t Initialize() override {
        ++initializations;
        // The real initialisation still runs, so the steps after it see the same localization as
        // without the counter.
        return LoadAllLocalizationManager::Initialize();
    }
};

// One call that reached the page port. The mode stays empty when the parameter did not carry a
// GAME_MODE, which is how a plain page request is told from one that opens a game.
struct PageRequest {
    std::string name;
    std::optional<Puzzle::GAME_MODE> mode;
};

// Puts recording ports in front of the systems the director reaches. A test prepares the record,
// the preferences and the step hook first, then calls Start and reads the recorders; whatever is
// set after Start is too late for the sequence.
class DirectorTest : public platform_testing::PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
        Navlor::NavigationModule::Install();
        Navlor::PagesModule::Install();
        // Must come before the ports, backend, loader and record below: they live in the same
        // static state that this call resets.
        ResetAll();
        // A comma makes number formatting that follows the culture visible. The order test relies
        // on it when it checks that the reported load time holds no comma.
        engine::Culture::SetDecimalSeparatorForTests(',');
        recorder_ = std::make_shared<Analytics::AnalyticsRecorder>();
        Analytics::AnalyticsHelper::SetPort(recorder_);
        TivraModule::TivraLogger::SetCurrentLogLevel(TivraModule::LogLevel::Verbose);
        alarms_ = std::make_shared<RecordingAlarms>();
        TivraPlatform::Alarm::SetBackend(alarms_);
        // The loader ignores the requested name and returns a catalogue with one item, the coin at
        // 0.01. The order test finds that price again in the logger's values after the last step.
        Store::CofferoScriptable::SetLoader([](const std::string&) {
            auto catalogue = std::make_shared<Store::CofferoScriptable>();
            Store::InventoryItem coin;
            coin.id = "coin";
            coin.unitPrice = 0.01f;
            catalogue->inventoryItems.push_back(coin);
            return catalogue;
        });
        // Page requests are recorded here instead of switching pages. The lambda holds the
        // fixture's address, so TearDown has to reset the port before the fixture is gone.
        Screens::PageUtility::SetPort([this](const std::string& name, const std::any& param) {
            // The pointer form of any_cast yields null on another type or an empty parameter
            // instead of throwing, so a request without a mode is recorded and not turned into a
            // failure.
            const auto* mode = std::any_cast<Puzzle::GAME_MODE>(&param);
            pages_.push_back({name, mode != nullptr ? std::optional(*mode) : std::nullopt});
        });
        UseFreshRecord();
        Director::RegisterPlayScene();
        // A user level that keeps the local log on through the platform's start-up.
        engine::PlayerPrefs::SetInt(
            "Profile.userLv", TivraPlatform::Profile::DEFAULT_USER_LV | TivraPlatform::Profile::LOG_LOCAL);
    }
    void TearDown() override {
        ResetAll();
        // The separator is shared by the whole process; an empty optional takes the test value
        // away again so that it does not reach other tests.
        engine::Culture::SetDecimalSeparatorForTests(std::nullopt);
        PlatformTest::TearDown();
    }
    // The start-up works on static state that outlives a test, so it is reset both before and
    // after each one. It also drops the ports and the data root set by SetUp: a test that calls it
    // midway has to install again those it needs.
    static void ResetAll() {
        Director::ResetStartUpForTests();
        Flow::ResetFacadesForTests();
        FacebookSdk::FB::ResetForTests();
        Ads::RuntimeAdConfig::ResetForTests();
        Ads::AdManager::ResetForTests();
        Analytics::FirebaseInitializer::ResetForTests();
        Analytics::CofferoLogger::ResetForTests();
        Backend::ControlCenter::ResetForTests();
        Store::Wallet::ResetForTests();
        Store::Coffero::ResetForTests();
        Store::CofferoScriptable::ResetForTests();
        Flow::CofferoCustomLogger::ResetForTests();
        Flow::InterstitialTriggerHelper::ResetForTests();
        Tools::LogFileUploader::ResetForTests();
        Screens::PageUtility::ResetForTests();
        TivraPlatform::Alarm::ResetForTests();
        Puzzle::GameData::ResetForTests();
        Puzzle::Root::ResetForTests();
        TivraPlatform::ContextPool::Reset();
        TivraPlatform::JsonFileSystem::ResetForTests();
        // Has to follow the reset on the line before, so that records are read and written through
        // this file system from here on.
        TivraPlatform::JsonFileSystem::SetFileSystem(std::make_shared<TivraPlatform::ResourceFileSystem>());
        Consent::KVConsentHelper::ResetForTests();
        TivraModule::LocalizationHelper::ResetForTests();
        // The start-up switches multi-touch off for the whole engine. Switching it on again lets
        // the next test see the change happen.
        engine::Input::SetMultiTouchEnabled(true);
    }
    // A data root whose record is the fresh one, except what `edit` changes.
    void UseFreshRecord(const std::function<void(Puzzle::SaveData&)>& edit = {}) {
        auto root = std::make_shared<Data::Root>();
        root->gameData = std::make_shared<Data::GameData>();
        // The preference of the same name holds the saved record, which is why the failing-steps
        // test deletes "SaveData" between its cases.
        root->gameData->key = "SaveData";
        Puzzle::Root::SetStaticInstance(root);
        // The edit works on the live record after the root is installed, so it has to happen
        // before Start reads it. An empty function is skipped.
        if (edit) edit(*root->gameData->record());
    }
    // Fetched anew on each call, so it follows the root when a test installs another record.
    static std::shared_ptr<Puzzle::SaveData> Record() { return Puzzle::GameData::Record(); }

    // Loads "Play" and runs frames until the start-up sequence finished.
    bool Start(int maxFrames = 240) {
        // Loading only begins the sequence; the pump then runs frames until the director reports
        // the end, or returns false once maxFrames are used up. The finished state is static, so a
        // second start within one test needs ResetAll first.
        engine::SceneManager::LoadScene(Director::kSceneName);
        return pump_.Until([] { return Director::StartUpFinished(); }, maxFrames);
    }
    bool Logged(const std::string& text) const { return !LinesWith(text).empty() || ForwardedContains(text); }
    bool CriticalAfterStartFail() const {
        // The whole line must match, all four parts in this order. The sender's calls pile up over
        // a test, so a line from an earlier start would be found as well.
        const std::vector<std::optional<std::string>> line = {"play", "Director", "AfterStart",
                                                              "AfterStart Fail"};
        for (const auto& call : sandbox_.sender->Calls())
            if (call == line) return true;
        return false;
    }

    std::shared_ptr<Analytics::AnalyticsRecorder> recorder_;
    std::shared_ptr<RecordingAlarms> alarms_;
    // In the order of the requests. ResetAll does not touch it, so a test with several starts
    // clears it itself.
    std::vector<PageRequest> pages_;
};

TEST_F(DirectorTest, AFreshInstallMigratesOnceIntoClassicModeAndStartsAClassicGame) {
    // The other modes and the classic mode's own fields must come through untouched.
    Puzzle::GameData::BlockData bomb;
    bomb.bestScore = 77;
    Puzzle::GameData::BlockData classic;
    // Two kinds of fields are mixed on purpose: the rotation values are not among the copied ones
    // and must survive, while the best score of 999 must be overwritten by the fresh record's 0.
    classic.rotationCount = 4;
    classic.currentBlockRot = std::vector<std::int32_t>{1, 2};
    classic.bestScore = 999;
    // The blocks are stored as JSON text inside the record, so the start has to parse them before
    // it can merge the counters into them.
    UseFreshRecord([&](Puzzle::SaveData& record) {
        record.BlockBombMode = Puzzle::GameData::ToJsonText(bomb);
        record.BlockNormalMode = Puzzle::GameData::ToJsonText(classic);
    });
    int migrations = 0;
    // The hook runs before the step's own work, so the flag is still clear when a migration is
    // about to happen. Counting such entries gives 1 for a start that migrates once.
    Director::SetStepHookForTests([&](std::string_view step) {
        if (step == "Director.DataMigration" && !Record()->isDataMigration) ++migrations;
    });
    ASSERT_TRUE(Start());

    auto record = Record();
    EXPECT_TRUE(record->isDataMigration);
    const auto& normal = *Puzzle::GameData::BlockNormalMode();
    EXPECT_EQ(normal.currentDifficulty, -1);
    EXPECT_EQ(normal.makeCount, (std::vector<std::int32_t>(6, 0)));
    EXPECT_EQ(normal.bestScore, 0) << "the fresh record's counter replaces the block data's";
    EXPECT_EQ(normal.playCount, 0);
    EXPECT_FALSE(normal.currentBlock.has_value());
    EXPECT_EQ(normal.rotationCount, 4) << "not one of the copied fields";
    EXPECT_EQ(normal.currentBlockRot, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(Puzzle::GameData::BlockBombMode()->bestScore, 77);
    // The checks above read the block in memory. These two parse the record's own text, which
    // would still lack the change if the migration had not stored it back.
    ASSERT_TRUE(record->BlockNormalMode.has_value()) << "saved into the record";
    EXPECT_EQ(Puzzle::GameData::FromJsonText(*record->BlockNormalMode).rotationCount, 4);
    EXPECT_EQ(migrations, 1);
    ASSERT_EQ(pages_.size(), 1u);
    EXPECT_EQ(pages_[0].name, "PlayScene");
    EXPECT_EQ(pages_[0].mode, Puzzle::GAME_MODE::NORMAL);

    // The record as written, read back as the next start would.
    auto holder = Puzzle::Root::Data()->gameData;
    holder->LoadContext();
    EXPECT_TRUE(holder->record()->isDataMigration);
}

TEST_F(DirectorTest, ASecondStartDoesNotMigrateAndAPlayerPastTheTutorialGoesToTheMainPage) {
    // The flag says the copy was already made, while the record's best score is 500 and the
    // block's is 0. A repeated migration would show up as 500 in the classic mode.
    UseFreshRecord([](Puzzle::SaveData& record) {
        record.isDataMigration = true;
        record.bestScore = 500;
    });
    engine::PlayerPrefs::SetInt(Director::IsFirstTutorialKey, 1);
    ASSERT_TRUE(Start());
    EXPECT_EQ(Puzzle::GameData::BlockNormalMode()->bestScore, 0) << "no copy";
    ASSERT_EQ(pages_.size(), 1u);
    EXPECT_EQ(pages_[0].name, "MainScene");
    EXPECT_FALSE(pages_[0].mode.has_value());
}

TEST_F(DirectorTest, ATutorialFlagStoredAsTextIsKeptAsideAndTheTutorialComesAgain) {
    UseFreshRecord([](Puzzle::SaveData& record) { record.isDataMigration = true; });
    // The key is expected to hold an integer. The text "1" must not be taken for the number 1,
    // which would skip the tutorial; it is moved to the key with ".corrupt" added, and the log
    // names its length of one byte.
    engine::PlayerPrefs::SetString(Director::IsFirstTutorialKey, "1");
    ASSERT_TRUE(Start());
    ASSERT_EQ(pages_.size(), 1u);
    EXPECT_EQ(pages_[0].name, "PlayScene") << "the safe default: the tutorial is due";
    EXPECT_EQ(engine::PlayerPrefs::GetString(std::string(Director::IsFirstTutorialKey) + ".corrupt"), "1");
    EXPECT_EQ(LinesWith("'IsFirstTutorial' is a text of 1 bytes where an integer belongs").size(), 1u);
}

// What the steps leave behind, read from the systems they reach.
struct Marks {
    // Lets two snapshots be compared for having been taken within the same frame.
    int frame = 0;
    bool migrated = false, localization = false, blocks = false, tokenReceiver = false, variant = false,
         platform = false, busEmpty = false, transition = false, animation = false, singleTouch = false,
         pushHook = false, walletHook = false, uploader = false, page = false, unlocked = false,
         loadOut = false, itemValues = false;
    // A count and not a flag, because an activation reported twice has to be told from one
    // reported once.
    int activations = 0;
};

TEST_F(DirectorTest, TheStepsRunInOrderEachFinishedBeforeTheNext) {
    engine::Culture::SetDecimalSeparatorForTests(',');
    // With the SDK already up, the director activates it directly and does not initialise it. The
    // next test covers the other branch.
    FacebookSdk::FB::SetInitializedForTests(true);
    Store::Coffero::SetInitialized(false);  // holds the interstitial trigger at its first wait
    // The lock must be held beforehand: otherwise the unlocked mark would be set from the first
    // snapshot on and the table below would fail.
    Navlor::ScreenLock::Lock(true, "Loading");
    Puzzle::GameData::BlockData bomb;
    bomb.bestScore = 77;
    UseFreshRecord(
        [&](Puzzle::SaveData& record) { record.BlockBombMode = Puzzle::GameData::ToJsonText(bomb); });
    // One subscription made before the start gives the bus something to lose. Without it the
    // empty-bus mark would hold before MessageManager.Init had run.
    auto* listener = engine::GameObject::Create("BusListener")->AddComponent<BusListener>();
    Flow::MessageManager::Subscribe(Flow::MessageKey::UpdateCoin, listener, [](const std::any&) {});

    auto localization = std::make_shared<CountingLocalization>();
    TivraModule::LocalizationHelper::SetManager(localization);
    std::vector<std::pair<std::string, Marks>> seen;
    // Reads the systems at the moment of the call. As the hook fires on entry to a step, a
    // snapshot shows the effects of the steps before it and none of its own.
    auto snapshot = [&] {
        Marks m;
        m.frame = engine::Time::frameCount();
        m.migrated = Record()->isDataMigration;
        m.localization = localization->initializations == 1;
        m.blocks = Puzzle::GameData::BlockBombMode()->bestScore == 77;
        m.tokenReceiver = Analytics::FirebaseInitializer::OnTokenReceived().Count() == 1;
        m.variant = Ads::RuntimeAdConfig::InterstitialVariant() == std::optional<std::string>("");
        m.platform = TivraPlatform::Platform::IsInitialized();
        m.activations = FacebookSdk::FB::ActivateAppCalls();
        m.busEmpty = Flow::MessageManager::ListenerCount(Flow::MessageKey::UpdateCoin) == 0;
        // The expected transition is an ad transition wrapped around a fade of one second. Each
        // cast gives null while something else is installed, so the mark is simply false before
        // the step.
        auto* ad = dynamic_cast<Ads::AdTransition*>(Navlor::PageManager::Transition());
        auto* fade = ad != nullptr ? dynamic_cast<Navlor::FadeTransition*>(ad->Inner()) : nullptr;
        m.transition = fade != nullptr && fade->Duration() == 1.0f;
        m.animation = dynamic_cast<Ads::AdAnimation*>(Navlor::PopupManager::GlobalAnimation()) != nullptr;
        m.singleTouch = !engine::Input::multiTouchEnabled();
        m.pushHook = Backend::ControlCenter::OnMessageArrived().Count() == 1;
        // The log uploader subscribes its own handler once it is initialised.
        m.walletHook = Store::Wallet::itemChangedCallback().Count() >= 1;
        m.uploader = Tools::LogFileUploader::InitializeCalls() == 1;
        m.page = !pages_.empty();
        m.unlocked = !Navlor::ScreenLock::IsLock();
        // Any event sets this mark, so it also proves that no earlier step reports one. The check
        // on the event list further down ties it to LoadCompleteTime.
        m.loadOut = !recorder_->events.empty();
        m.itemValues = Analytics::CofferoLogger::Values().count("coin") == 1;
        return m;
    };
    Director::SetStepHookForTests(
        [&](std::string_view step) { seen.emplace_back(std::string(step), snapshot()); });
    ASSERT_TRUE(Start());
    // The last step has no following hook call, so this extra entry serves as the snapshot after
    // it.
    seen.emplace_back("(end)", snapshot());

    const std::vector<std::string> steps = {"Director.DataMigration",
                                            "ResourcesCacheHelper.InitializeAsync",
                                            "LocalizationHelper.Initialize",
                                            "GameData.LoadAllBlockMode",
                                            "Director.CreateTokenReceiver",
                                            "RuntimeAdConfig.EnableInterstitialVariantForCountry",
                                            "Platform.InitAsync",
                                            "FB.ActivateApp",
                                            "MessageManager.Init",
                                            "PageManager.Transition",
                                            "PopupManager.GlobalAnimation",
                                            "Input.multiTouchEnabled",
                                            "SingletonBehaviour.OnCreate",
                                            "Director.AfterStart",
                                            "Director.AfterStart.OnMessageArrived",
                                            "Director.AfterStart.itemChangedCallback",
                                            "Director.AfterStart.LogFileUploader",
                                            "Director.AfterStart.InterstitialTrigger",
                                            "Director.AfterStart.FirstPage",
                                            "Director.AfterStart.Unlock",
                                            "Director.AfterStart.LoadCompleteTime",
                                            "Director.AfterStart.InitLogItemValues",
                                            "(end)"};
    std::vector<std::string> names;
    for (const auto& [name, marks] : seen) names.push_back(name);
    // An assertion and not an expectation: the lookups and fixed indexes below mean nothing once
    // the sequence differs.
    ASSERT_EQ(names, steps);

    // Each mark first shows at the snapshot after its step, never before.
    struct Expect {
        const char* after;
        // A pointer to member lets one loop check a different flag for each row.
        bool Marks::*mark;
    };
    // Steps without a flag of their own are left out. The activation, the cache fill and the
    // interstitial trigger are checked separately after the loops.
    const std::vector<Expect> table = {
        {"Director.DataMigration", &Marks::migrated},
        {"LocalizationHelper.Initialize", &Marks::localization},
        {"GameData.LoadAllBlockMode", &Marks::blocks},
        {"Director.CreateTokenReceiver", &Marks::tokenReceiver},
        {"RuntimeAdConfig.EnableInterstitialVariantForCountry", &Marks::variant},
        {"Platform.InitAsync", &Marks::platform},
        {"MessageManager.Init", &Marks::busEmpty},
        {"PageManager.Transition", &Marks::transition},
        {"PopupManager.GlobalAnimation", &Marks::animation},
        {"Input.multiTouchEnabled", &Marks::singleTouch},
        {"Director.AfterStart.OnMessageArrived", &Marks::pushHook},
        {"Director.AfterStart.itemChangedCallback", &Marks::walletHook},
        {"Director.AfterStart.LogFileUploader", &Marks::uploader},
        {"Director.AfterStart.FirstPage", &Marks::page},
        {"Director.AfterStart.Unlock", &Marks::unlocked},
        {"Director.AfterStart.LoadCompleteTime", &Marks::loadOut},
        {"Director.AfterStart.InitLogItemValues", &Marks::itemValues},
    };
    for (const Expect& e : table) {
        // Finds the step's place in the sequence. A misspelt name leaves the index at the end, and
        // the assertion below catches it.
        std::size_t at = 0;
        while (at < seen.size() && seen[at].first != e.after) ++at;
        ASSERT_LT(at + 1, seen.size()) << e.after;
        // The step's own snapshot is included, since it is taken before the work. For
        // MessageManager.Init at index 8 the mark must be false at 0 to 8 and true from 9 to the
        // end.
        for (std::size_t i = 0; i <= at; ++i)
            EXPECT_FALSE(seen[i].second.*e.mark) << e.after << " before " << i;
        // The mark must also last: a later step that undoes an earlier one fails here.
        for (std::size_t i = at + 1; i < seen.size(); ++i)
            EXPECT_TRUE(seen[i].second.*e.mark) << e.after << " at " << i;
    }
    // The SDK was up: the activation is reported at once, within its step.
    EXPECT_EQ(seen[7].second.activations, 0);
    // Index 7 is the entry to FB.ActivateApp and index 8 the entry to the step after it, so the
    // count going from 0 to 1 places the call inside that step.
    EXPECT_EQ(seen[8].second.activations, 1);
    EXPECT_EQ(FacebookSdk::FB::InitCalls(), 0);
    // No progress sink: the whole cache fill happens in one frame.
    EXPECT_EQ(seen[1].second.frame, seen[2].second.frame);

    ASSERT_EQ(recorder_->events.size(), 1u);
    EXPECT_EQ(recorder_->events[0].name, "LoadCompleteTime");
    ASSERT_EQ(recorder_->events[0].values.size(), 2u);
    const std::string& seconds = recorder_->events[0].values[0];
    // With the comma culture of this test, 1.5 formatted by culture would read "1,5", and parsing
    // it would stop at the comma and give 1.
    EXPECT_EQ(seconds.find(','), std::string::npos) << seconds;
    // The comparison is exact, so the text has to carry the value without rounding it away.
    EXPECT_EQ(std::stod(seconds), engine::Time::realtimeSinceStartup())
        << "nothing ran since, the clock is fake";
    EXPECT_EQ(recorder_->events[0].values[1], "OUT");
    EXPECT_EQ(Analytics::CofferoLogger::Values().at("coin"), 0.01f);

    // The trigger was started and not awaited: it is still at its first wait.
    EXPECT_FALSE(Logged("InterstitialTriggerHelper::"));
    // The trigger waits for the store, which was held back at the top of the test. With an ad
    // manager in place and the store up, it gets past its waits and writes its first line within
    // 60 frames.
    Ads::AdManager::Install(std::make_shared<Ads::ScriptedAdManager>());
    Store::Coffero::SetInitialized(true);
    EXPECT_TRUE(pump_.Until([&] { return Logged("InterstitialTriggerHelper::"); }, 60));
}

TEST_F(DirectorTest, AnSdkNotYetUpReportsTheActivationFromItsInitialisation) {
    // Starts at -1 so that a hook that was not reached differs from a count of 0.
    int activationsAtTransition = -1;
    Director::SetStepHookForTests([&](std::string_view step) {
        // Two steps after FB.ActivateApp: a director that reported the activation without waiting
        // for the SDK would already show 1 here.
        if (step == "PageManager.Transition") activationsAtTransition = FacebookSdk::FB::ActivateAppCalls();
    });
    ASSERT_TRUE(Start());
    EXPECT_EQ(FacebookSdk::FB::InitCalls(), 1);
    EXPECT_EQ(activationsAtTransition, 0) << "not before the initialisation completed";
    // The start-up does not wait for the SDK, so a few more frames let its initialisation complete
    // and report the activation.
    pump_.Frames(2);
    EXPECT_TRUE(FacebookSdk::FB::IsInitialized());
    EXPECT_EQ(FacebookSdk::FB::ActivateAppCalls(), 1);
}

TEST_F(DirectorTest, TheOldBalanceBecomesTheCoinCountOnceAndThePreferenceGoes) {
    struct Case {
        const char* name;
        std::int64_t coinsBefore;
        std::int64_t coinsAfter;
    };
    // With no coins the old balance of 250 is taken over. With 40 coins the count stays 40,
    // neither replaced nor raised to 290, and the preference is removed all the same.
    for (const Case& c : {Case{"no coins yet", 0, 250}, Case{"coins already", 40, 40}}) {
        SCOPED_TRACE(c.name);
        // The wallet is static, so the coins of the case before would otherwise decide the branch
        // taken here.
        Store::Wallet::ResetForTests();
        engine::PlayerPrefs::SetInt(Director::WalletBalanceKey, 250);
        if (c.coinsBefore > 0) Store::Wallet::Gain(Store::Wallet::Coin, c.coinsBefore, "test");
        // Calls the handler directly with the old and the new version. The next test goes through
        // the platform's start-up instead.
        Director::OnAppVersionChanged({"1.4.0", "1.5.0"});
        EXPECT_EQ(Store::Wallet::GetItemCount(Store::Wallet::Coin), c.coinsAfter);
        EXPECT_FALSE(engine::PlayerPrefs::HasKey(Director::WalletBalanceKey));
        // Spending everything brings back the state in which a balance would be moved. If the
        // preference had survived, the second version change would grant 250 again.
        Store::Wallet::Use(Store::Wallet::Coin, c.coinsAfter, "test");
        Director::OnAppVersionChanged({"1.5.0", "1.6.0"});
        EXPECT_EQ(Store::Wallet::GetItemCount(Store::Wallet::Coin), 0) << "a later change moves nothing";
    }
}

TEST_F(DirectorTest, TheVersionChangeOfThePlatformsStartUpReachesTheDirector) {
    // The stored version has to differ from the running application's, or the platform has no
    // change to report and the balance stays where it is.
    engine::PlayerPrefs::SetString("InstallVersion", "1.4.0");
    engine::PlayerPrefs::SetString("CurrentVersion", "1.4.0");
    engine::PlayerPrefs::SetInt(Director::WalletBalanceKey, 120);
    ASSERT_TRUE(Start());
    EXPECT_EQ(Store::Wallet::GetItemCount(Store::Wallet::Coin), 120);
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(Director::WalletBalanceKey));
}

TEST_F(DirectorTest, ANewPayerStopsTheRunningAdsAtTheNextWalletChange) {
    ASSERT_TRUE(Start());
    // Installed after the start, when the wallet hook is already in place, so the hook has to look
    // up the manager when a change arrives and not when it subscribes.
    auto ads = std::make_shared<Ads::ScriptedAdManager>();
    Ads::AdManager::Install(ads);
    ads->Run(Ads::AdManagerMode::Banner);
    Store::Wallet::Gain(Store::Wallet::Coin, 10, "test");
    EXPECT_TRUE(ads->Running()) << "not a payer yet";
    bool rich = true;
    // From here the store answers that the player pays. The wallet change on the next line is what
    // makes the director ask.
    Store::Coffero::SetPort([&] { return rich; });
    Store::Wallet::Gain("no_ads", 1, "purchase");
    EXPECT_FALSE(ads->Running());
    EXPECT_EQ(ads->stops, 1);
    Store::Wallet::Gain(Store::Wallet::Coin, 1, "test");
    EXPECT_EQ(ads->stops, 1) << "not running: nothing to stop";
}

TEST_F(DirectorTest, PushMessagesArrivingBeforeTheMainPageAreKeptInOrder) {
    ASSERT_TRUE(Start());
    // An empty optional means that no message has arrived yet; the first one creates the list.
    EXPECT_FALSE(Director::pushMessages.has_value());
    Backend::ControlCenter::Msg first;
    first.idx = "1";
    Backend::ControlCenter::Msg second;
    second.idx = "2";
    // New messages are appended, so after "1" and "2" the oldest is at the front and the newest at
    // the back.
    Backend::ControlCenter::OnMessageArrived().Raise(first);
    Backend::ControlCenter::OnMessageArrived().Raise(second);
    ASSERT_TRUE(Director::pushMessages.has_value());
    ASSERT_EQ(Director::pushMessages->size(), 2u);
    EXPECT_EQ(Director::pushMessages->back().idx, "2") << "the last one is shown first";
    EXPECT_EQ(Director::pushMessages->front().idx, "1");
}

TEST_F(DirectorTest, ResumingWithTheGameServicePopupOnTopAsksForItsSignOutButton) {
    ASSERT_TRUE(Start());
    auto* listener = engine::GameObject::Create("BusListener")->AddComponent<BusListener>();
    int signOuts = 0;
    // Subscribed after the start, because MessageManager.Init empties the bus during it and would
    // take this listener along.
    Flow::MessageManager::Subscribe(Flow::MessageKey::SetButtonSignOut, listener,
                                    [&](const std::any&) { ++signOuts; });
    // SettingPopup is the counter-case. Both popups are built the same way and differ in name
    // alone, so the name is what decides whether the message is sent.
    for (const char* name : {"SettingPopup", Director::GameServicePopupName}) {
        SCOPED_TRACE(name);
        signOuts = 0;
        engine::TemplateRegistry::RegisterComponent<nav_test::JournalPopup>("JournalPopup");
        nav_test::RegisterPopupTemplate(name);
        Navlor::PopupManager::Show(name);
        // Waits until the popup is on top and its opening has ended, since the resume looks at the
        // current popup.
        ASSERT_TRUE(pump_.Until(
            [&] {
                auto* top = Navlor::PopupManager::CurrentPopup();
                return top != nullptr && top->GetName() == name && !Navlor::PopupManager::IsChanging();
            },
            120));
        engine::Application::SetPaused(true);
        engine::Application::SetPaused(false);
        EXPECT_EQ(signOuts, std::string(name) == Director::GameServicePopupName ? 1 : 0);
        // Closed at once, without an animation, so that the popup of one case is not still on the
        // stack in the next.
        Navlor::PopupManager::CloseAllImmediate();
    }
}

TEST_F(DirectorTest, PauseAndQuitScheduleTheDailyRemindersOnlyWhileTheSwitchIsOn) {
    ASSERT_TRUE(Start());
    // The attendance window ended long ago; the fake clock's hour is before the reminders'.
    engine::PlayerPrefs::SetString("REWARD_START", "01/01/2020 00:00:00");
    struct Case {
        const char* name;
        bool switchOn;
        bool pause;
    };
    for (const Case& c : {Case{"pause, on", true, true}, Case{"pause, off", false, true},
                          Case{"quit, on", true, false}, Case{"quit, off", false, false}}) {
        SCOPED_TRACE(c.name);
        // Without this, reminders left by a case with the switch on could be counted in the
        // following one.
        alarms_->scheduled.clear();
        Record()->isReceiveNotification = c.switchOn;
        if (c.pause) {
            engine::Application::SetPaused(true);
            engine::Application::SetPaused(false);
        } else {
            // Raises the quit event by hand, so the director's handler runs while the test process
            // carries on.
            engine::Application::quitting().Raise();
        }
        // In the pause cases this is counted after the resume, so the five slots are still
        // registered at that point. With the switch off nothing may be scheduled.
        EXPECT_EQ(alarms_->scheduled.size(), c.switchOn ? 5u : 0u);
    }
    EXPECT_NE(Flow::UIUX::Instance(), nullptr) << "pause reached the free-continue hook";
}

TEST_F(DirectorTest, OnlyTheFirstPushTokenWritesTheLineAndThePreference) {
    ASSERT_TRUE(Start());
    Analytics::FirebaseInitializer::OnTokenReceived().Raise(nullptr, "token-1");
    EXPECT_EQ(engine::PlayerPrefs::GetString(Director::FirstTokenReceivedKey), "1");
    EXPECT_EQ(LinesWith("AEO_EventS.AGREED_PUSH").size(), 1u);
    // The preference written by the first token holds the second one back, so the number of lines
    // stays at 1.
    Analytics::FirebaseInitializer::OnTokenReceived().Raise(nullptr, "token-2");
    EXPECT_EQ(LinesWith("AEO_EventS.AGREED_PUSH").size(), 1u);
}

TEST_F(DirectorTest, FailingStepsStillReachTheFirstPageAndUnlockTheScreen) {
    // The AfterStart case last: the critical lines are not cleared between cases.
    for (const char* failing : {"ResourcesCacheHelper.InitializeAsync", "Platform.InitAsync",
                                "Director.DataMigration", "Director.AfterStart.LogFileUploader"}) {
        SCOPED_TRACE(failing);
        // The finished state and the installed ports are static. Each case starts from scratch and
        // installs again what the reset took away.
        ResetAll();
        // The first two cases migrate and save their record. Without the deletion the migration
        // case could find the flag already set.
        engine::PlayerPrefs::DeleteKey("SaveData");
        UseFreshRecord();
        Director::RegisterPlayScene();
        Store::CofferoScriptable::SetLoader(
            [](const std::string&) { return std::make_shared<Store::CofferoScriptable>(); });
        Screens::PageUtility::SetPort([this](const std::string& name, const std::any&) {
            pages_.push_back({name, {}});
        });
        pages_.clear();
        // Otherwise Logged could find the failure line of the case before.
        console_->Clear();
        Navlor::ScreenLock::Lock(true, "Loading");
        const std::string name = failing;
        // Throwing on entry makes the step fail before it does any work. The name is captured by
        // value because the hook stays installed after Start, which the second AfterStart call
        // below depends on.
        Director::SetStepHookForTests([name](std::string_view step) {
            if (step == name) throw std::runtime_error("failing on purpose: " + name);
        });
        ASSERT_TRUE(Start());
        // Exactly one page, so neither a lost first page nor a second request from a retried
        // sequence goes unnoticed.
        EXPECT_EQ(pages_.size(), 1u);
        EXPECT_FALSE(Navlor::ScreenLock::IsLock());
        EXPECT_TRUE(Logged("failing on purpose"));
        // A test for the prefix: "Director.AfterStart.LogFileUploader" matches,
        // "Director.DataMigration" does not.
        const bool inAfterStart = name.rfind("Director.AfterStart.", 0) == 0;
        EXPECT_EQ(CriticalAfterStartFail(), inAfterStart);
        if (inAfterStart) {
            // The hook is still in place, so a direct call runs into the same failure and must
            // return it as a code instead of letting the exception out.
            EXPECT_EQ(Director::AfterStart(), TivraConstants::Fail) << "still failing";
        }
        if (name == "Director.DataMigration") {
            EXPECT_FALSE(Record()->isDataMigration) << "tried again next start";
        }
        // Leaves the Play scene, and the extra frame lets the change take effect, before the next
        // case resets the static state.
        engine::SceneManager::LoadScene("Empty");
        pump_.Frames(1);
    }
}

// The game's own way in, with test page templates: the empty first scene, "Loading" and its
// consent steps, then "Play" and the director, up to the first page.
class DirectorBootTest : public DirectorTest {
  protected:
    void SetUp() override {
        DirectorTest::SetUp();
        // Takes away the recording port that the base fixture has just set, so the page requests
        // reach the page manager and pages_ stays empty in this fixture.
        Screens::PageUtility::ResetForTests();  // the real page switching
        engine::TemplateRegistry::RegisterComponent<pages_test::JournalPage>("JournalPage");
        for (const char* name : {"MainScene", "PlayScene"})
            engine::TemplateRegistry::RegisterTemplate(
                name, std::string(R"({"name": ")") + name + R"(", "components": [{"type": "JournalPage"}]})");
        Screens::BootScenes::Register();
        // Registered again after the boot scenes, so that the director's registration is the last
        // one made.
        Director::RegisterPlayScene();
    }
};

TEST_F(DirectorBootTest, FromTheEmptySceneToTheFirstPageWithTheScreenLockedUntilTheUnlockStep) {
    // The lock state on entry to each step, before the step does its work.
    std::vector<std::pair<std::string, bool>> lockAtStep;
    Director::SetStepHookForTests([&](std::string_view step) {
        lockAtStep.emplace_back(std::string(step), Navlor::ScreenLock::IsLock());
    });
    // Start is not used here, and the test takes no lock itself: the lock seen at the steps has to
    // come from the boot scenes.
    engine::SceneManager::LoadFirstScene(Screens::BootScenes::kFirstScene);
    // There is no page during the first scenes; the empty name then simply fails to match.
    auto current = [] {
        auto* page = Navlor::PageManager::CurrentPage();
        return page != nullptr ? page->GetName() : std::string();
    };
    // The limit is higher than in Start because the boot scenes and the page switch are included.
    // Waiting for the change to end keeps the lock check below off the middle of a transition.
    ASSERT_TRUE(
        pump_.Until([&] { return current() == "PlayScene" && !Navlor::PageManager::IsChanging(); }, 600));
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    // Without a recorded step the loop below would pass without checking anything.
    ASSERT_FALSE(lockAtStep.empty());
    for (const auto& [step, locked] : lockAtStep) {
        // The steps from the unlock on are not checked, since they may run with the screen open.
        if (step == "Director.AfterStart.Unlock") break;
        EXPECT_TRUE(locked) << step;
    }
    std::vector<std::string> loads;
    for (const auto& event : recorder_->events)
        if (event.name == "LoadCompleteTime" && event.values.size() == 2) loads.push_back(event.values[1]);
    // The director alone reports one "OUT", as the order test shows. The "IN" before it comes from
    // the boot scenes, so both the pair and its order are checked.
    EXPECT_EQ(loads, (std::vector<std::string>{"IN", "OUT"}));
    EXPECT_NE(Director::Instance(), nullptr);
}

}  // namespace
