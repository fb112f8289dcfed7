// Interstitial and rewarded ads: a load answered after the configured delay, then one show
// as a panel in the game window, its events raised as the SDK raises them.
#include <atomic>
#include <mutex>

#include "engine/core/Clock.h"
#include "engine/core/MainThread.h"
#include "sdk/admob/AdPanel.h"
#include "sdk/admob/MobileAds.h"
#include "sdk/admob/StandInCore.h"

namespace AdMob {

// The state shared between an ad object and the work queued for it. The ad holds it strongly and
// it refers back weakly through `owner`, so the two don't keep each other alive.
struct FullScreenState {
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    Core::Served served;
    double loadedAt = 0;
    // Set once a show has passed its checks and never cleared, so one fill gives at most one
    // panel.
    bool shown = false;
    // Atomic because Destroy sets it on the calling thread, while a queued event may be reading it
    // on another.
    std::atomic<bool> destroyed{false};
    std::weak_ptr<FullScreenAd> owner;

    // Raises an event of the ad, unless it was destroyed or released by then.
    template <typename F>
    static void Emit(const std::shared_ptr<FullScreenState>& state, F raise, int delayMs = 0) {
        // A queued event holds the state only weakly and makes its checks when it runs, not when
        // it is queued. Locking `owner` then keeps the ad alive until its handlers return.
        std::weak_ptr<FullScreenState> weak = state;
        Core::RaiseAfterUnscaled(
            [weak, raise] {
                auto s = weak.lock();
                if (!s || s->destroyed) return;
                if (auto ad = s->owner.lock()) raise(*ad);
            },
            delayMs);
    }

    static void FailToShow(const std::shared_ptr<FullScreenState>& state, int code, std::string message) {
        AdError error{code, std::move(message)};
        Emit(state, [error](FullScreenAd& ad) { ad.OnAdFullScreenContentFailed.Raise(error); });
    }

    static void Show(const std::shared_ptr<FullScreenState>& state,
                     std::function<void(const Reward&)> reward);
    template <typename Ad>
    static void Load(AdFormat format, const std::string& adUnitId, const AdRequest& request,
                     std::function<void(std::shared_ptr<Ad>, std::optional<LoadAdError>)> callback);
};

template <typename Ad>
void FullScreenState::Load(AdFormat format, const std::string& adUnitId, const AdRequest& request,
                           std::function<void(std::shared_ptr<Ad>, std::optional<LoadAdError>)> callback) {
    // The fill is drawn from the engine's random source, which is the main thread's.
    if (!engine::MainThread::IsCurrent()) {
        // The load queues itself again with the same arguments, so the configured delay starts
        // counting on the main thread. The lambda is mutable so that the callback can be moved on.
        MobileAdsEventExecutor::ExecuteInUpdate(
            [format, adUnitId, request, callback = std::move(callback)]() mutable {
                Load<Ad>(format, adUnitId, request, std::move(callback));
            });
        return;
    }
    // Fill or failure is settled here, at the request; the delay only holds back the answer.
    Core::Served served = Core::DecideLoad(adUnitId, format, request);
    const int delay = Core::CurrentSettings().loadDelayMs;
    Core::Raise(
        [format, adUnitId, served, callback = std::move(callback)] {
            if (!callback) return;
            if (served.error) {
                callback(nullptr, served.error);
                return;
            }
            auto state = std::make_shared<FullScreenState>();
            state->format = format;
            state->adUnitId = adUnitId;
            state->served = served;
            // The age counts from the delivery of the answer, not from the request, so the load
            // delay uses up none of the expiry time.
            state->loadedAt = engine::Clock::MonotonicSeconds();
            // The constructor is not public and is reached through friendship, which
            // std::make_shared would not have.
            auto ad = std::shared_ptr<Ad>(new Ad(state));
            // Must come before the callback: the callback may show the ad at once, and Emit finds
            // the ad only through `owner`.
            state->owner = ad;
            callback(ad, std::nullopt);
        },
        delay);
}

void FullScreenState::Show(const std::shared_ptr<FullScreenState>& state,
                           std::function<void(const Reward&)> reward) {
    // The panel is built on the main thread, wherever the show was asked.
    if (!engine::MainThread::IsCurrent()) {
        MobileAdsEventExecutor::ExecuteInUpdate([state, reward] { Show(state, reward); });
        return;
    }
    if (state->destroyed) return FailToShow(state, kShowErrorNotReady, "The ad has been destroyed.");
    if (state->shown) return FailToShow(state, kShowErrorAdReused, "The ad has already been shown.");
    // Refused before `shown` is set, so the same ad can still be shown after the other panel has
    // gone, provided it has not expired by then.
    if (AdPanel::Visible())
        return FailToShow(state, kShowErrorAnotherAdShowing, "Another full-screen ad is being shown.");
    const StandInSettings settings = Core::CurrentSettings();
    // The limit itself counts as expired, in step with the `<` in CanShowAd. With expirySeconds at
    // 3600, an ad aged 3599.9 s shows and one aged exactly 3600 s does not.
    if (engine::Clock::MonotonicSeconds() - state->loadedAt >= settings.expirySeconds)
        return FailToShow(state, kShowErrorNotReady, "The ad has expired.");
    // Asked for only after the checks above, so a refused show does not take a script. Without one
    // the defaults of ShowScript apply.
    const ShowScript script = Core::TakeShowScript(state->adUnitId).value_or(ShowScript{});
    if (script.failToShow) return FailToShow(state, kShowErrorInternal, "Scripted show failure.");
    state->shown = true;

    // The reward does not go through Emit: it depends on neither `destroyed` nor `owner`, so it
    // still arrives if the ad object is released while the panel is up.
    auto earn = [state, reward](int delayMs) {
        Core::RaiseAfterUnscaled(
            [reward] {
                if (reward) reward(Reward{});
            },
            delayMs);
    };
    PanelEvents events;
    events.clicked = [state] { Emit(state, [](FullScreenAd& ad) { ad.OnAdClicked.Raise(); }); };
    // The sign of rewardAfterCloseMs picks the moment of the reward. At -1 it is raised when the
    // panel's timer ends; at 500 the timer's end raises nothing and the reward follows 500 ms
    // after the close.
    if (state->format == AdFormat::Rewarded && script.rewardAfterCloseMs < 0)
        events.rewardEarned = [earn] { earn(0); };
    events.closed = [state, script, earn] {
        // Drops the closed event and also a reward due after the close; a reward raised at the
        // timer's end is not affected.
        if (script.lostClose) return;
        // Both delays count from the panel's closing, not from each other. With closedAfterCloseMs
        // at 300 and rewardAfterCloseMs at 100, the reward is due 200 ms before the closed event.
        Emit(
            state, [](FullScreenAd& ad) { ad.OnAdFullScreenContentClosed.Raise(); },
            std::max(0, script.closedAfterCloseMs));
        if (state->format == AdFormat::Rewarded && script.rewardAfterCloseMs >= 0)
            earn(script.rewardAfterCloseMs);
    };
    AdPanel::Present(state->format == AdFormat::Interstitial ? PanelKind::Interstitial : PanelKind::Rewarded,
                     std::move(events));
    Emit(state, [](FullScreenAd& ad) { ad.OnAdFullScreenContentOpened.Raise(); });
    Core::RecordImpression(state->adUnitId, state->format, state->served);
    Emit(state, [](FullScreenAd& ad) { ad.OnAdImpressionRecorded.Raise(); });
    // noPaid leaves out only the paid event; the impression has been recorded by now. A negative
    // paidAfterOpenMs counts as 0.
    if (!script.noPaid) {
        const AdValue value = Core::PaidValue(state->served.source);
        Emit(
            state, [value](FullScreenAd& ad) { ad.OnAdPaid.Raise(value); },
            std::max(0, script.paidAfterOpenMs));
    }
}

FullScreenAd::FullScreenAd(std::shared_ptr<FullScreenState> state) : state_(std::move(state)) {}

FullScreenAd::~FullScreenAd() = default;

// Makes only the checks that concern the ad itself. Show can still fail after a true here, when
// another panel is up or the script says so.
bool FullScreenAd::CanShowAd() const {
    if (state_->destroyed || state_->shown) return false;
    return engine::Clock::MonotonicSeconds() - state_->loadedAt < Core::CurrentSettings().expirySeconds;
}

// Only sets the flag: Emit drops the events still queued, but a panel already on screen is not
// taken down.
void FullScreenAd::Destroy() {
    state_->destroyed = true;
}

std::optional<ResponseInfo> FullScreenAd::GetResponseInfo() const {
    if (state_->destroyed) return std::nullopt;
    return state_->served.info;
}

const std::string& FullScreenAd::adUnitId() const {
    return state_->adUnitId;
}

void InterstitialAd::Load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback) {
    FullScreenState::Load<InterstitialAd>(AdFormat::Interstitial, adUnitId, request, std::move(callback));
}

void InterstitialAd::Show() {
    // No handler is needed, since both reward paths in FullScreenState::Show are taken only for
    // the Rewarded format.
    FullScreenState::Show(state_, nullptr);
}

void RewardedAd::Load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback) {
    FullScreenState::Load<RewardedAd>(AdFormat::Rewarded, adUnitId, request, std::move(callback));
}

void RewardedAd::Show(std::function<void(const Reward&)> userEarnedReward) {
    FullScreenState::Show(state_, std::move(userEarnedReward));
}

}  // namespace AdMob
