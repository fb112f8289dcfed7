// The UMP adapter over the scripted stand-in: the start-up request, Show and ShowAgain.
#include <fstream>

#include "consent/CMPDataAccess.h"
#include "tests/consent/ConsentTestWorld.h"

namespace {

using Consent::AdMobUmpConsent;
using Consent::UmpResult;
using Consent::UmpStatusType;

// Counts the reads the adapter makes of the TCF values.
class CountingStore final : public Consent::INativeDataStoreInterface {
  public:
    // Raised by all three getters, whatever the key. A test sets it to zero just before the call
    // it wants to watch.
    int reads = 0;
    std::int32_t GetInt(const std::string& key, std::int32_t d) override {
        ++reads;
        return inner.GetInt(key, d);
    }
    float GetFloat(const std::string& key, float d) override {
        ++reads;
        return inner.GetFloat(key, d);
    }
    std::string GetString(const std::string& key, const std::string& d) override {
        ++reads;
        return inner.GetString(key, d);
    }
    // The ordinary desktop store answers every read, so counting does not change the values.
    Consent::DesktopNativeDataStore inner;
};

// Runs the adapter against a scripted SDK, with the counting store in place of the plain one. The
// adapter's status and message are static, so they are shared by all its instances; Show and
// ShowAgain are called on consent_.
class AdMobUmpConsentTest : public consent_test::ConsentWorld {
  protected:
    void SetUp() override {
        ConsentWorld::SetUp();
        Consent::NativeDataStore::SetImpl(store_);
    }
    void Script(const std::function<void(Ump::StandInSettings&)>& change) { Ump::StandIn::Configure(change); }
    // A player who answered a form in an earlier run.
    void AnsweredBefore() {
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before the SDK looks for it.
        std::ofstream(engine::ApplicationInfo::persistentDataPath() / Ump::StandIn::StateFileName)
            << R"({"answered":true})";
    }
    // True as soon as the status has left BeforeLoad, which can be before a form is ready to show.
    bool Loaded() { return AdMobUmpConsent::Status() != UmpStatusType::BeforeLoad; }
    // Holds the task while the frames run, then hands out its result.
    std::optional<UmpResult> Await(engine::Task<std::optional<UmpResult>> task) {
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        return task.Result();
    }

    AdMobUmpConsent consent_;
    std::shared_ptr<CountingStore> store_ = std::make_shared<CountingStore>();
};

TEST_F(AdMobUmpConsentTest, StartupRequestAndShowByOutcome) {
    // Each row gives the state after Load and the state after Show, together with the number of
    // forms the SDK was asked to show.
    struct Case {
        const char* name;
        std::function<void(Ump::StandInSettings&)> script;
        bool answeredBefore;
        UmpStatusType loaded;
        std::string loadedMessage;
        UmpStatusType shown;
        std::string shownMessage;
        int formsShown;
    };
    // The first four rows end without a form, and Show only repeats the status and message of the
    // start-up. The last three reach ReadyToShow with an empty message, and the form's outcome
    // decides. A form that fails to show still counts as one shown.
    const std::vector<Case> cases = {
        {"update error", [](auto& s) { s.updateError = "no network"; }, false, UmpStatusType::UpdateError,
         "no network", UmpStatusType::UpdateError, "no network", 0},
        {"not required", [](auto& s) { s.geography = "other"; }, false, UmpStatusType::NotRequired,
         "ConsentStatus is NotRequired", UmpStatusType::NotRequired, "ConsentStatus is NotRequired", 0},
        {"obtained", [](auto&) {}, true, UmpStatusType::Obtained, "ConsentStatus is Obtained",
         UmpStatusType::Obtained, "ConsentStatus is Obtained", 0},
        {"form load error", [](auto& s) { s.loadError = "form broken"; }, false, UmpStatusType::LoadError,
         "form broken", UmpStatusType::LoadError, "form broken", 0},
        {"consent", [](auto& s) { s.formAnswer = "consent"; }, false, UmpStatusType::ReadyToShow, "",
         UmpStatusType::Agreed, "Agreed", 1},
        {"do not consent", [](auto& s) { s.formAnswer = "reject"; }, false, UmpStatusType::ReadyToShow, "",
         UmpStatusType::Rejected, "Reject", 1},
        {"show error", [](auto& s) { s.showError = "cannot show"; }, false, UmpStatusType::ReadyToShow, "",
         UmpStatusType::ShowError, "cannot show", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        // An answer file left by an earlier row would turn a required form into Obtained.
        RemoveStandInFiles();
        Consent::NativeDataStore::SetImpl(store_);
        // The common settings come first and the row's script last, so that a row can replace
        // them, as "not required" does with the geography.
        Script([&](auto& s) {
            s.updateDelayMs = s.loadDelayMs = s.dismissDelayMs = 0;
            s.geography = "EEA";
            c.script(s);
        });
        if (c.answeredBefore) AnsweredBefore();
        EXPECT_EQ(AdMobUmpConsent::Status(), UmpStatusType::BeforeLoad);
        AdMobUmpConsent::Load();
        // Leaving BeforeLoad is not enough for rows that expect a form, since the form still has
        // to load after the update has been answered.
        ASSERT_TRUE(RunUntil([&] {
            return Loaded() && (c.loaded != UmpStatusType::ReadyToShow ||
                                AdMobUmpConsent::Status() == UmpStatusType::ReadyToShow);
        }));
        EXPECT_EQ(AdMobUmpConsent::Status(), c.loaded);
        EXPECT_EQ(AdMobUmpConsent::Message(), c.loadedMessage);
        EXPECT_EQ(AdMobUmpConsent::HasConsentForm(), c.loaded == UmpStatusType::ReadyToShow);
        // Discards the reads made during start-up, so that the count covers Show alone.
        store_->reads = 0;
        auto result = Await(consent_.Show());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.shown);
        EXPECT_EQ(result->message, c.shownMessage);
        EXPECT_EQ(Ump::StandIn::FormsShown(), c.formsShown);
        // Only a dismissed form is decided by the TCF values.
        const bool decided = c.shown == UmpStatusType::Agreed || c.shown == UmpStatusType::Rejected;
        EXPECT_EQ(store_->reads > 0, decided);
        // Ten ones after consent, ten zeros after a refusal, and empty text where no form was
        // answered, which also covers the Obtained row.
        EXPECT_EQ(Consent::CMPDataAccess::GetPurposeConsents(), c.shown == UmpStatusType::Agreed
                                                                    ? "1111111111"
                                                                : decided ? "0000000000"
                                                                          : "");
    }
}

TEST_F(AdMobUmpConsentTest, ShowBeforeTheUpdateAnswerWaitsForIt) {
    Script([](auto& s) {
        s.geography = "other";
        // Long enough for the three frames below to pass while the answer is still on its way.
        s.updateDelayMs = 100;
    });
    AdMobUmpConsent::Load();
    auto show = consent_.Show();
    pump_.Frames(3);
    EXPECT_FALSE(show.IsCompleted());
    EXPECT_EQ(AdMobUmpConsent::Status(), UmpStatusType::BeforeLoad);
    ASSERT_TRUE(RunUntil([&] { return show.IsCompleted(); }));
    EXPECT_EQ(show.Result()->status, UmpStatusType::NotRequired);
}

TEST_F(AdMobUmpConsentTest, ASilentSdkTimesOutAndALateAnswerChangesNothing) {
    // The limit has to fall after the fourth frame and no later than the eighth, which the two
    // checks around the second batch of frames establish.
    AdMobUmpConsent::SetSdkWaitLimit(0.1);
    // The answer comes long after the limit of the frames below.
    Script([](auto& s) { s.updateDelayMs = 300; });
    AdMobUmpConsent::Load();
    auto show = consent_.Show();
    pump_.Frames(4);
    EXPECT_FALSE(show.IsCompleted());
    pump_.Frames(4);
    ASSERT_TRUE(show.IsCompleted());
    EXPECT_EQ(show.Result()->status, UmpStatusType::UpdateError);
    EXPECT_EQ(show.Result()->message, "timeout");
    // Makes sure the late answer has really been given; the frames after it then let the adapter
    // handle it.
    Ump::StandIn::WaitForCallbacks();
    RunFrames(5);
    EXPECT_EQ(AdMobUmpConsent::Status(), UmpStatusType::UpdateError);
    EXPECT_EQ(AdMobUmpConsent::Message(), "timeout");
    // The late answer must not start a form load either.
    EXPECT_EQ(Ump::StandIn::FormsLoaded(), 0);
}

TEST_F(AdMobUmpConsentTest, ASilentFormLoadEndsWithLoadErrorAtStartupAndShowErrorAgain) {
    AdMobUmpConsent::SetSdkWaitLimit(0.1);
    // The update is answered as usual, but the form load never calls back, so the time limit has
    // to end it.
    Script([](auto& s) { s.loadSilent = true; });
    AdMobUmpConsent::Load();
    Ump::StandIn::WaitForCallbacks();
    pump_.Frames(10);
    EXPECT_EQ(AdMobUmpConsent::Status(), UmpStatusType::LoadError);
    EXPECT_EQ(AdMobUmpConsent::Message(), "timeout");
    // The same silence is named differently here: ShowAgain reports ShowError, where the start-up
    // reported LoadError.
    auto again = consent_.ShowAgain();
    Ump::StandIn::WaitForCallbacks();
    pump_.Frames(10);
    ASSERT_TRUE(again.IsCompleted());
    EXPECT_EQ(again.Result()->status, UmpStatusType::ShowError);
    EXPECT_EQ(again.Result()->message, "timeout");
}

TEST_F(AdMobUmpConsentTest, ShowAgainAsksAfreshAndLeavesTheStartupStateAlone) {
    struct Case {
        const char* name;
        std::function<void(Ump::StandInSettings&)> script;
        bool answeredBefore;
        UmpStatusType status;
        std::string message;
        int formsShown;
    };
    // A player who answered before is shown a form again, where Show would have returned Obtained
    // without one. A form that cannot load is reported as ShowError, with no form shown.
    const std::vector<Case> cases = {
        {"not required", [](auto& s) { s.geography = "other"; }, false, UmpStatusType::NotRequired,
         "ConsentStatus is NotRequired", 0},
        {"obtained still shows", [](auto& s) { s.formAnswer = "reject"; }, true, UmpStatusType::Rejected,
         "Reject", 1},
        {"required", [](auto& s) { s.formAnswer = "consent"; }, false, UmpStatusType::Agreed, "Agreed", 1},
        {"form load error", [](auto& s) { s.loadError = "no form"; }, false, UmpStatusType::ShowError,
         "no form", 0},
        {"update error", [](auto& s) { s.updateError = "offline"; }, false, UmpStatusType::UpdateError,
         "offline", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        RemoveStandInFiles();
        // No row returns LoadError or this message, so any write by ShowAgain to the start-up
        // state would be noticed.
        AdMobUmpConsent::SetStatus(UmpStatusType::LoadError);
        AdMobUmpConsent::SetMessage("start-up");
        Script([&](auto& s) {
            s.updateDelayMs = s.loadDelayMs = s.dismissDelayMs = 0;
            s.geography = "EEA";
            c.script(s);
        });
        if (c.answeredBefore) AnsweredBefore();
        // Load is not called in this test: ShowAgain sends its own update request.
        auto result = Await(consent_.ShowAgain());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->message, c.message);
        EXPECT_EQ(Ump::StandIn::FormsShown(), c.formsShown);
        EXPECT_EQ(AdMobUmpConsent::Status(), UmpStatusType::LoadError);
        EXPECT_EQ(AdMobUmpConsent::Message(), "start-up");
        EXPECT_FALSE(AdMobUmpConsent::HasConsentForm());
    }
}

TEST_F(AdMobUmpConsentTest, TheRequestTagsNoMinorAndGivesNoDebugSettings) {
    AdMobUmpConsent::Load();
    // Waits for the request to be answered, so that it is certain to be recorded when the list is
    // read.
    Ump::StandIn::WaitForCallbacks();
    auto requests = Ump::StandIn::Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].tagForUnderAgeOfConsent);
    EXPECT_FALSE(requests[0].debugSettings.has_value());
}

TEST_F(AdMobUmpConsentTest, AnAnswerIsHandedToTheMainThreadBeforeStateIsWritten) {
    AdMobUmpConsent::Load();
    // Waits without running a frame, which separates the SDK's answer from the moment the adapter
    // handles it.
    ASSERT_TRUE(Ump::StandIn::WaitForCallbacks());
    // The stand-in answered on its own thread; nothing changed until a frame ran it.
    EXPECT_EQ(AdMobUmpConsent::Status(), UmpStatusType::BeforeLoad);
    ASSERT_TRUE(RunUntil([&] { return AdMobUmpConsent::Status() == UmpStatusType::ReadyToShow; }));
}

}  // namespace
