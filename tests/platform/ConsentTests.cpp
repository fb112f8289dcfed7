// Consent answers and their listeners, the consent countries, the counters, and the shared
// services (the native alert, guarded callbacks, the recover point, broadcasts).
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Scheduler.h"
#include "tests/platform/PlatformDoubles.h"
#include "tests/platform/PlatformTestSupport.h"

using engine::PlayerPrefs;
using TivraModule::TivraConstants;
using TivraPlatform::CONSENT;
using TivraPlatform::Platform;

namespace {

// Has no messages of its own; the broadcast test registers a handler on each instance instead.
class Receiver final : public engine::Behaviour {};

// Adds a scripted device to the common fixture: tests queue country answers on it, count how often
// it was asked and inspect the alerts it was given.
class ConsentTest : public platform_testing::ScriptedNativeTest {};

TEST_F(ConsentTest, AFreshInstallHasAgreedToNothing) {
    EXPECT_FALSE(Platform::IsTOSAgreed());
    EXPECT_FALSE(Platform::IsTargetingAdsAgreed());
    EXPECT_FALSE(Platform::IsShownTargetingAdsAgreed());
    EXPECT_EQ(Platform::GetTargetingAdsAgreedTime(), "");
    // Checked after the reads above, so it also shows that asking for an answer does not write a
    // default. A stored default would count as an answer and make the consent look shown.
    EXPECT_FALSE(PlayerPrefs::HasKey("TOS_Agreed"));
}

TEST_F(ConsentTest, AnswersAreStoredAsYesOrNoAndSaved) {
    Platform::SetTOSAgreed(true);
    EXPECT_EQ(PlayerPrefs::GetString("TOS_Agreed"), "yes");
    EXPECT_TRUE(Platform::IsTOSAgreed());
    Platform::SetTargetingAdsAgreed(false);
    EXPECT_EQ(PlayerPrefs::GetString("Targeting_Ads_Agreed"), "no");
    EXPECT_TRUE(Platform::IsShownTargetingAdsAgreed()) << "a stored no is still an answer";
    EXPECT_FALSE(Platform::IsTargetingAdsAgreed());
    // The test never calls Save, so the setters have to save what they write.
    EXPECT_EQ(store_->UnsavedWrites(), 0);
    // Written past the setter to get a text the setter itself would not produce.
    PlayerPrefs::SetString("TOS_Agreed", "Yes");
    EXPECT_FALSE(Platform::IsTOSAgreed()) << "only exactly \"yes\" agrees";
    EXPECT_EQ(LinesWith("Korvane.GDPR.Promotion.GDPRAgreeAdvertisement::GDPRAgree : True").size(), 1u);
}

TEST_F(ConsentTest, TheFirstTargetedAdsAgreementTimeIsKeptUntilWithdrawn) {
    pump_.clock().SetUtcNow(engine::UtcTime(std::chrono::seconds(1767225600)));  // 2026-01-01 00:00:00
    // The UTC midnight above plus nine hours gives the expected 09:00:00, which tells a local time
    // from a UTC one.
    pump_.clock().SetLocalOffset(std::chrono::hours(9));
    Platform::SetTargetingAdsAgreed(true);
    EXPECT_EQ(Platform::GetTargetingAdsAgreedTime(), "01/01/2026 09:00:00") << "local time, month first";
    // One hour later. The second yes must not move the time, so the earlier stamp is still
    // expected.
    pump_.clock().SetUtcNow(engine::UtcTime(std::chrono::seconds(1767225600 + 3600)));
    Platform::SetTargetingAdsAgreed(true);
    EXPECT_EQ(Platform::GetTargetingAdsAgreedTime(), "01/01/2026 09:00:00");
    // A no deletes the stored time. The next yes therefore counts as a first one and is stamped
    // with the current clock: 01:00 UTC plus nine hours is 10:00.
    Platform::SetTargetingAdsAgreed(false);
    EXPECT_FALSE(PlayerPrefs::HasKey(Platform::TargetingAdsAgreedTimeKey));
    Platform::SetTargetingAdsAgreed(true);
    EXPECT_EQ(Platform::GetTargetingAdsAgreedTime(), "01/01/2026 10:00:00");
}

TEST_F(ConsentTest, ListenersHearEverySetInOrderAndAnEscapedFailureStopsTheRest) {
    std::vector<std::string> heard;
    // The returned handle is kept because it is what removes this listener further down.
    auto first = Platform::AddOnChangeConsentAgree(
        [&](CONSENT type, bool agreed) {
            heard.push_back(std::string("1:") + TivraPlatform::ConsentKey(type) + (agreed ? "+" : "-"));
        },
        "First", "On");
    // A null callback must not break the walk: the listeners before and after it are still heard.
    Platform::AddOnChangeConsentAgree(nullptr, "Empty", "Skipped");
    Platform::AddOnChangeConsentAgree([&](CONSENT, bool) { heard.push_back("2"); }, "Second", "On");
    Platform::SetTOSAgreed(true);
    Platform::SetTOSAgreed(true);
    EXPECT_EQ(heard, (std::vector<std::string>{"1:TOS_Agreed+", "2", "1:TOS_Agreed+", "2"}))
        << "an unchanged value is announced too";

    // After the removal the walk is Second, Bad, Later. Second is heard, Bad throws, and Later is
    // never reached. This differs from the application events, where the listeners after a failing
    // one still hear.
    heard.clear();
    Platform::RemoveOnChangeConsentAgree(first);
    Platform::AddOnChangeConsentAgree(
        [](CONSENT, bool) { throw std::runtime_error("consent listener broke"); }, "Bad", "On");
    Platform::AddOnChangeConsentAgree([&](CONSENT, bool) { heard.push_back("after bad"); }, "Later", "On");
    // The exception stays inside the call: the caller sees Fail and the text goes to the log.
    EXPECT_EQ(Platform::InvokeOnChangeConsentAgree(CONSENT::Targeting_Ads_Agreed, true),
              TivraConstants::Fail);
    EXPECT_EQ(heard, (std::vector<std::string>{"2"}));
    EXPECT_TRUE(ForwardedContains("consent listener broke"));
}

TEST_F(ConsentTest, LegacyAgreementMovesInOnlyWhileNoAnswerIsStored) {
    PlayerPrefs::SetInt("GDPR_Agreed", 1);
    // The read itself does the move. With no stored answer it finds the legacy value 1, stores
    // "yes" under the new key and reports agreement.
    EXPECT_TRUE(Platform::IsTOSAgreed());
    EXPECT_EQ(PlayerPrefs::GetString("TOS_Agreed"), "yes");
    // The legacy key is left in place after the move and the second key is set beside it, which is
    // why the withdrawal below has to hold against both.
    EXPECT_EQ(PlayerPrefs::GetInt("GDPR_Agreed"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("KV_TermsAgree"), 1);
    // Stores "no", which is an answer, so the following read doesn't consult the legacy keys
    // again.
    Platform::SetTOSAgreed(false);
    EXPECT_FALSE(Platform::IsTOSAgreed()) << "a withdrawal is never reverted by the legacy keys";
    EXPECT_EQ(PlayerPrefs::GetString("TOS_Agreed"), "no");
}

TEST_F(ConsentTest, TheConsentCountriesAreExactlyTwentyNineCaseSensitiveCodes) {
    const std::vector<std::string> eu = {"BE", "FR", "IT", "LU", "NL", "DE", "DK", "IE", "GB", "GR",
                                         "PT", "ES", "AT", "FI", "SE", "HU", "CY", "CZ", "EE", "LV",
                                         "LT", "MT", "PL", "SK", "SI", "BG", "RO", "HR", "BR"};
    EXPECT_EQ(Platform::ConsentCountries(), eu);
    for (const auto& code : eu) EXPECT_TRUE(Platform::IsNeedTargetingAdsAgree(code)) << code;
    // The comparison is exact: lower or mixed case, an empty text, a longer code and a leading
    // space all fail, as do well-formed codes that are not in the list.
    for (const char* code : {"US", "de", "De", "", "DEU", "KR", " DE", "CH", "NO"})
        EXPECT_FALSE(Platform::IsNeedTargetingAdsAgree(std::string(code))) << code;
}

TEST_F(ConsentTest, WithoutACodeTheDeviceCountryIsTested) {
    // The answers are used in order. The first call gets the empty id, the second gets GB, and US
    // must never be taken because GB is kept.
    native_->localeAnswers = {"", "GB", "US"};
    EXPECT_FALSE(Platform::IsEU()) << "an empty id is not in the list";
    EXPECT_TRUE(Platform::IsEU()) << "an empty id is asked for again";
    // Answered from the kept GB, so the device is asked twice for three questions.
    EXPECT_TRUE(Platform::IsNeedTargetingAdsAgree());
    EXPECT_EQ(native_->localeAsked, 2) << "a non-empty id is kept";
}

TEST_F(ConsentTest, ATrackingAnswerIsAnnouncedNotStored) {
    std::vector<bool> heard;
    Platform::ATTAgree().Add([&](bool agreed) { heard.push_back(agreed); });
    EXPECT_EQ(Platform::SetATTAgree(true), TivraConstants::Success);
    // Checked without draining the scheduler, so subscribers have to be told before the setter
    // returns.
    EXPECT_EQ(heard, (std::vector<bool>{true}));
    EXPECT_EQ(LinesWith("Korvane.Promotion.ATTAgree : True").size(), 1u);
}

TEST_F(ConsentTest, CountersAreSavedAtEveryWrite) {
    // Starting from empty preferences, the getters have to read zero for the sums below to come
    // out as 1, 5, 5.25 and so on.
    Platform::SetTotalPurchaseCount(Platform::TotalPurchaseCount() + 1);
    Platform::SetTotalPurchaseAmount(Platform::TotalPurchaseAmount() + 5);
    Platform::SetLTV(Platform::LTV() + 5.25f);
    Platform::SetIAARewardImp(Platform::IAARewardImp() + 1);
    Platform::SetIAARevenue(Platform::IAARevenue() + 0.01f);
    Platform::SetIAARewardRevenue(Platform::IAARewardRevenue() + 0.01f);
    // Nothing here calls Save, so a counter that waited for a later save would show up as an
    // unsaved write.
    EXPECT_EQ(store_->UnsavedWrites(), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("total_purchase_count"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("total_purchase_amount"), 5);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("ltv"), 5.25f);
    EXPECT_EQ(PlayerPrefs::GetInt("iaa_reward_imp"), 1);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("iaa_revenue"), 0.01f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("iaa_reward_revenue"), 0.01f);
}

TEST_F(ConsentTest, SystemAlertChecksButAlwaysShowsTheAlert) {
    bool answered = false;
    // Title and message are empty, and both the platform call and the native layer beneath it
    // report that. The checks are warnings: the alert is still passed to the device and the call
    // returns Success.
    EXPECT_EQ(Platform::SystemAlert("", "", "OK", "", [&](bool positive) { answered = positive; }),
              TivraConstants::Success);
    EXPECT_TRUE(ForwardedContains("Platform.SystemAlert title instance is null or empty"));
    EXPECT_TRUE(ForwardedContains("Platform.SystemAlert message instance is null or empty"));
    EXPECT_TRUE(ForwardedContains("NativeInterface.SystemAlert title instance is null or empty"));
    EXPECT_FALSE(ForwardedContains("positiveButton"));
    ASSERT_EQ(native_->alerts.size(), 1u);
    // Plays the part of the user pressing the positive button; until then no answer has been
    // given.
    native_->alerts[0].callback(true);
    EXPECT_TRUE(answered);
}

// The device refuses while another alert is open, as the Android layer does.
class RefusingDevice : public TivraPlatform::NativeInterfaceBase {
  public:
    using NativeInterfaceBase::ShowAlert;
    // Holds the callback past the refused call so that the test can fire it later.
    AlertCallback kept;
    std::int32_t SystemAlert(const std::string&, const std::string&, const std::string&, const std::string&,
                             AlertCallback callback) override {
        kept = std::move(callback);  // a late answer from the device must not count twice
        return TivraConstants::Fail;
    }
};

TEST_F(ConsentTest, ARefusedAlertAnswersFalseOnceAfterTheCall) {
    auto device = std::make_shared<RefusingDevice>();
    // Replaces the scripted device for this test. The null at the end takes it out again, so that
    // it doesn't stay installed after the test.
    TivraPlatform::NativeInterface::SetImplementation(device);
    std::vector<bool> answers;
    EXPECT_EQ(Platform::SystemAlert("Account Deleted", "Gone", "Quit Game", "",
                                    [&](bool positive) { answers.push_back(positive); }),
              TivraConstants::Fail);
    EXPECT_TRUE(answers.empty()) << "never from inside the call";
    // The answer for a refused alert is queued on the scheduler, so it arrives at the drain and
    // not while SystemAlert is still on the stack.
    engine::Scheduler::DrainForTests();
    EXPECT_EQ(answers, std::vector<bool>{false});
    // The device now answers true after the caller has already been told false. The caller must
    // hear one answer per alert, so this one is dropped, even after another drain.
    if (device->kept) device->kept(true);
    engine::Scheduler::DrainForTests();
    EXPECT_EQ(answers, std::vector<bool>{false});
    TivraPlatform::NativeInterface::SetImplementation(nullptr);
}

TEST_F(ConsentTest, TheBaseAlertIsNotImplementedAndAnswersFalseOnceLater) {
    // With no device installed the base implementation takes the call. It returns Fail and logs
    // the title, and the caller still gets its one false answer at the next drain.
    TivraPlatform::NativeInterface::SetImplementation(nullptr);
    std::vector<bool> answers;
    EXPECT_EQ(Platform::SystemAlert("Quit?", "Really", "Yes", "No", [&](bool a) { answers.push_back(a); }),
              TivraConstants::Fail);
    EXPECT_EQ(LinesWith("SystemAlert Quit? Fail : Not Impl.").size(), 1u);
    EXPECT_TRUE(answers.empty()) << "never inside the call";
    engine::Scheduler::DrainForTests();
    EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(ConsentTest, AnAlertRecordsTheRecoverPointOnceTheContextExists) {
    EXPECT_EQ(Platform::SetRecoverPoint("alert"), TivraConstants::Fail) << "no context yet";
    // Recover points are kept on the initialized context, which is why the call above had nowhere
    // to store one and returned Fail.
    auto context = std::make_shared<TivraPlatform::PlatformContext>();
    assets_.Write("tivraplatform.configuration.json", R"({"bundle":"com.test.app"})");
    context->Initialize();
    // The alert call sets the recover point by itself; the test passes no callback and never names
    // the point here.
    Platform::SystemAlert("Title", "Message", "OK", "", nullptr);
    EXPECT_EQ(context->recoverPoint(), std::optional<std::string>("alert"));
    // An empty text is complained about but still stored as a value, which is not the same as
    // none. Clearing takes nullopt, as below.
    Platform::SetRecoverPoint("");
    EXPECT_EQ(context->recoverPoint(), std::optional<std::string>(""));
    EXPECT_TRUE(ForwardedContains("Platform.SetRecoverPoint is null or empty"));
    Platform::SetRecoverPoint(std::nullopt);
    EXPECT_FALSE(context->recoverPoint().has_value());
}

TEST_F(ConsentTest, SafeCallbackCallsWhenPresentAndSwallowsFailures) {
    std::function<void()> none;
    // An empty function counts as nothing to do and gives Success, so callers need no check of
    // their own.
    EXPECT_EQ(Platform::SafeCallback(none), TivraConstants::Success);
    int got = 0;
    std::function<void(int)> one = [&](int v) { got = v; };
    EXPECT_EQ(Platform::SafeCallback(one, 7), TivraConstants::Success);
    EXPECT_EQ(got, 7);
    // A plain lambda is accepted as well as a std::function. Its exception is logged and turned
    // into Fail instead of reaching the caller.
    auto two = [](int, const std::string&) { throw std::runtime_error("callback broke"); };
    EXPECT_EQ(Platform::SafeCallback(two, 1, std::string("x")), TivraConstants::Fail);
    EXPECT_TRUE(ForwardedContains("callback broke"));
}

TEST_F(ConsentTest, BroadcastReachesEveryActiveRootTree) {
    std::vector<std::string> received;
    engine::GameObject* root = engine::GameObject::Create("Root");
    engine::GameObject* child = engine::GameObject::Create("Child", root->transform());
    engine::GameObject* other = engine::GameObject::Create("Other");
    for (engine::GameObject* go : {root, child, other}) {
        auto* c = go->AddComponent<Receiver>();
        // Copied into the handler by value, because the handler runs long after this loop variable
        // is gone.
        std::string name = go->GetName();
        c->RegisterMessage("OnAppVersionChanged", [&received, name](const std::any& arg) {
            // The cast throws unless the broadcast carries exactly a vector of strings, so sender
            // and receiver have to agree on the type.
            auto versions = std::any_cast<std::vector<std::string>>(arg);
            received.push_back(name + ":" + versions.at(0) + ">" + versions.at(1));
        });
    }
    // It has a handler like the others, but as an inactive root it must not be visited. The root
    // and its child are reached, parent first.
    other->SetActive(false);
    EXPECT_EQ(Platform::BroadcastMessage("OnAppVersionChanged", std::vector<std::string>{"1", "2"}),
              TivraConstants::Success);
    EXPECT_EQ(received, (std::vector<std::string>{"Root:1>2", "Child:1>2"}));
    // A message without a receiver is not an error.
    EXPECT_EQ(Platform::BroadcastMessage("Nobody", std::any()), TivraConstants::Success);
}

}  // namespace
