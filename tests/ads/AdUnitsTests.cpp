// The unit bases as a network implementation and the ad manager use them: Create checks
// its arguments, asks the last factory added, and hands the unit its listener; the daily
// limit settings; the status records.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ads/AdUnits.h"
#include "ads/VideoLimitManager.h"
#include "foundation/time/DateTime.h"
#include "tests/ads/AdTestWorld.h"

namespace {

using Ads::AdManager;
using Ads::AdSize;
using Ads::Banner;
using Ads::Interstitial;
using Ads::Video;

// A banner whose hooks answer with constants, so what a test sees beyond them comes from the
// Banner base and from Create. The id tells which factory built the unit.
class RecordingBanner final : public Banner {
  public:
    explicit RecordingBanner(std::string id) : id(std::move(id)) {}
    std::string id;
    std::int32_t Reload() override { return 0; }
    std::int32_t Initialize() override { return 0; }
    std::int32_t Load(std::function<void(bool)>) override { return 0; }
    std::int32_t GetBannerHeightInPixel() override { return 50; }
    std::int32_t Show() override { return 0; }
    std::int32_t Destroy() override { return 0; }
    std::int32_t Hide() override { return 0; }
    // Fixed to true so that the public IsVisible(), called on a created banner below, has a known
    // answer to pass on.
    bool IsVisibleImpl() const override { return true; }
    bool IsLoadableImpl() override { return true; }
    bool IsLoadedImpl() override { return false; }
    bool IsHiddenImpl() override { return false; }
};

// An interstitial that counts as loaded for any zone until throwOnLoaded is set. The hooks return
// 0 or true, which leaves the exception as the one way this unit can disturb its base class.
class RecordingInterstitial final : public Interstitial {
  public:
    bool throwOnLoaded = false;
    // The tests call the public IsLoaded(zone), which reaches this hook. The hook may throw
    // because the base has to turn the exception into an answer.
    bool IsLoadedImpl(const std::string&) override {
        if (throwOnLoaded) throw std::runtime_error("network gone");
        return true;
    }
    bool IsLoadableImpl() override { return true; }
    std::int32_t Initialize() override { return 0; }
    std::int32_t Load(std::function<void(bool)>) override { return 0; }
    std::int32_t Show(const std::string&, std::function<void()>, ClosedCallback) override { return 0; }
    std::int32_t Destroy() override { return 0; }
    std::string GetNetworkAdapterName() override { return "test"; }
};

// The video counterpart of RecordingInterstitial. Its load hook takes no zone, since a video
// carries its own zoneId. Two tests build it directly instead of through Video::Create, so nothing
// that Create fills in may be expected there.
class RecordingVideo final : public Video {
  public:
    bool throwOnLoaded = false;
    std::int32_t Destroy() override { return 0; }
    bool IsLoadedImpl() override {
        if (throwOnLoaded) throw std::runtime_error("network gone");
        return true;
    }
    bool IsLoadableImpl() override { return true; }
    std::int32_t Initialize() override { return 0; }
    std::int32_t Load(std::function<void(bool)>) override { return 0; }
    std::int32_t Show(const std::string&, std::function<void()>, ClosedCallback) override { return 0; }
    bool IsAvailableImpl() override { return true; }
    std::string GetNetworkAdapterName() override { return "test"; }
};

// Adds nothing to AdTest; it gives the suite its own name and passes on the helpers for logged
// lines, Count and Logged.
class AdUnitsTest : public ads_testing::AdTest {};

// The enum numbers and names are pinned as literal values, so reordering an enum or renaming an
// entry fails here even if the rest still compiles.
TEST_F(AdUnitsTest, TheKindsKeepTheirNumbersAndNames) {
    EXPECT_EQ(static_cast<int>(AdManager::AdType::VIDEO), 3);
    EXPECT_EQ(static_cast<int>(Interstitial::Result::NOT_LOADED), 4);
    EXPECT_EQ(static_cast<int>(Video::Result::DAILY_LIMIT_REACHED), 5);
    EXPECT_EQ(static_cast<int>(Video::AdShowStatus::NOT_SHOWABLE), 2);
    EXPECT_STREQ(Ads::ToString(AdManager::AdType::INTERSTITIAL), "INTERSTITIAL");
    // Names are matched with their case: "video" gives no type although VIDEO exists, and "banner"
    // below gives no size.
    EXPECT_EQ(Ads::AdTypeFromName("video"), std::nullopt);
    EXPECT_EQ(Ads::AdSizeFromText("IABBanner"), AdSize::IABBanner);
    // A size may also be given as the text of its number. "3" is IABBanner, while "7" belongs to
    // no size and gives nothing.
    EXPECT_EQ(Ads::AdSizeFromText("3"), AdSize::IABBanner);
    EXPECT_EQ(Ads::AdSizeFromText("banner"), std::nullopt);
    EXPECT_EQ(Ads::AdSizeFromText("7"), std::nullopt);
}

TEST_F(AdUnitsTest, TheLimitIsReachedAtEquality) {
    struct Case {
        int count, limit;
        bool reached;
    };
    // The test is count >= limit: 2 of 3 is still open, 3 of 3 is reached. With a limit of 0 it is
    // reached before the first video, since 0 >= 0.
    for (const Case& c : {Case{2, 3, false}, Case{3, 3, true}, Case{4, 3, true}, Case{0, 0, true}}) {
        Video::AdShowStatusResult result;
        result.todayAdExposureCount = c.count;
        result.maxAdExposureCount = c.limit;
        EXPECT_EQ(result.IsVideoExposureLimitReached(), c.reached) << c.count << "/" << c.limit;
    }
}

TEST_F(AdUnitsTest, TheRemoteLimitWinsOverTheConfiguredOneWhichWinsOverTheDefault) {
    // The sources are added from weakest to strongest. 999 holds only while neither the static
    // configured limit nor the preference is set, so this expectation has to come first.
    EXPECT_EQ(AdManager::RewardDailyLimit(), 999);
    AdManager::AdconfigRewardDailyLimit = 5;
    EXPECT_EQ(AdManager::RewardDailyLimit(), 5);
    // The configured 5 stays in place, so the 3 read next shows that the preference takes
    // precedence over it.
    engine::PlayerPrefs::SetInt(AdManager::RewardDailyLimitKey, 3);
    EXPECT_EQ(AdManager::RewardDailyLimit(), 3);
}

TEST_F(AdUnitsTest, CreateRefusesMissingArgumentsWithItsMessages) {
    const std::vector<std::string> none;
    struct Case {
        // The call is wrapped in a function because Create logs when it runs; the loop must read
        // the line count before that.
        std::function<bool()> create;
        std::string message;
    };
    // An empty type or key counts as missing. For the placement ids, the empty list "none" is a
    // valid argument and only nullopt is refused.
    const Case cases[] = {
        {[] { return Banner::Create("", "key", AdSize::Banner, true) == nullptr; }, "Fail - stype is null"},
        {[] { return Banner::Create("admob", "", AdSize::Banner, true) == nullptr; }, "Fail - key1 is null"},
        {[&] { return Interstitial::Create("", "key", none) == nullptr; }, "stype is null"},
        {[&] { return Interstitial::Create("admob", "", none) == nullptr; }, "key1 is null"},
        {[] { return Interstitial::Create("admob", "key", std::nullopt) == nullptr; }, "pID is null"},
        {[&] { return Video::Create("", "key", none) == nullptr; }, "stype is null"},
        {[&] { return Video::Create("admob", "", none) == nullptr; }, "key1 is null"},
        {[] { return Video::Create("admob", "key", std::nullopt) == nullptr; }, "pID is null"},
    };
    // With an interstitial factory registered, a null interstitial cannot be blamed on a missing
    // factory; the argument check must have refused it.
    Interstitial::CreateInstance().Add([](auto&&...) { return std::make_shared<RecordingInterstitial>(); });
    for (const Case& c : cases) {
        // Interstitial and Video log the same texts, so a plain look-up would already be satisfied
        // by an earlier case. Comparing with the count before the call proves that this call wrote
        // its own line.
        std::size_t before = Count(c.message);
        EXPECT_TRUE(c.create()) << c.message;
        EXPECT_EQ(Count(c.message), before + 1) << c.message;
    }
}

TEST_F(AdUnitsTest, WithoutAFactoryThereIsNoUnitAndTheTypeIsNamed) {
    EXPECT_EQ(Banner::Create("admob", "ca-key", AdSize::Banner, true), nullptr);
    EXPECT_EQ(Interstitial::Create("admob", "ca-key", std::vector<std::string>{}), nullptr);
    EXPECT_EQ(Video::Create("unity", "ca-key", std::vector<std::string>{}), nullptr);
    // The banner and the interstitial both asked for admob, which makes two lines; the video asked
    // for unity and is checked on its own below.
    EXPECT_EQ(Count("Fail - UnknownType admob"), 2u);
    EXPECT_TRUE(Logged("Fail - UnknownType admob or key ca-key"));
    EXPECT_TRUE(Logged("Fail - UnknownType unity"));
}

TEST_F(AdUnitsTest, TheLastFactoryAddedMakesTheUnitAndOnlyItIsAsked) {
    std::vector<std::string> asked;
    // Add returns a handle, kept here because Remove needs it at the end of the test.
    auto first = Banner::CreateInstance().Add([&](const std::string&, bool, const std::string&, AdSize) {
        asked.push_back("first");
        return std::make_shared<RecordingBanner>("first");
    });
    Banner::CreateInstance().Add(
        [&](const std::string& stype, bool onBottom, const std::string& key, AdSize size) {
            asked.push_back("second " + stype + " " + key + " " + Ads::ToString(size) +
                            (onBottom ? " bottom" : " top"));
            return std::make_shared<RecordingBanner>("second");
        });
    std::shared_ptr<Banner> banner = Banner::Create("admob", "ca-key", AdSize::AdaptiveBanner, false);
    ASSERT_NE(banner, nullptr);
    // The cast holds because both factories of this test build a RecordingBanner.
    EXPECT_EQ(static_cast<RecordingBanner&>(*banner).id, "second");
    // Comparing the whole list also proves that the first factory was not asked as a fallback. The
    // entry ends in "top" because Create was called with false for the bottom position.
    EXPECT_EQ(asked, std::vector<std::string>{"second admob ca-key AdaptiveBanner top"});
    EXPECT_FALSE(banner->bannerOnBottom);
    // The factory passed nothing but an id to the unit, so its listener was attached on the base
    // class's side.
    EXPECT_NE(banner->admanagerCallback, nullptr);
    EXPECT_EQ(banner->adType, AdManager::AdType::BANNER);
    EXPECT_TRUE(banner->IsVisible());
    EXPECT_TRUE(Logged("Banner :: RecordingBanner] Banner.Create"));

    // Two factories were added and the handle takes out the first, which leaves a count of 1.
    Banner::CreateInstance().Remove(first);
    EXPECT_EQ(Banner::CreateInstance().Count(), 1u);
}

TEST_F(AdUnitsTest, AnEmptyPlacementListStillCreatesAndVideosTakeTheirKeyAsZone) {
    // The generic lambda ignores its arguments, so the same form fits the differing factory
    // signatures of interstitials and videos.
    Interstitial::CreateInstance().Add([](auto&&...) { return std::make_shared<RecordingInterstitial>(); });
    Video::CreateInstance().Add([](auto&&...) { return std::make_shared<RecordingVideo>(); });
    std::shared_ptr<Interstitial> interstitial =
        Interstitial::Create("admob", "ca-i", std::vector<std::string>{});
    ASSERT_NE(interstitial, nullptr);
    EXPECT_NE(interstitial->admanagerCallback, nullptr);

    std::shared_ptr<Video> one = Video::Create("admob", "ca-v1", std::vector<std::string>{"p"});
    std::shared_ptr<Video> two = Video::Create("admob", "ca-v2", std::vector<std::string>{});
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // The zone is the key, not the placement: the first video was given the placement "p" and
    // still answers "ca-v1".
    EXPECT_EQ(one->zoneId, "ca-v1");
    EXPECT_EQ(two->zoneId, "ca-v2");
    EXPECT_NE(one->admanagerCallback, nullptr);
    ASSERT_NE(one->videoLimitManager, nullptr);
    // Both videos are alive at this point, so different addresses mean that the limit manager is
    // not shared between them.
    EXPECT_NE(one->videoLimitManager.get(), two->videoLimitManager.get());
    EXPECT_TRUE(Logged("Video :: admob:ca-v1] Video.Create Done"));
}

TEST_F(AdUnitsTest, StatusRecordsCarryTheCountTheLimitAndTheirVerdict) {
    // No remote preference is set in this test, so the configured 4 is the limit that the records
    // must show.
    AdManager::AdconfigRewardDailyLimit = 4;
    engine::PlayerPrefs::SetInt(Ads::VideoLimitManager::TodayVideoExposureCountKey, 1);
    RecordingVideo video;
    // The two calls differ in their verdict only. With 1 of 4 videos used, the second record still
    // says DAILY_LIMIT_REACHED, so the status is not worked out from the count.
    Video::AdShowStatusResult standard = video.SetDefaultAdShowStatusResult();
    Video::AdShowStatusResult reached = video.GetAdShowStatusResult();
    EXPECT_EQ(standard.adShowStatus, Video::AdShowStatus::NOT_SHOWABLE);
    EXPECT_EQ(reached.adShowStatus, Video::AdShowStatus::DAILY_LIMIT_REACHED);
    for (const auto& r : {standard, reached}) {
        EXPECT_EQ(r.todayAdExposureCount, 1);
        EXPECT_EQ(r.maxAdExposureCount, 4);
        // 09:30 UTC on the server clock.
        EXPECT_EQ(r.timeToNextAdReset.Hours(), 14);
        // From 09:30 to midnight it is 14 hours and 30 minutes. Minutes() gives the part beyond
        // the full hours, 30, not the total of 870.
        EXPECT_EQ(r.timeToNextAdReset.Minutes(), 30);
    }
}

TEST_F(AdUnitsTest, AFailureInsideIsLoadedAnswersFalse) {
    RecordingInterstitial interstitial;
    RecordingVideo video;
    // Both units answer true first, which proves that the hooks are reached and that the later
    // false comes from the exception.
    EXPECT_TRUE(interstitial.IsLoaded("zone"));
    EXPECT_TRUE(video.IsLoaded());
    interstitial.throwOnLoaded = true;
    video.throwOnLoaded = true;
    EXPECT_FALSE(interstitial.IsLoaded("zone"));
    EXPECT_FALSE(video.IsLoaded());
    // One line for each unit: the text of the exception is logged and not lost when the base
    // answers false.
    EXPECT_EQ(Count("network gone"), 2u);
}

}  // namespace
