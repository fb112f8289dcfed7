// Both close-callback resolvers, one table of show stories run on each: the callback runs
// once, from the network when its close comes within the delay after the app's return, or
// from the resolver with the fallback result when it does not.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ads/ClosedCallbackSafeResolvers.h"
#include "engine/core/Time.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "tests/ads/AdTestWorld.h"

namespace {

using TivraModule::TivraConstants;
using TivraPlatform::ApplicationEventHelper;

// Each kind hands the typed tests one resolver with its result type. Other has to differ from
// Fallback, because the value recorded is what tells a network result or a replaced one from the
// resolver's own. Name is the prefix looked for in the log.
struct InterstitialKind {
    using Resolver = Ads::AdManagerInterstitialClosedCallbackSafeResolver;
    using Result = Ads::Interstitial::Result;
    static constexpr Result Fallback = Result::CLOSED;
    static constexpr Result Other = Result::CLICKED;
    static constexpr const char* Name = "AdManagerInterstitialClosedCallbackSafeResolver";
};
struct VideoKind {
    using Resolver = Ads::AdManagerVideoClosedCallbackSafeResolver;
    using Result = Ads::Video::Result;
    static constexpr Result Fallback = Result::COMPLETE_SHOW;
    static constexpr Result Other = Result::USER_CANCELED;
    static constexpr const char* Name = "AdManagerVideoClosedCallbackSafeResolver";
};

template <typename Kind>
class ResolverTest : public ads_testing::AdTest {
  protected:
    using Resolver = typename Kind::Resolver;
    using Result = typename Kind::Result;

    // What the callback's owner saw, in order.
    std::vector<std::string> calls_;
    // The callback keeps a pointer to the fixture, so it must not run once the test is over. Each
    // call adds the owner's name and the number of the result, which shows both who was called and
    // with what.
    typename Resolver::Callback Recorder(const std::string& who) {
        return [this, who](Result result) {
            calls_.push_back(who + ":" + std::to_string(static_cast<int>(result)));
        };
    }
    static std::string Fallback(const std::string& who) {
        return who + ":" + std::to_string(static_cast<int>(Kind::Fallback));
    }
    // The dot is part of the text looked for, so "Register" does not count the "UnRegister" line.
    std::size_t Lines(const std::string& msg) const { return Count(std::string(Kind::Name) + "." + msg); }
    // The network's own close: the owner resolves first, then handles the result.
    void RealClose(const std::string& who, Result result) {
        Resolver::SetResolved();
        // Written straight to the list and not through the stored callback, so any further entry
        // must have come from the resolver.
        calls_.push_back(who + ":" + std::to_string(static_cast<int>(result)));
    }
    // No game time passes between the two events, so time measured after this call is time since
    // the return.
    void PauseAndResume() {
        ApplicationEventHelper::DeliverPause(true);
        ApplicationEventHelper::DeliverPause(false);
    }
    void GameSeconds(double seconds) { pump_.Seconds(seconds); }
};

using Kinds = ::testing::Types<InterstitialKind, VideoKind>;
TYPED_TEST_SUITE(ResolverTest, Kinds);

TYPED_TEST(ResolverTest, ARealCloseWithinTheDelayIsTheOnlyCall) {
    using R = typename TestFixture::Resolver;
    EXPECT_EQ(R::SetCallback(this->Recorder("first"), TypeParam::Fallback, 2.0f), TivraConstants::Success);
    EXPECT_EQ(this->Lines("SetCallback registered, delay:2f"), 1u);
    EXPECT_EQ(this->Lines("Register"), 1u);
    EXPECT_TRUE(R::Instance().IsRegistered());
    this->PauseAndResume();
    EXPECT_EQ(this->Lines("OnApplicationPause paused:True"), 1u);
    EXPECT_EQ(this->Lines("OnApplicationPause paused:False"), 1u);
    EXPECT_EQ(this->Lines("Resolve wait"), 1u);
    // The resolver stops listening as soon as the wait begins, before any result is known. From
    // here time or a real close settles the show, not application events.
    EXPECT_EQ(this->Lines("UnRegister"), 1u);
    this->GameSeconds(0.5);
    // This close comes 0.5 s into the 2 s delay. The 3 s that follow reach 3.5 s, well past the
    // moment the fallback would have come.
    this->RealClose("net", TypeParam::Other);
    this->GameSeconds(3);
    EXPECT_EQ(this->calls_,
              std::vector<std::string>{"net:" + std::to_string(static_cast<int>(TypeParam::Other))});
    // The wait still runs to its end and logs it after a real close, but with the callback already
    // taken away it has nothing to call.
    EXPECT_EQ(this->Lines("Resolve wait done"), 1u);
}

TYPED_TEST(ResolverTest, NoCloseGivesTheFallbackOnceTwoSecondsAfterTheReturn) {
    using R = typename TestFixture::Resolver;
    R::SetCallback(this->Recorder("first"), TypeParam::Fallback, 2.0f);
    this->GameSeconds(5);  // while the ad shows nothing happens
    ApplicationEventHelper::DeliverPause(true);
    // Time spent paused does not use up the delay, which starts at the return.
    this->GameSeconds(5);
    EXPECT_TRUE(this->calls_.empty());
    ApplicationEventHelper::DeliverPause(false);
    // 1.9 s is just short of the 2 s delay, and the next 0.2 s reach 2.1 s, just past it.
    this->GameSeconds(1.9);
    EXPECT_TRUE(this->calls_.empty());
    this->GameSeconds(0.2);
    EXPECT_EQ(this->calls_, std::vector<std::string>{this->Fallback("first")});
    this->GameSeconds(3);
    EXPECT_EQ(this->calls_.size(), 1u);
    EXPECT_FALSE(R::Instance().HasCallback());

    // The network's late close is a second call its owner must ignore.
    this->RealClose("net", TypeParam::Other);
    // SetResolved with no callback held adds no call of its own. The second entry is the one
    // RealClose writes itself.
    EXPECT_EQ(this->calls_.size(), 2u);
}

TYPED_TEST(ResolverTest, ResolvedWhileGuardingLeavesTheListenersAndSeesNoResume) {
    using R = typename TestFixture::Resolver;
    R::SetCallback(this->Recorder("first"), TypeParam::Fallback, 2.0f);
    EXPECT_EQ(ApplicationEventHelper::ListenerCount(), 1u);
    this->RealClose("net", TypeParam::Other);
    EXPECT_FALSE(R::Instance().IsRegistered());
    EXPECT_EQ(ApplicationEventHelper::ListenerCount(), 0u);
    this->PauseAndResume();
    this->GameSeconds(3);
    // No line at all for the pause shows that the resolver had left the listeners, not that it
    // heard the event and ignored it.
    EXPECT_EQ(this->Lines("OnApplicationPause"), 0u);
    EXPECT_EQ(this->Lines("Resolve wait"), 0u);
    EXPECT_EQ(this->calls_.size(), 1u);
}

TYPED_TEST(ResolverTest, ASecondCallbackWhileGuardingIsRefusedAndTheFirstStays) {
    using R = typename TestFixture::Resolver;
    R::SetCallback(this->Recorder("first"), TypeParam::Fallback, 2.0f);
    // Refused because the first callback is still waiting for a pause. The second brings a
    // different result, so a resolver that mixed the two would show up in the final entry.
    EXPECT_EQ(R::SetCallback(this->Recorder("second"), TypeParam::Other, 2.0f), TivraConstants::Fail);
    EXPECT_EQ(this->Lines("SetCallback already registered"), 1u);
    this->PauseAndResume();
    this->GameSeconds(2.5);
    EXPECT_EQ(this->calls_, std::vector<std::string>{this->Fallback("first")});
}

TYPED_TEST(ResolverTest, ANewShowWhileWaitingReplacesTheCallbackAndItsResult) {
    using R = typename TestFixture::Resolver;
    R::SetCallback(this->Recorder("first"), TypeParam::Fallback, 2.0f);
    this->PauseAndResume();
    this->GameSeconds(1);
    // Accepted this time because the return has already ended the listening, although the first
    // callback has not yet run.
    EXPECT_EQ(R::SetCallback(this->Recorder("second"), TypeParam::Other, 2.0f), TivraConstants::Success);
    EXPECT_EQ(this->Count(std::string(TypeParam::Name) + ".SetCallback _cachedCallback already registered"),
              1u);
    // The wait already running delivers the new callback when its delay ends.
    this->GameSeconds(1.2);
    // The clock stands at 1 + 1.2 = 2.2 s after the return. A delay started afresh by the second
    // callback would end at 3 s, so this entry proves that the first wait was kept.
    EXPECT_EQ(this->calls_,
              std::vector<std::string>{"second:" + std::to_string(static_cast<int>(TypeParam::Other))});
}

TYPED_TEST(ResolverTest, ACallbackThatStartsTheNextShowKeepsItGuarded) {
    using R = typename TestFixture::Resolver;
    R::SetCallback(
        [this](typename TestFixture::Result) {
            // Registers from inside the resolver's own call, while that call is still running.
            R::SetCallback(this->Recorder("next"), TypeParam::Other, 2.0f);
        },
        TypeParam::Fallback, 2.0f);
    this->PauseAndResume();
    this->GameSeconds(2.5);
    // A resolver that cleared its stored callback after the call, without looking for a new one,
    // would wipe out the next show here.
    EXPECT_TRUE(R::Instance().HasCallback());
    EXPECT_TRUE(R::Instance().IsRegistered());
    this->PauseAndResume();
    this->GameSeconds(2.5);
    EXPECT_EQ(this->calls_,
              std::vector<std::string>{"next:" + std::to_string(static_cast<int>(TypeParam::Other))});
}

TYPED_TEST(ResolverTest, FocusAndQuitDoNothing) {
    using R = typename TestFixture::Resolver;
    R::SetCallback(this->Recorder("first"), TypeParam::Fallback, 2.0f);
    ApplicationEventHelper::DeliverFocus(false);
    ApplicationEventHelper::DeliverFocus(true);
    ApplicationEventHelper::DeliverQuit();
    // Longer than the delay, yet nothing fires: without a pause and return no wait starts, and the
    // callback stays guarded.
    this->GameSeconds(3);
    EXPECT_TRUE(this->calls_.empty());
    EXPECT_TRUE(R::Instance().IsRegistered());
    EXPECT_TRUE(R::Instance().HasCallback());
}

TYPED_TEST(ResolverTest, AThrowingCallbackIsLoggedAndKept) {
    using R = typename TestFixture::Resolver;
    int calls = 0;
    R::SetCallback(
        [&](typename TestFixture::Result) {
            ++calls;
            throw std::runtime_error("owner broke");
        },
        TypeParam::Fallback, 2.0f);
    this->PauseAndResume();
    this->GameSeconds(2.5);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(this->Count("owner broke"), 1u);
    // A callback that throws is not counted as delivered, so it stays stored, but it is not tried
    // again by itself.
    EXPECT_TRUE(R::Instance().HasCallback());
    EXPECT_FALSE(R::Instance().IsRegistered());
    // Dropping the kept callback matters here, since it refers to a counter that is local to this
    // test.
    R::SetResolved();
    EXPECT_FALSE(R::Instance().HasCallback());
}

}  // namespace
