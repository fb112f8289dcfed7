// The consent windows: their controls, the start button's gate, the flags they store, the
// windowed terms step, the settings re-ask without UMP, and ShowWindow.
#include "consent/ConsentWindows.h"
#include "engine/core/Template.h"
#include "engine/input/InputModule.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/Toggle.h"
#include "engine/ui/widgets/WidgetsModule.h"
#include "screens/kit/ScreenKit.h"
#include "tests/consent/ConsentFlowWorld.h"

namespace {

using Consent::ConsentEU;
using Consent::ConsentKR;
using Consent::ConsentTargetingAds;
using WorldWindow = Consent::ConsentWorld;
using Consent::KVConsentBehaviour;
using Consent::KVConsentHelper;
using Navlor::ScreenLock;
using TivraPlatform::Platform;
using WindowType = KVConsentBehaviour::WindowType;

// Fixture for windows built from registered templates and driven by setting toggles and calling
// their public handlers. What a window did is then read from its own controls, from the stored
// Platform flags, from the console and from the screen lock.
class ConsentWindowTest : public consent_test::ConsentFlowWorld {
  protected:
    // The base world comes up before the window modules are installed on top of it. setting_ is
    // refilled for each test because the windows receive a pointer to it, and its company name
    // "Korvane" is what the label checks look for.
    void SetUp() override {
        ConsentFlowWorld::SetUp();
        InstallWindowModules();
        setting_ = Consent::KVConsentSetting{"Korvane", "tos", "pp", "ads", "crm@k", "tos-kr", "pp-kr"};
    }
    // Templates holding only a window's component, none of its controls.
    static constexpr const char* kBare[][2] = {{"BareEU", "ConsentEU"},
                                                {"BareKR", "ConsentKR"},
                                                {"BareWorld", "ConsentWorld"},
                                                {"BareAds", "ConsentTargetingAds"}};
    // Joins each pair into a small JSON template, so the first one becomes {"name": "BareEU",
    // "components": [{"type": "ConsentEU"}]}. The component exists but its control references have
    // nothing to point at. The registry is static, so a test that calls this must also call
    // UnregisterBareWindows.
    static void RegisterBareWindows() {
        for (const auto& [name, type] : kBare)
            engine::TemplateRegistry::RegisterTemplate(
                name, std::string(R"({"name": ")") + name + R"(", "components": [{"type": ")" + type + R"("}]})");
    }
    // Only the name half of each pair is needed to take a template out again.
    static void UnregisterBareWindows() {
        for (const auto& bare : kBare) engine::TemplateRegistry::UnregisterTemplate(bare[0]);
    }
    // Answers null both when no object was instantiated and when the object does not carry W, so a
    // caller that needs the window asserts on the pointer before using it.
    template <typename W>
    W* Make(const std::string& name) {
        engine::GameObject* go = engine::Instantiate(name);
        return go != nullptr ? go->GetComponent<W>() : nullptr;
    }
    // The start image and its button sit on the same game object, so the image alone is enough to
    // find the button. Nothing is checked for null here, which limits the helper to windows made
    // from the full templates.
    static bool Interactable(engine::Image* image) {
        return image->gameObject()->GetComponent<engine::Button>()->interactable();
    }
    Consent::KVConsentSetting setting_;
};

TEST_F(ConsentWindowTest, TheEUWindowGatesItsStartOnTheTermsAndStoresBothFlags) {
    auto* eu = Make<ConsentEU>("ConsentEU_Portrait");
    ASSERT_NE(eu, nullptr);
    // Turned on without notification before Initialize, so the isOn check below proves that
    // Initialize clears the toggle and does not merely find it off.
    eu->termsOfServiceToggle->SetIsOnWithoutNotify(true);
    eu->Initialize(&setting_);
    EXPECT_FALSE(eu->termsOfServiceToggle->isOn());
    EXPECT_FALSE(eu->targetingAdsToggle->isOn());
    // Sprite 0 is the look of the blocked start button and sprite 1 that of the enabled one. The
    // cases below index the list the same way.
    EXPECT_EQ(eu->startButtonImage->sprite(), eu->buttonSprites[0]);
    EXPECT_EQ(eu->termsOfServiceCompanyLabel->GetParsedText(),
              "I agree to the Terms of Service and the Privacy Policy of Korvane.");
    EXPECT_NE(eu->personalCompanyLabel->GetParsedText().find("Korvane and its partners"), std::string::npos);

    int started = 0;
    eu->OnDidClickStartPlaying.Add([&] { ++started; });
    struct Case {
        bool terms, ads, enabled;
    };
    // One window runs through the cases in turn, so each starts from the toggles the previous one
    // left. Ads alone (false, true) keeps the button blocked and terms alone (true, false) opens
    // it, which shows that only the terms column decides. The last case leaves both toggles off
    // for the press that follows.
    for (const Case& c : {Case{false, true, false}, Case{true, false, true}, Case{true, true, true},
                          Case{false, false, false}}) {
        eu->termsOfServiceToggle->SetIsOn(c.terms);
        eu->targetingAdsToggle->SetIsOn(c.ads);
        EXPECT_EQ(eu->startButtonImage->sprite(), eu->buttonSprites[c.enabled ? 1 : 0]);
        EXPECT_EQ(Interactable(eu->startButtonImage.Get()), c.enabled);
    }
    eu->targetingAdsToggle->SetIsOn(true);
    // The handler is called directly and not through the button, so a non-interactable button
    // cannot stop it. The handler has to check the terms toggle itself.
    eu->OnClickStartPlayingButton();
    EXPECT_EQ(started, 0) << "terms off: nothing stored, nothing raised";
    EXPECT_FALSE(Platform::IsTOSAgreed());
    eu->termsOfServiceToggle->SetIsOn(true);
    // The two toggles get opposite values on purpose: if both flags were stored from one toggle,
    // or the two were swapped, one of the checks below would fail.
    eu->targetingAdsToggle->SetIsOn(false);
    eu->OnClickStartPlayingButton();
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(Platform::IsTOSAgreed());
    EXPECT_FALSE(Platform::IsTargetingAdsAgreed());
}

TEST_F(ConsentWindowTest, TheKoreanWindowNeedsBothTermsToggles) {
    auto* kr = Make<ConsentKR>("ConsentKR_Portrait");
    ASSERT_NE(kr, nullptr);
    kr->Initialize(&setting_);
    struct Case {
        bool tos, privacy, ads, enabled;
    };
    // The first case has the terms without the privacy policy and the second has only ads, and
    // both stay blocked. The third has both terms toggles without ads and opens the button, so ads
    // is neither needed nor enough.
    for (const Case& c :
         {Case{true, false, false, false}, Case{false, false, true, false}, Case{true, true, false, true}}) {
        kr->tosToggle->SetIsOn(c.tos);
        kr->privacyPolicyToggle->SetIsOn(c.privacy);
        kr->targetingAdsToggle->SetIsOn(c.ads);
        EXPECT_EQ(Interactable(kr->startBtnImage.Get()), c.enabled);
        EXPECT_EQ(kr->startBtnImage->sprite(), kr->btnSprites[c.enabled ? 1 : 0]);
    }
    int started = 0;
    kr->OnDidClickStartPlaying.Add([&] { ++started; });
    // Both terms toggles are still on from the last case, so turning ads on is all that is needed
    // for a press that stores two true flags.
    kr->targetingAdsToggle->SetIsOn(true);
    kr->OnClickStartPlayingButton();
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(Platform::IsTOSAgreed());
    EXPECT_TRUE(Platform::IsTargetingAdsAgreed());
}

TEST_F(ConsentWindowTest, TheWorldWindowStoresTheTermsOnly) {
    auto* world = Make<WorldWindow>("ConsentWorld");
    ASSERT_NE(world, nullptr);
    world->Initialize(&setting_);
    EXPECT_EQ(world->startButtonImage->sprite(), world->buttonSprites[0]);
    // Pressed while the terms are still off: the handler must store nothing, although the call
    // does not pass through the blocked button.
    world->OnClickStartPlayingButton();
    EXPECT_FALSE(Platform::IsTOSAgreed());
    world->termsOfServiceToggle->SetIsOn(true);
    EXPECT_TRUE(Interactable(world->startButtonImage.Get()));
    world->OnClickStartPlayingButton();
    EXPECT_TRUE(Platform::IsTOSAgreed());
    // Asks whether an ads answer was recorded at all and not what it says. A window that wrote
    // false would pass a plain check of the consent value.
    EXPECT_FALSE(Platform::IsShownTargetingAdsAgreed()) << "the targeted-ads flag is untouched";
}

TEST_F(ConsentWindowTest, MissingControlsAreAssertedAndTheOperationGoesOn) {
    RegisterBareWindows();
    // The null setting is passed along with the missing controls, so a single call has to report
    // both kinds of absence. The result of Make is used unchecked here, which relies on the
    // registration just above.
    Make<ConsentEU>("BareEU")->Initialize(nullptr);
    Make<ConsentKR>("BareKR")->Initialize(nullptr);
    Make<WorldWindow>("BareWorld")->Initialize(nullptr);
    auto* ads = Make<ConsentTargetingAds>("BareAds");
    ads->Initialize(nullptr);
    ads->OnClickTargetingAdsToggle(nullptr);
    // Several messages come from one Initialize call, so a missing control is reported and the
    // method carries on to the next check instead of returning. Contains ignores order, so the
    // checks inside Initialize may be rearranged without breaking this test.
    for (const char* message :
         {"ConsentEU.Initialize termsOfServiceToggle is null",
          "ConsentEU.Initialize targetingAdsToggle is null", "ConsentEU.Initialize startButtonImage is null",
          "ConsentEU.Initialize buttonSprites is null or buttonSprites.Length > 0",
          "ConsentEU.Initialize termsOfServiceCompanyLabel is null", "ConsentEU.Initialize setting is null",
          "ConsentEU.Initialize personalCompanyLabel is null", "ConsentKR.Initialize tosToggle is null",
          "ConsentKR.Initialize privacyPolicyToggle is null",
          "ConsentKR.Initialize targetingAdsToggle is null",
          "ConsentWorld.Initialize termsOfServiceToggle is null",
          "ConsentWorld.Initialize startButtonImage is null",
          "ConsentWorld.Initialize termsOfServiceLabel is null", "ConsentWorld.Initialize setting is null",
          "ConsentTargetingAds.Initialize termsOfServiceLabel is null",
          "ConsentTargetingAds.Initialize setting is null",
          "ConsentTargetingAds.OnClickTargetingAdsToggle toggle is null"})
        EXPECT_TRUE(console_->Contains(engine::LogType::Error, message)) << message;
    // The checks above are EXPECTs, so a failed one still reaches this line and the bare names do
    // not stay in the registry for later tests.
    UnregisterBareWindows();
}

// The start-button check and the start press without their controls: asserted, nothing
// stored, nothing raised, no crash.
TEST_F(ConsentWindowTest, TheStartCheckAndPressWithoutControlsAreAsserted) {
    RegisterBareWindows();
    int raised = 0;
    // Initialize is deliberately not called on these three windows. The handlers therefore run
    // with neither controls nor a setting.
    auto* eu = Make<ConsentEU>("BareEU");
    auto* kr = Make<ConsentKR>("BareKR");
    auto* world = Make<WorldWindow>("BareWorld");
    eu->OnDidClickStartPlaying.Add([&] { ++raised; });
    kr->OnDidClickStartPlaying.Add([&] { ++raised; });
    world->OnDidClickStartPlaying.Add([&] { ++raised; });
    // The change handlers are called by hand because there is no toggle to raise them. The test
    // never names CheckToggleStatus, so the messages that carry its name show that the handlers
    // reach it.
    eu->OnValueChangeTermsOfServiceToggle();
    eu->OnValueChangeTargetingAdsToggle();
    eu->OnClickStartPlayingButton();
    kr->OnClickTermsOfServiceToggle();
    kr->OnClickProtectionPolicyToggle();
    kr->OnClickStartPlayingButton();
    world->OnValueChangeTermsOfServiceToggle();
    world->OnClickStartPlayingButton();
    EXPECT_EQ(raised, 0);
    EXPECT_FALSE(Platform::IsTOSAgreed());
    // For the EU press both the terms and the ads toggle are expected in the log, so the handler
    // reports each missing toggle before it gives up.
    for (const char* message :
         {"ConsentEU.CheckToggleStatus termsOfServiceToggle is null",
          "ConsentEU.CheckToggleStatus buttonSprites is null or buttonSprites.Length > 0",
          "ConsentEU.CheckToggleStatus startButtonImage is null", "ConsentEU.CheckToggleStatus strBtn is null",
          "ConsentEU.OnClickStartPlayingButton termsOfServiceToggle is null",
          "ConsentEU.OnClickStartPlayingButton targetingAdsToggle is null",
          "ConsentKR.CheckToggleStatus tosToggle is null", "ConsentKR.CheckToggleStatus privacyPolicyToggle is null",
          "ConsentKR.CheckToggleStatus btnSprites is null or btnSprites.Length > 0",
          "ConsentKR.CheckToggleStatus startBtnImage is null", "ConsentKR.CheckToggleStatus strBtn is null",
          "ConsentKR.OnClickStartPlayingButton tosToggle is null",
          "ConsentKR.OnClickStartPlayingButton privacyPolicyToggle is null",
          "ConsentWorld.CheckToggleStatus termsOfServiceToggle is null",
          "ConsentWorld.CheckToggleStatus buttonSprites is null or buttonSprites.Length > 0",
          "ConsentWorld.CheckToggleStatus startBtnImage is null", "ConsentWorld.CheckToggleStatus strBtn is null",
          "ConsentWorld.OnClickStartPlayingButton termsOfServiceToggle is null"})
        EXPECT_TRUE(console_->Contains(engine::LogType::Error, message)) << message;
    UnregisterBareWindows();
}

TEST_F(ConsentWindowTest, ALabelWithoutThePlaceholderKeepsItsTextAndABadFormatThrows) {
    EXPECT_EQ(Consent::FormatWithCompany("Plain text", "Korvane"), "Plain text");
    // {0} is replaced by the company and doubled braces come out as single ones, so "{{you}}" ends
    // as "{you}" and is not taken for a placeholder.
    EXPECT_EQ(Consent::FormatWithCompany("{0} and {{you}}", "Korvane"), "Korvane and {you}");
    // The company is the only argument and has index 0, so index 1 has nothing to refer to and the
    // call throws instead of leaving the text as it is.
    EXPECT_THROW(Consent::FormatWithCompany("{1}", "Korvane"), std::invalid_argument);
    // A closing brace on its own is a malformed format, even though the text has no placeholder at
    // all.
    EXPECT_THROW(Consent::FormatWithCompany("a } b", "Korvane"), std::invalid_argument);
}

TEST_F(ConsentWindowTest, TheWindowedTermsStepChoosesByRegion) {
    struct Case {
        const char* region;
        bool ump;
        const char* window;
    };
    // "xKRx" still gives the Korean window, so the region is searched for KR and not compared with
    // it, and that match wins even with UMP installed. "DE" shows the effect of UMP: the World
    // window with it, the EU window without. "US" gets the World window without UMP.
    for (const Case& c : {Case{"KR", false, "KR"}, Case{"xKRx", true, "KR"}, Case{"US", false, "World"},
                          Case{"DE", true, "World"}, Case{"DE", false, "EU"}}) {
        SCOPED_TRACE(std::string(c.region) + (c.ump ? " with UMP" : ""));
        device_->region = c.region;
        TivraPlatform::NativeInterface::ResetForTests();
        TivraPlatform::NativeInterface::SetImplementation(device_);
        // SetUmpConsent refuses null, so a reset is the way to get back to no implementation.
        // Without it the one installed for "xKRx" would still be there when "US" runs.
        Consent::UmpHelper::ResetForTests();
        if (c.ump) Consent::UmpHelper::SetUmpConsent(std::make_shared<consent_test::ScriptedUmp>());
        int called = 0;
        KVConsentHelper::Begin([&] { ++called; });
        KVConsentBehaviour* consent = KVConsentBehaviour::Instance();
        EXPECT_TRUE(ScreenLock::IsLock());
        // The accessors answer null for a window that is not open. An empty string means none was
        // opened, and it matches no case.
        const std::string shown = consent->KRWindow()      ? "KR"
                                  : consent->EUWindow()    ? "EU"
                                  : consent->WorldWindow() ? "World"
                                                           : "";
        EXPECT_EQ(shown, c.window);
        EXPECT_EQ(called, 0);
        // Ends the step without any answer from the player. The callback has to run inside this
        // call, exactly once, as no frame passes before the count is checked.
        KVConsentHelper::FinishConsent();
        EXPECT_EQ(called, 1);
        // Gives the finished step a frame to destroy its windows and component before the next
        // case asks for Instance again.
        pump_.Frame();
    }
}

TEST_F(ConsentWindowTest, TheAnswerEndsTheStepAndAgreedTermsShowNoWindow) {
    device_->region = "US";
    // The window is open as soon as BeginAsync returns, so it can be fetched and answered below
    // without running a frame first.
    auto step = KVConsentHelper::BeginAsync();
    KVConsentBehaviour* consent = KVConsentBehaviour::Instance();
    WorldWindow* world = consent->WorldWindow();
    ASSERT_NE(world, nullptr);
    world->termsOfServiceToggle->SetIsOn(true);
    world->OnClickStartPlayingButton();
    ASSERT_TRUE(RunUntil([&] { return step.IsCompleted(); }, 5));
    EXPECT_TRUE(Platform::IsTOSAgreed());
    EXPECT_FALSE(ScreenLock::IsLock());
    // The step is complete and the lock released before this frame, while the destruction of the
    // windows is only checked after it.
    pump_.Frame();
    EXPECT_EQ(Components(), 0) << "windows and component destroyed";
    EXPECT_TRUE(engine::FindObjectsOfType<WorldWindow>().empty());

    // The terms flag stored by the first run is the only answer this second run gets. It must
    // complete by itself, since nobody presses anything.
    auto again = KVConsentHelper::BeginAsync();
    ASSERT_TRUE(RunUntil([&] { return again.IsCompleted(); }, 5));
    EXPECT_TRUE(engine::FindObjectsOfType<WorldWindow>().empty()) << "terms agreed: no window";
}

TEST_F(ConsentWindowTest, TemplateNamesFollowTheOrientation) {
    using O = engine::ScreenOrientation;
    // Portrait, upside-down and auto-rotation each have a suffix of their own, while the two
    // landscape directions share "_Landscape".
    EXPECT_EQ(KVConsentBehaviour::WindowTemplateName("ConsentKR", O::Portrait), "ConsentKR_Portrait");
    EXPECT_EQ(KVConsentBehaviour::WindowTemplateName("ConsentKR", O::PortraitUpsideDown),
              "ConsentKR_PortraitUpsideDown");
    EXPECT_EQ(KVConsentBehaviour::WindowTemplateName("ConsentEU", O::AutoRotation), "ConsentEU_AutoRotation");
    // The value 0 is reached by a cast and gives the suffix "Unknown" instead of failing, so the
    // name built from it can still be looked up.
    EXPECT_EQ(KVConsentBehaviour::WindowTemplateName("ConsentEU", static_cast<O>(0)), "ConsentEU_Unknown");
    EXPECT_EQ(KVConsentBehaviour::WindowTemplateName("ConsentEU", O::LandscapeLeft), "ConsentEU_Landscape");
    EXPECT_EQ(KVConsentBehaviour::WindowTemplateName("ConsentKR", O::LandscapeRight), "ConsentKR_Landscape");
    // A composed name is useful only if a template is registered under it, so the names are looked
    // up as well. ConsentWorld and ConsentTargetingAds carry no orientation suffix.
    for (const char* name : {"ConsentKR_Portrait", "ConsentKR_PortraitUpsideDown", "ConsentKR_AutoRotation",
                             "ConsentKR_Unknown", "ConsentKR_Landscape", "ConsentEU_Portrait",
                             "ConsentEU_Landscape", "ConsentWorld", "ConsentTargetingAds"})
        EXPECT_NE(engine::TemplateRegistry::Get(name), nullptr) << name;
}

TEST_F(ConsentWindowTest, TheSettingsReAskWithoutUmpHoldsTheLockUntilSave) {
    // Stored as true beforehand so that a toggle opening in the on position must have taken its
    // state from the stored flag. The EU window, by contrast, opens with its ads toggle off.
    Platform::SetTargetingAdsAgreed(true);
    int called = 0;
    KVConsentHelper::ShowOptOutAdsSetting([&] { ++called; });
    // This window is looked up only after two frames, unlike the terms windows, which are fetched
    // straight after Begin.
    pump_.Frames(2);
    KVConsentBehaviour* consent = KVConsentBehaviour::Instance();
    ConsentTargetingAds* ads = consent->TargetingAdsWindow();
    ASSERT_NE(ads, nullptr);
    EXPECT_TRUE(ads->targetingAdsToggle->isOn()) << "opens showing the stored consent";
    EXPECT_TRUE(ScreenLock::IsLock());
    // Changing the toggle and saving do different jobs: the change writes the flag at once, while
    // the callback and the lock wait for the save.
    ads->targetingAdsToggle->SetIsOn(false);
    EXPECT_FALSE(Platform::IsTargetingAdsAgreed()) << "stored at once, before any save";
    EXPECT_EQ(called, 0);
    EXPECT_TRUE(ScreenLock::IsLock());
    // The save runs the callback and releases the lock within the call, as no frame is pumped
    // before the checks.
    ads->OnClickSaveButton();
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(ScreenLock::IsLock());
}

TEST_F(ConsentWindowTest, ShowWindowOpensByTypeWithoutALock) {
    KVConsentBehaviour* consent = KVConsentBehaviour::Instance();
    EXPECT_EQ(consent->ShowWindow(WindowType::ConsentKR), TivraModule::TivraConstants::Success);
    EXPECT_NE(consent->KRWindow(), nullptr);
    EXPECT_FALSE(ScreenLock::IsLock());
    // Opening a second window replaces the first, and the accessor for the old one answers null
    // immediately, before any frame has run.
    consent->ShowWindow(WindowType::ConsentEU);
    EXPECT_EQ(consent->KRWindow(), nullptr) << "the earlier window went";
    EXPECT_NE(consent->EUWindow(), nullptr);
    Consent::UmpHelper::SetUmpConsent(std::make_shared<consent_test::ScriptedUmp>());
    // The same type is asked for as before, but the installed UMP turns the EU request into the
    // World window. It is the choice the terms step makes for "DE".
    consent->ShowWindow(WindowType::ConsentEU);
    EXPECT_NE(consent->WorldWindow(), nullptr) << "with UMP installed";
    consent->ShowWindow(WindowType::TargetingAds);
    EXPECT_NE(consent->TargetingAdsWindow(), nullptr);
    // 9 is a WindowType no window answers to. The call reports failure through its result and an
    // error in the console, and does not throw.
    EXPECT_EQ(consent->ShowWindow(static_cast<WindowType>(9)), TivraModule::TivraConstants::Fail);
    EXPECT_TRUE(console_->Contains(engine::LogType::Error, "type"));
    EXPECT_FALSE(ScreenLock::IsLock());
}

TEST_F(ConsentWindowTest, BeginAllRunsTheWindowedTermsThenUmpAndNoTrackingWhenSkipped) {
    // With "US" the terms step opens the World window, which is the one the test answers below.
    device_->region = "US";
    auto ump = std::make_shared<consent_test::ScriptedUmp>();
    Consent::UmpHelper::SetUmpConsent(ump);
    // With true passed, the journal checked below holds only the Begin and Cmp steps and no entry
    // for tracking.
    auto all = KVConsentHelper::BeginAllAsync(true);
    WorldWindow* world = KVConsentBehaviour::Instance()->WorldWindow();
    ASSERT_NE(world, nullptr);
    world->termsOfServiceToggle->SetIsOn(true);
    world->OnClickStartPlayingButton();
    ASSERT_TRUE(RunUntil([&] { return all.IsCompleted(); }, 20));
    EXPECT_EQ(all.Result(), TivraModule::TivraConstants::Success);
    // The exact sequence matters: Begin has to end before Cmp begins, so the UMP form cannot come
    // up while the terms window is still waiting for its answer.
    EXPECT_EQ(KVConsentHelper::Journal(),
              (std::vector<std::string>{"Begin begin", "Begin end", "Cmp begin", "Cmp end"}));
    EXPECT_EQ(ump->shows, 1);
    EXPECT_FALSE(ScreenLock::IsLock());
}

}  // namespace
