// The consent flow at start-up and from the settings: the terms alert, the UMP step, the
// tracking-permission step, the consent component and the entry points.
#include <thread>

#include "consent/KVConsentSetting.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/TextAsset.h"
#include "engine/tasks/Awaitables.h"
#include "engine/ui/CanvasScaler.h"
#include "platform/util/PrefsUtil.h"
#include "tests/consent/ConsentFlowWorld.h"
#include "tests/support/TempFolder.h"

namespace {

using Consent::KVConsentBehaviour;
using Consent::KVConsentHelper;
using Consent::UmpResult;
using Consent::UmpStatusType;
using Navlor::ScreenLock;
using TivraModule::TivraConstants;
using TivraPlatform::Platform;

class TermsAlertTest : public consent_test::ConsentFlowWorld {};

TEST_F(TermsAlertTest, AlreadyAgreedShowsNothingAndEndsTheStep) {
    // The terms flag alone skips the alert. The advertising flag is set to false to show that
    // skipping leaves it as it was.
    Platform::SetTOSAgreed(true);
    Platform::SetTargetingAdsAgreed(false);
    int called = 0;
    EXPECT_EQ(KVConsentHelper::BeginWithSystemAlert([&] { ++called; }), TivraConstants::Success);
    // The callback has run before any frame was pumped, so callers must be ready for it inside the
    // Begin call.
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(ScreenLock::IsLock());
    pump_.Frame();
    // Checked after a frame, so a component whose creation was put off would be seen too.
    EXPECT_EQ(Components(), 0);
    EXPECT_TRUE(device_->shown().empty());
    EXPECT_TRUE(Platform::IsTOSAgreed());
    EXPECT_FALSE(Platform::IsTargetingAdsAgreed());
}

TEST_F(TermsAlertTest, TheTextsFollowTheSystemLanguageAndOnlyKoreanTakesTheKoreanPages) {
    Consent::KVConsentSetting s;
    // Short marker values instead of real pages, so each expected URL shows which field it was
    // taken from.
    s.termsOfServiceURL = "tos";
    s.privacyPolicyURL = "pp";
    s.termsOfServiceKRURL = "tos-kr";
    s.privacyPolicyKRURL = "pp-kr";
    struct Case {
        engine::SystemLanguage language;
        const char* start;
        const char* firstLink;
        const char* url;
    };
    using L = engine::SystemLanguage;
    // Swedish has no texts of its own and falls back to English. Only Korean takes the two KR
    // fields; the other languages share the general pages.
    for (const Case& c : {Case{L::French, "En appuyant sur \"OK\"", "Conditions d'utilisation", "tos"},
                          Case{L::German, "Durch Tippen auf \"OK\"", "Nutzungsbedingungen", "tos"},
                          Case{L::Japanese, "「OK」をタップ", "利用規約", "tos"},
                          Case{L::Korean, "\"OK\" 버튼을", "이용약관", "tos-kr"},
                          Case{L::Portuguese, "Ao tocar em \"OK\"", "Termos de Serviço", "tos"},
                          Case{L::Spanish, "Al tocar \"OK\"", "Términos de Servicio", "tos"},
                          Case{L::English, "By tapping \"OK,\"", "Terms of Service", "tos"},
                          Case{L::Swedish, "By tapping \"OK,\"", "Terms of Service", "tos"}}) {
        auto texts = KVConsentBehaviour::TermsAlertTextsFor(static_cast<int>(c.language), s);
        SCOPED_TRACE(c.firstLink);
        // rfind with position 0 can match only at the start, so this is a prefix test: 0 means the
        // message begins with the text, anything else fails.
        EXPECT_EQ(texts.message.rfind(c.start, 0), 0u) << texts.message;
        EXPECT_EQ(texts.linkTexts[0], c.firstLink);
        EXPECT_EQ(texts.urls[0], c.url);
        // The second link must come from the same set as the first: "tos" goes with "pp", "tos-kr"
        // with "pp-kr".
        EXPECT_EQ(texts.urls[1], std::string(c.url) == "tos" ? "pp" : "pp-kr");
    }
}

TEST_F(TermsAlertTest, ARegionOfKoreaWithEnglishGetsTheEnglishAlert) {
    // Only the region is changed, not the system language, and the alert goes by the language.
    device_->region = "KR";
    // A null callback is accepted here; the alert is shown all the same.
    KVConsentHelper::BeginWithSystemAlert(nullptr);
    auto shown = device_->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Notice");
    EXPECT_EQ(shown[0].button, "OK");
    EXPECT_EQ(shown[0].linkTexts, (std::vector<std::string>{"Terms of Service", "Privacy Policy"}));
    EXPECT_EQ(shown[0].urls, (std::vector<std::string>{"https://www.korvane.example/legal/terms-of-service",
                                                       "https://www.korvane.example/legal/privacy-policy"}));
    // Nobody has answered yet, so the lock stays on for as long as the alert is open.
    EXPECT_TRUE(ScreenLock::IsLock());
}

TEST_F(TermsAlertTest, TheButtonAgreesOnlyOnceTheQueuedActionRanThenTheStepEnds) {
    // The device answers within the call that shows the alert, the earliest moment an answer can
    // come. Even then it has to pass through the queue.
    device_->answerAtOnce = true;
    auto step = KVConsentHelper::BeginAsyncWithSystemAlert();
    EXPECT_FALSE(Platform::IsTOSAgreed()) << "answered, but only queued";
    EXPECT_FALSE(step.IsCompleted());
    pump_.Frame();
    EXPECT_TRUE(Platform::IsTOSAgreed());
    // The terms flag is set by the first frame, but the task may need further frames to complete,
    // so the test waits for it separately.
    ASSERT_TRUE(RunUntil([&] { return step.IsCompleted(); }, 5));
    EXPECT_EQ(step.Result(), TivraConstants::Success);
    EXPECT_FALSE(ScreenLock::IsLock());
}

TEST_F(TermsAlertTest, ACancelEndsTheStepAndTheNextStartAsksAgain) {
    // False is an answer too, a cancel; leaving the field unset, as other tests do, means the
    // device does not answer until told to.
    device_->answerAtOnce = false;
    auto step = KVConsentHelper::BeginAsyncWithSystemAlert();
    ASSERT_TRUE(RunUntil([&] { return step.IsCompleted(); }, 5));
    EXPECT_FALSE(Platform::IsTOSAgreed());
    EXPECT_FALSE(ScreenLock::IsLock());
    pump_.Frame();
    auto next = KVConsentHelper::BeginAsyncWithSystemAlert();
    ASSERT_TRUE(RunUntil([&] { return next.IsCompleted(); }, 5));
    // A cancel stores nothing, so the second start shows the alert again instead of skipping it.
    EXPECT_EQ(device_->shown().size(), 2u);
}

TEST_F(TermsAlertTest, AnAnswerFromAnotherThreadWaitsForTheMainThread) {
    auto step = KVConsentHelper::BeginAsyncWithSystemAlert();
    pump_.Frames(3);
    EXPECT_FALSE(step.IsCompleted()) << "no answer yet: no time-out";
    std::thread device([this] { device_->Answer(true); });
    // After the join the answer has surely been given, so the false flag below proves that it is
    // queued and not just late.
    device.join();
    EXPECT_FALSE(Platform::IsTOSAgreed());
    ASSERT_TRUE(RunUntil([&] { return step.IsCompleted(); }, 5));
    EXPECT_TRUE(Platform::IsTOSAgreed());
}

TEST_F(TermsAlertTest, ARefusedAlertEndsTheStepAsACancel) {
    // No alert appears, so no button can ever end the step. It has to end by itself, or the screen
    // would stay locked.
    device_->refuse = true;
    auto step = KVConsentHelper::BeginAsyncWithSystemAlert();
    ASSERT_TRUE(RunUntil([&] { return step.IsCompleted(); }, 5));
    EXPECT_FALSE(Platform::IsTOSAgreed());
    EXPECT_FALSE(ScreenLock::IsLock());
}

TEST_F(TermsAlertTest, FinishingTwiceRunsTheStoredCallbackTwice) {
    int called = 0;
    KVConsentHelper::BeginWithSystemAlert([&] { ++called; });
    // The stored callback is not dropped after its first run, so each FinishConsent calls it again
    // and two calls give 2. A callback handed to the step must cope with being run more than once.
    KVConsentHelper::FinishConsent();
    pump_.Frame();
    KVConsentHelper::FinishConsent();
    EXPECT_EQ(called, 2);
}

class UmpStepTest : public consent_test::ConsentFlowWorld {
  protected:
    // Created here but not installed: a test that needs it passes it to SetUmpConsent, and the
    // first test relies on there being none.
    std::shared_ptr<consent_test::ScriptedUmp> ump_ = std::make_shared<consent_test::ScriptedUmp>();
    // The task is taken by value, so a task held in a variable has to be moved in.
    std::int32_t Await(engine::Task<std::int32_t> task) {
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); }, 20));
        return task.Result();
    }
};

TEST_F(UmpStepTest, WithoutAnImplementationTheStepEndsAtOnceWithoutALock) {
    auto step = KVConsentHelper::BeginCmpAsync();
    // Complete without a single frame, and neither the advertising flag nor the rejected flag is
    // raised.
    EXPECT_TRUE(step.IsCompleted());
    EXPECT_FALSE(ScreenLock::IsLock());
    EXPECT_FALSE(Platform::IsTargetingAdsAgreed());
    EXPECT_FALSE(TivraPlatform::PrefsUtil::GetBool(KVConsentBehaviour::IS_GDPR_REJECTED_KEY, false));
}

TEST_F(UmpStepTest, EachStatusAtStartUpAndFromTheSettings) {
    Consent::UmpHelper::SetUmpConsent(ump_);
    struct Case {
        UmpStatusType status;
        std::string startup;   // the line at start-up ("" for none)
        std::string settings;  // the line from the settings
    };
    // The message "m" is logged only for NoInstance, UpdateError and ShowError. Obtained is a
    // normal result at start-up but unsupported from the settings. Agreed and Rejected are left
    // out because they change flags, which every row here must not do.
    const std::vector<Case> cases = {
        {UmpStatusType::NoInstance, "BeginCmp :: NoInstance : m", "ShowOptOutAdsSetting :: NoInstance : m"},
        {UmpStatusType::UpdateError, "BeginCmp :: UpdateError : m",
         "ShowOptOutAdsSetting :: UpdateError : m"},
        {UmpStatusType::ShowError, "BeginCmp :: ShowError : m", "ShowOptOutAdsSetting :: ShowError : m"},
        {UmpStatusType::NotRequired, "BeginCmp :: NotRequired", "ShowOptOutAdsSetting :: NotRequired"},
        {UmpStatusType::Obtained, "BeginCmp :: Obtained",
         "ShowOptOutAdsSetting :: result type Obtained is not supported type"},
        {UmpStatusType::BeforeLoad, "BeginCmp :: result type BeforeLoad is not supported type",
         "ShowOptOutAdsSetting :: result type BeforeLoad is not supported type"},
        {UmpStatusType::LoadError, "BeginCmp :: result type LoadError is not supported type",
         "ShowOptOutAdsSetting :: result type LoadError is not supported type"},
        {UmpStatusType::ReadyToShow, "BeginCmp :: result type ReadyToShow is not supported type",
         "ShowOptOutAdsSetting :: result type ReadyToShow is not supported type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Consent::UmpStatusName(c.status));
        ump_->result = {c.status, "m"};
        // Cleared for each row, so a line logged for an earlier status cannot satisfy this one.
        console_->Clear();
        // Success comes back for the error statuses too: it says that the step ran to its end, not
        // that consent was given.
        EXPECT_EQ(Await(KVConsentHelper::BeginCmpAsync()), TivraConstants::Success);
        EXPECT_TRUE(console_->Contains(c.startup));
        int called = 0;
        KVConsentHelper::ShowOptOutAdsSetting([&] { ++called; });
        ASSERT_TRUE(RunUntil([&] { return called == 1; }, 20));
        pump_.Frame();
        EXPECT_TRUE(console_->Contains(c.settings));
        EXPECT_FALSE(Platform::IsTargetingAdsAgreed()) << "no flag changes";
        EXPECT_FALSE(TivraPlatform::PrefsUtil::GetBool(KVConsentBehaviour::IS_GDPR_REJECTED_KEY, false));
        EXPECT_FALSE(ScreenLock::IsLock());
    }
}

TEST_F(UmpStepTest, RejectedAtStartUpThenAgreedFromTheSettingsKeepsTheRejectedFlag) {
    Consent::UmpHelper::SetUmpConsent(ump_);
    // The answer takes five frames, so the four checked in the loop all fall inside the step and
    // must find the screen locked.
    ump_->frames = 5;
    ump_->result = {UmpStatusType::Rejected, "Reject"};
    auto step = KVConsentHelper::BeginCmpAsync();
    for (int i = 0; i < 4; ++i) {
        pump_.Frame();
        EXPECT_TRUE(ScreenLock::IsLock()) << "locked for the step's whole length";
    }
    EXPECT_EQ(Await(std::move(step)), TivraConstants::Success);
    EXPECT_FALSE(ScreenLock::IsLock());
    EXPECT_FALSE(Platform::IsTargetingAdsAgreed());
    EXPECT_TRUE(TivraPlatform::PrefsUtil::GetBool(KVConsentBehaviour::IS_GDPR_REJECTED_KEY, false));

    ump_->result = {UmpStatusType::Agreed, "Agreed"};
    EXPECT_EQ(Await(KVConsentHelper::ShowOptOutAdsSettingAsync()), TivraConstants::Success);
    EXPECT_TRUE(Platform::IsTargetingAdsAgreed());
    // Agreeing later raises the advertising flag but does not lower the rejected one. CanShowATT
    // reads that flag, so the tracking prompt stays held back after this change of mind.
    EXPECT_TRUE(TivraPlatform::PrefsUtil::GetBool(KVConsentBehaviour::IS_GDPR_REJECTED_KEY, false));
    // The settings path goes through the separate "again" call; the start-up step before it did
    // not add to the count.
    EXPECT_EQ(ump_->agains, 1);
}

class TrackingStepTest : public consent_test::ConsentFlowWorld {};

TEST_F(TrackingStepTest, OnThisMachineTheStepEndsAtOnce) {
    int called = 0;
    EXPECT_EQ(KVConsentHelper::BeginATT([&] { ++called; }), TivraConstants::Success);
    EXPECT_TRUE(console_->Contains("ATT.BeginATT::Could not use ATT"));
    // The finish event is sent even though nobody was asked, with not_determined as its value.
    EXPECT_EQ(EventValues("tivra_finish_att"), std::vector<std::string>{"not_determined"});
    EXPECT_FALSE(ScreenLock::IsLock());
    EXPECT_EQ(called, 1);
    // The system prompt was never requested; the step ended before that point.
    EXPECT_EQ(Att::StandIn::Requests(), 0);
    EXPECT_EQ(Components(), 0) << "the tracking step needs no component";
}

TEST_F(TrackingStepTest, OnIOSTheVersionAndTheRejectedFlagDecideThePrompt) {
    TivraPlatform::IOSRuntime::SetRunningOnIOS(true);
    struct Case {
        const char* version;
        bool rejected;
        bool asks;
    };
    // 14.5 is the lowest version that asks: 14.4 fails on the version alone, 14.5 with the
    // rejected flag fails on the flag, and 14.5 without it passes. 17.2.1 shows that a three-part
    // version is compared correctly.
    for (const Case& c : {Case{"14.4", false, false}, Case{"14.5", true, false}, Case{"14.5", false, true},
                          Case{"17.2.1", false, true}}) {
        SCOPED_TRACE(c.version);
        // The reset must come before Configure, since it would wipe the settings made there.
        Att::StandIn::ResetForTests();
        Att::StandIn::Configure([&](Att::StandInSettings& s) {
            s.iosVersion = c.version;
            s.answerDelayMs = 0;
        });
        // Written in every row, also when false, because the stored value would otherwise carry
        // over from the row before.
        TivraPlatform::PrefsUtil::SetBool(KVConsentBehaviour::IS_GDPR_REJECTED_KEY, c.rejected);
        EXPECT_EQ(KVConsentBehaviour::CanShowATT(), c.asks);
    }
}

TEST_F(TrackingStepTest, ACompletionFromAnotherThreadIsSentAndStoredOnTheMainThread) {
    TivraPlatform::IOSRuntime::SetRunningOnIOS(true);
    std::vector<bool> attAnswers;
    TivraPlatform::Platform::ATTAgree().Add([&](bool agreed) { attAnswers.push_back(agreed); });
    for (Att::AuthorizationStatus answer :
         {Att::AuthorizationStatus::DENIED, Att::AuthorizationStatus::AUTHORIZED}) {
        Att::StandIn::ResetForTests();
        Att::StandIn::Configure([&](Att::StandInSettings& s) {
            // The lowest version that prompts, and no rejection is stored, so the request is
            // really made.
            s.iosVersion = "14.5";
            s.answer = answer;
            s.answerDelayMs = 0;
        });
        // Emptied for each answer, because the checks below expect exactly one value per event.
        recorder_->events.clear();
        auto step = KVConsentHelper::BeginATTAsync();
        EXPECT_TRUE(ScreenLock::IsLock());
        // The completion has now arrived on its own thread, so the missing event below can only
        // mean that it still waits for the main thread.
        ASSERT_TRUE(Att::StandIn::WaitForCallbacks());
        EXPECT_FALSE(Sent("att_agree")) << "not before the main thread ran it";
        ASSERT_TRUE(RunUntil([&] { return step.IsCompleted(); }, 10));
        const std::string name = answer == Att::AuthorizationStatus::AUTHORIZED ? "authorized" : "denied";
        EXPECT_EQ(EventValues("att_agree"), std::vector<std::string>{name});
        // Two events carry the same name here: att_agree reports the answer and tivra_finish_att
        // the end of the step. Without a prompt the second is still sent.
        EXPECT_EQ(EventValues("tivra_finish_att"), std::vector<std::string>{name});
        EXPECT_FALSE(ScreenLock::IsLock());
    }
    // One entry per pass, in the order the answers were given: DENIED gives false, AUTHORIZED
    // gives true.
    EXPECT_EQ(attAnswers, (std::vector<bool>{false, true}));
    EXPECT_TRUE(console_->Contains("ATT.ShowATT : Requesting authorization..."));
    EXPECT_TRUE(console_->Contains("ATT.Begin : CanShowATT:: currentiOSVersion: 14.5, ATTVersion: 14.5"));
}

class ConsentComponentTest : public consent_test::ConsentFlowWorld {};

TEST_F(ConsentComponentTest, MadeFromItsTemplateWithTheShippedSettings) {
    KVConsentBehaviour* consent = KVConsentBehaviour::Instance();
    ASSERT_NE(consent, nullptr);
    // The first call made the component and the second finds it again, so the pointer is the same
    // and the count stays at 1.
    EXPECT_EQ(KVConsentBehaviour::Instance(), consent);
    EXPECT_EQ(Components(), 1);
    EXPECT_TRUE(consent->Setting().DidFillEverything());
    EXPECT_EQ(consent->Setting().companyDisplayName, "Korvane");
    EXPECT_FALSE(console_->Contains("KVConsent : Fill everything!"));
}

TEST_F(ConsentComponentTest, WithTwoComponentsOneIsReturnedAndNoSettingsLoaded) {
    // Both are made straight from the template, bypassing Instance. Instance then returns one of
    // them without loading settings, so HasSetting has to be asked before relying on Setting.
    engine::Instantiate(KVConsentBehaviour::TemplateName);
    engine::Instantiate(KVConsentBehaviour::TemplateName);
    KVConsentBehaviour* found = KVConsentBehaviour::Instance();
    ASSERT_NE(found, nullptr);
    EXPECT_FALSE(found->HasSetting());
}

TEST_F(ConsentComponentTest, WithoutASettingsAssetTheSettingIsEmptyAndAsserted) {
    testing_support::TempFolder assets("consent-assets");
    std::filesystem::create_directories(assets.root() / "Templates");
    // Only the template is copied, so the component can be made while its settings asset cannot be
    // found.
    std::filesystem::copy_file(std::filesystem::path(TIVRA_ASSETS_DIR) / "Templates" / "KVConsent.json",
                               assets.root() / "Templates" / "KVConsent.json");
    engine::Resources::SetRoot(assets.root());
    KVConsentBehaviour* consent = KVConsentBehaviour::Instance();
    ASSERT_NE(consent, nullptr);
    // A missing asset gives an empty setting and an error line, not a null component.
    EXPECT_FALSE(consent->Setting().DidFillEverything());
    EXPECT_TRUE(console_->Contains(engine::LogType::Error, "KVConsent : Fill everything!"));
    // The root is shared by the whole process, so it goes back to the shipped assets for later
    // tests.
    engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
}

// The orientation the component lays itself out for.
class FixedOrientation final : public Consent::IScreenOrientationProvider {
  public:
    explicit FixedOrientation(engine::ScreenOrientation o) : orientation(o) {}
    engine::ScreenOrientation GetOrientation() const override { return orientation; }
    engine::ScreenOrientation orientation;
};

TEST_F(ConsentComponentTest, TheReferenceResolutionFollowsTheOrientation) {
    KVConsentBehaviour* consent = KVConsentBehaviour::Instance();
    auto* scaler = consent->GetComponent<engine::CanvasScaler>();
    ASSERT_NE(scaler, nullptr);
    using O = engine::ScreenOrientation;
    for (O o : {O::LandscapeLeft, O::LandscapeRight, O::Portrait, O::PortraitUpsideDown, O::AutoRotation}) {
        consent->screenOrientationProvider = std::make_shared<FixedOrientation>(o);
        // Changing the provider does not lay anything out by itself; switching the object off and
        // on makes the component read the orientation again.
        consent->gameObject()->SetActive(false);
        consent->gameObject()->SetActive(true);
        // LandscapeLeft alone gives 1136 by 640. LandscapeRight and AutoRotation get 640 by 1136,
        // the same as the two portrait orientations.
        const engine::Vector2 expected =
            o == O::LandscapeLeft ? engine::Vector2{1136, 640} : engine::Vector2{640, 1136};
        EXPECT_EQ(scaler->referenceResolution().x, expected.x) << static_cast<int>(o);
        EXPECT_EQ(scaler->referenceResolution().y, expected.y) << static_cast<int>(o);
    }
}

TEST_F(ConsentComponentTest, OneQueuedActionRunsEachFrame) {
    KVConsentBehaviour* consent = KVConsentBehaviour::Instance();
    std::vector<int> ran;
    std::thread other([&] {
        // The index is captured by value because the loop is long over when the actions run. The
        // vector can be captured by reference, since it is touched only on the main thread.
        for (int i = 0; i < 3; ++i) consent->Enqueue([&ran, i] { ran.push_back(i); });
    });
    // The join makes the count below exact and fixes the order in which the actions were queued.
    other.join();
    EXPECT_EQ(consent->QueuedCount(), 3u);
    pump_.Frame();
    // One frame takes one action from the front, so three queued actions need three frames;
    // anything queued behind others waits that many frames longer.
    EXPECT_EQ(ran, std::vector<int>{0});
    pump_.Frames(2);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

TEST(KVConsentSettingTest, EveryFieldMustBeFilled) {
    Consent::KVConsentSetting full{"Korvane", "a", "b", "c", "d@e", "f", "g"};
    EXPECT_TRUE(full.DidFillEverything());
    // Pointers to members let one loop blank each field in turn. A field added to the setting has
    // to be added here too, or its check goes untested.
    std::string Consent::KVConsentSetting::*fields[] = {
        &Consent::KVConsentSetting::companyDisplayName, &Consent::KVConsentSetting::termsOfServiceURL,
        &Consent::KVConsentSetting::privacyPolicyURL,   &Consent::KVConsentSetting::advertisingPartnersURL,
        &Consent::KVConsentSetting::emailAddressForCRM, &Consent::KVConsentSetting::termsOfServiceKRURL,
        &Consent::KVConsentSetting::privacyPolicyKRURL};
    for (auto field : fields) {
        // A fresh copy each time, so exactly one field is empty and that one alone must make the
        // check fail.
        Consent::KVConsentSetting s = full;
        s.*field = "";
        EXPECT_FALSE(s.DidFillEverything());
    }
    // Valid JSON, but an array instead of an object: it gives an unfilled setting and does not
    // throw.
    EXPECT_FALSE(Consent::KVConsentSetting::FromJson("[1]").DidFillEverything());
}

class EntryPointTest : public consent_test::ConsentFlowWorld {};

TEST_F(EntryPointTest, EachAwaitableEndsOnlyAfterItsStepsCallback) {
    auto terms = KVConsentHelper::BeginAsyncWithSystemAlert();
    pump_.Frames(3);
    // Three frames without an answer do not end the step; it has no time-out.
    EXPECT_FALSE(terms.IsCompleted());
    device_->Answer(false);
    ASSERT_TRUE(RunUntil([&] { return terms.IsCompleted(); }, 5));
    // The answer was a cancel, yet the result is Success, so callers must read the terms flag to
    // learn what the user chose.
    EXPECT_EQ(terms.Result(), TivraConstants::Success);

    auto att = KVConsentHelper::BeginATTAsync();
    ASSERT_TRUE(RunUntil([&] { return att.IsCompleted(); }, 3));
    EXPECT_EQ(att.Result(), TivraConstants::Success);
    // Each step logs its begin and its end, and the terms pair is closed before the tracking pair
    // opens, which shows that the steps did not overlap.
    EXPECT_EQ(KVConsentHelper::Journal(),
              (std::vector<std::string>{"SystemAlert begin", "SystemAlert end", "ATT begin", "ATT end"}));
}

TEST_F(EntryPointTest, TheOlderFlowNeverCallsBack) {
    int called = 0;
    // These KVConsent calls accept a callback but do not run it, and they leave the screen
    // unlocked. Code that waits for the callback would wait forever; the KVConsentHelper calls are
    // the ones that report their end.
    Consent::KVConsent::Begin([&] { ++called; });
    Consent::KVConsent::ShowOptOutAdsSetting([&] { ++called; });
    Consent::KVConsent::BeginATT([&] { ++called; });
    pump_.Frames(3);
    EXPECT_EQ(called, 0);
    EXPECT_FALSE(ScreenLock::IsLock());
}

}  // namespace
