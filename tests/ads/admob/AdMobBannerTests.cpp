#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "consent/KVConsentBehaviour.h"
#include "platform/core/Platform.h"
#include "platform/native/NativeInterface.h"
#include "platform/util/PrefsUtil.h"
#include "tests/ads/admob/AdMobUnitWorld.h"

namespace {

using Ads::AdMobBannerImpl;
using Status = Ads::AdMobBannerImpl::Status;
using AdMob::StandIn;
using TivraPlatform::Platform;
using admob_units::kBanner;

// The callbacks made here capture the fixture and the banner by reference, so a banner passed to
// Load must stay alive as long as an answer can still arrive.
class BannerTest : public admob_units::AdMobUnitTest {
  protected:
    // The second argument picks the edge of the screen: true puts the banner at the bottom, false
    // at the top.
    std::unique_ptr<AdMobBannerImpl> Make(const std::string& network = "admob") {
        return std::make_unique<AdMobBannerImpl>(network, true, kBanner, Ads::AdSize::Banner);
    }
    // Loads with a callback that counts the answers, as the ad manager's banner start does.
    void Load(AdMobBannerImpl& banner, bool showOnSuccess = false) {
        banner.Load([this, &banner, showOnSuccess](bool loaded) {
            answers.push_back(loaded);
            // IsLoaded stays true for a hidden banner, so the IsHidden check is what keeps a later
            // refresh from bringing a hidden banner back.
            if (loaded && showOnSuccess && banner.IsLoaded() && !banner.IsHidden()) banner.Show();
        });
    }
    // The view is null before Initialize and after Destroy, and both count as not visible.
    bool Visible(const AdMobBannerImpl& banner) const { return banner.View() && banner.View()->visible(); }
    // One entry for each run of the callback, not for each call of Load: a refresh or a reload
    // adds another.
    std::vector<bool> answers;
};

// Calling Initialize twice is allowed. The second call keeps the existing view but puts the status
// back to None, even though a load has already been answered.
TEST_F(BannerTest, InitializeBuildsOneViewAndAlwaysSetsNone) {
    auto banner = Make();
    EXPECT_EQ(banner->View(), nullptr);
    EXPECT_FALSE(banner->IsLoadable()) << "every predicate is false without a view";
    banner->Initialize();
    const AdMob::BannerView* view = banner->View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->adUnitId(), kBanner);
    EXPECT_EQ(view->size(), AdMob::AdSize::Banner());
    EXPECT_EQ(view->position(), AdMob::AdPosition::Bottom);
    EXPECT_EQ(banner->status(), Status::None);
    EXPECT_TRUE(banner->IsLoadable());
    InitializeSdk();
    Load(*banner);
    ASSERT_TRUE(RunUntil([&] { return !answers.empty(); }));
    banner->Initialize();
    EXPECT_EQ(banner->View(), view) << "a held view is kept";
    EXPECT_EQ(banner->status(), Status::None);

    AdMobBannerImpl top("admob", false, kBanner, Ads::AdSize::None);
    top.Initialize();
    EXPECT_EQ(top.View()->position(), AdMob::AdPosition::Top);
    EXPECT_EQ(top.View()->size(), AdMob::AdSize::AnchoredAdaptiveBanner()) << "None takes the default";
}

// A blank id is reported by the constructor but does not stop anything: the banner is built, takes
// the load and learns of the problem only through the answer false.
TEST_F(BannerTest, ABlankIdIsOnlyAsserted) {
    AdMobBannerImpl banner("admob", true, "  ", Ads::AdSize::Banner);
    EXPECT_TRUE(Logged("AdMobBannerImpl] Constructor : adMobId is null, empty or whitespace"));
    banner.Initialize();
    InitializeSdk();
    Load(banner);
    ASSERT_TRUE(RunUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<bool>{false}) << "the SDK fails the load";
}

TEST_F(BannerTest, ALoadWaitsForTheSdkThenGoesLoadingAndLoaded) {
    auto banner = Make();
    banner->Initialize();
    Load(*banner);
    EXPECT_EQ(banner->status(), Status::None) << "held back until the SDK is ready";
    // The SDK is started here without waiting for it, unlike in the other tests, so that the step
    // from None to Loading can be seen before the answer.
    helper_.Initialize();
    ASSERT_TRUE(RunUntil([&] { return banner->status() == Status::Loading; }));
    EXPECT_TRUE(Logged("AdMobBannerImpl] Load::this.status : Loading"));
    ASSERT_TRUE(RunUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(banner->status(), Status::Loaded);
    EXPECT_FALSE(Visible(*banner));
    for (const char* line : {"AdMobBannerImpl] OnBannerAdLoaded::this.status : Loaded",
                             "AdMobBannerImpl] Banner.LResult : success"})
        EXPECT_TRUE(Logged(line)) << line;
    EXPECT_TRUE(Logged("AdMobBannerImpl] adapterName : " + admob_units::kAdMobAdapter));
}

// A failure shows in two steps. The reason is logged when the SDK reports it, and the callback
// with a second log line follows in the next frame, which makes two OnBannerAdLoadFailed lines in
// all.
TEST_F(BannerTest, AFailedLoadLogsAtOnceAnswersThroughTheExecutorAndStaysLoading) {
    StandIn::ScriptLoad(kBanner, AdMob::LoadOutcome::Error(AdMob::kErrorNoFill));
    auto banner = Make();
    banner->Initialize();
    InitializeSdk();
    Load(*banner);
    ASSERT_TRUE(RunUntil([&] { return Logged("AdMobBannerImpl] OnBannerAdLoadFailed Reason : "); }));
    EXPECT_TRUE(answers.empty()) << "the answer waits for the next update";
    pump_.Frame();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(Count("AdMobBannerImpl] OnBannerAdLoadFailed"), 2u);
    // The status stays Loading after a failure, which keeps IsLoadable false. The five frames
    // below show that no second request follows.
    EXPECT_EQ(banner->status(), Status::Loading);
    EXPECT_FALSE(banner->IsLoadable()) << "no new request by itself";
    RunFrames(5);
    EXPECT_EQ(StandIn::Requests().size(), 1u);
}

// Show has an effect only once an ad is there. The call made during Loading is not remembered; the
// banner appears later because the load callback calls Show itself.
TEST_F(BannerTest, ShowAndHideFollowTheStateTable) {
    auto banner = Make();
    banner->Initialize();
    InitializeSdk();
    Load(*banner, true);
    banner->Show();
    EXPECT_EQ(banner->status(), Status::Loading) << "Show while Loading shows nothing";
    EXPECT_FALSE(Visible(*banner));
    EXPECT_TRUE(Logged("AdMobBannerImpl] Show::this.status : Loading"));
    ASSERT_TRUE(RunUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(banner->status(), Status::Show) << "the load callback shows it";
    EXPECT_TRUE(Visible(*banner));
    EXPECT_TRUE(banner->IsVisible());
    banner->Hide();
    EXPECT_EQ(banner->status(), Status::Hide);
    EXPECT_FALSE(Visible(*banner));
    EXPECT_TRUE(banner->IsHidden());
    EXPECT_TRUE(banner->IsLoaded());
    banner->Show();
    EXPECT_EQ(banner->status(), Status::Show) << "Show after Hide";
    EXPECT_TRUE(Visible(*banner));
    ASSERT_TRUE(RunUntil([&] { return Logged("AdMobBannerImpl] OnAdImpressionRecorded"); }));
    ASSERT_TRUE(RunUntil([&] { return Logged("AdMobBannerImpl] OnAdPaid received with ad value (in micros): "); }));
    EXPECT_TRUE(Logged("AdMobBannerImpl] OnHide"));
    EXPECT_TRUE(Logged("AdMobBannerImpl] Banner.Show"));

    // This banner's callback does not call Show, so it comes to rest in Loaded, a state the
    // fixture's showing callback would pass straight through.
    auto quiet = Make();
    quiet->Initialize();
    std::vector<bool> quietAnswers;
    quiet->Load([&](bool loaded) { quietAnswers.push_back(loaded); });
    ASSERT_TRUE(RunUntil([&] { return !quietAnswers.empty(); }));
    quiet->Hide();
    EXPECT_EQ(quiet->status(), Status::Loaded) << "Hide while Loaded changes nothing";
}

TEST_F(BannerTest, ARefreshWhileShownKeepsShowAndAnswersAgain) {
    // A refresh every half second gives the second answer without a second Load. The status must
    // remain Show, since falling back to Loaded would no longer match the visible view.
    StandIn::Configure([](AdMob::StandInSettings& s) { s.bannerRefreshSeconds = 0.5; });
    auto banner = Make();
    banner->Initialize();
    InitializeSdk();
    Load(*banner, true);
    ASSERT_TRUE(RunUntil([&] { return answers.size() >= 2; }));
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
    EXPECT_EQ(banner->status(), Status::Show);
    EXPECT_TRUE(Logged("AdMobBannerImpl] OnBannerAdLoaded::this.status : Show"));
}

// Reload hides the shown banner, destroys its view, builds another and loads again with the
// callback of the last Load. That callback shows the new ad, so the status returns to Show without
// help from the test, after two requests in total.
TEST_F(BannerTest, AReloadOfAShownBannerBuildsANewViewAndRunsTheLastCallbackAgain) {
    auto banner = Make();
    banner->Initialize();
    InitializeSdk();
    Load(*banner, true);
    ASSERT_TRUE(RunUntil([&] { return banner->status() == Status::Show; }));
    const AdMob::BannerView* old = banner->View();
    banner->Reload();
    EXPECT_NE(banner->View(), nullptr);
    EXPECT_EQ(banner->status(), Status::Loading) << "destroyed, rebuilt and loading";
    EXPECT_TRUE(Logged("AdMobBannerImpl] Hide::this.status : Hide")) << "hidden before it goes";
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(banner->status(), Status::Show);
    EXPECT_EQ(StandIn::Requests().size(), 2u);
    (void)old;

    // After Destroy the banner is usable only through a new Initialize: Show answers Fail and
    // Reload just logs, and neither builds a view.
    banner->Destroy();
    EXPECT_EQ(banner->status(), Status::Init);
    EXPECT_EQ(banner->View(), nullptr);
    EXPECT_FALSE(banner->IsLoaded());
    EXPECT_EQ(banner->Show(), TivraModule::TivraConstants::Fail);
    EXPECT_TRUE(Logged("AdMobBannerImpl] Show : admob is null"));
    banner->Reload();
    EXPECT_TRUE(Logged("AdMobBannerImpl] Reload() : admob instance is null"));
}

// For "admob" the name comes from the ad response, so it names the adapter that filled the
// request. For another network such as "meta" the name given to the constructor is returned.
// Before a load it is "unknown".
TEST_F(BannerTest, TheAdapterNameIsTheResponsesForAdMobAndTheOrdersOtherwise) {
    struct Case {
        std::string network;
        std::string expected;
    };
    for (const Case& c : std::vector<Case>{{"admob", admob_units::kAdMobAdapter}, {"meta", "meta"}}) {
        auto banner = Make(c.network);
        EXPECT_EQ(banner->NetworkAdapterName(), "unknown");
        banner->Initialize();
        InitializeSdk();
        // Both cases share the list, and an answer left from the first would end the wait of the
        // second at once.
        answers.clear();
        Load(*banner);
        ASSERT_TRUE(RunUntil([&] { return !answers.empty(); }));
        EXPECT_EQ(banner->NetworkAdapterName(), c.expected) << c.network;
    }
}

// --- the "npa" extra ----------------------------------------------------------------------

TEST_F(BannerTest, RequestsAreNonPersonalisedInTheEuWithoutAgreementAndWheneverThePlayerRefused) {
    struct Case {
        const char* name;
        std::string locale;
        std::function<void()> consent;
        std::string npa;
    };
    // Two rules meet here. Inside the EU, silence counts as a no, so "1" is sent until the player
    // agrees; outside it, silence counts as a yes, and only a stored refusal, from either of the
    // two places, turns "0" into "1".
    const std::vector<Case> cases = {
        {"EU, not agreed", "DE", [] {}, "1"},
        {"EU, agreed", "DE", [] { Platform::SetTargetingAdsAgreed(true); }, "0"},
        {"outside the EU", "US", [] {}, "0"},
        {"outside the EU, stored no", "US", [] { Platform::SetTargetingAdsAgreed(false); }, "1"},
        {"outside the EU, UMP rejection", "US",
         [] { TivraPlatform::PrefsUtil::SetBool(Consent::KVConsentBehaviour::IS_GDPR_REJECTED_KEY, true); }, "1"},
    };
    InitializeSdk();
    for (const Case& c : cases) {
        // Consent is stored, so the answers of one case have to be wiped before the next. The
        // consent step further down runs after this, or its answer would be wiped too.
        engine::PlayerPrefs::DeleteAll();
        TivraPlatform::NativeInterface::ResetForTests();
        native_->locale = c.locale;
        TivraPlatform::NativeInterface::SetImplementation(native_);
        // The reset also drops the recorded requests and impressions, so the counts below belong
        // to this case alone. The settings go with them and are made again.
        StandIn::ResetForTests();
        StandIn::Configure([](AdMob::StandInSettings& s) {
            s.initDelayMs = s.loadDelayMs = 0;
            s.units[kBanner] = {AdMob::AdFormat::Banner, 0};
            s.sources.resize(1);
        });
        c.consent();
        // The extra is checked twice: on a request built directly, and below on the one the banner
        // really sent.
        EXPECT_EQ(Ads::CreateAdRequest().extras.at("npa"), c.npa) << c.name;

        auto banner = Make();
        banner->Initialize();
        answers.clear();
        Load(*banner, true);
        ASSERT_TRUE(RunUntil([&] { return !StandIn::Impressions().empty(); })) << c.name;
        ASSERT_EQ(StandIn::Requests().size(), 1u);
        EXPECT_EQ(StandIn::Requests()[0].extras.at("npa"), c.npa) << c.name;
        EXPECT_EQ(StandIn::Impressions()[0].personalised, c.npa == "0") << c.name;
        banner->Destroy();
    }
}

}  // namespace
