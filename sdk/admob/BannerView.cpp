// The banner view: fills answered after the configured delay, the strip drawn while shown,
// a refresh at the configured interval, and an impression with its paid event the first
// time each fill is on screen. Its own state changes on the main thread; its events are
// raised as the SDK raises them.
#include <algorithm>
#include <mutex>
#include <set>

#include "engine/core/FrameLoop.h"
#include "engine/core/MainThread.h"
#include "engine/core/Time.h"
#include "sdk/admob/AdPanel.h"
#include "sdk/admob/MobileAds.h"
#include "sdk/admob/StandInCore.h"

namespace AdMob {

struct BannerState {
    // Held while an event is raised and while the view goes, so none reaches a dead view.
    std::recursive_mutex raising;
    BannerView* owner = nullptr;
    std::string adUnitId;
    AdSize size;
    AdPosition position = AdPosition::Bottom;
    // Main thread only from here.
    std::optional<Core::Served> current;
    bool impressed = false;
    bool visible = false;
    bool destroyed = false;
    AdRequest lastRequest;
    bool loading = false;
    double sinceRefresh = 0;
};

namespace {

std::set<std::shared_ptr<BannerState>>& Live() {
    static auto* live = new std::set<std::shared_ptr<BannerState>>();
    return *live;
}

template <typename F>
void Emit(const std::shared_ptr<BannerState>& state, F raise) {
    std::weak_ptr<BannerState> weak = state;
    Core::Raise([weak, raise] {
        auto s = weak.lock();
        if (!s) return;
        std::lock_guard lock(s->raising);
        if (s->owner != nullptr) raise(*s->owner);
    });
}

void UpdateStrip(const std::shared_ptr<BannerState>& s) {
    if (!s->visible || !s->current || s->destroyed) {
        BannerStrip::Hide(s.get());
        return;
    }
    std::weak_ptr<BannerState> weak = s;
    BannerStrip::Show(s.get(), s->size.WidthPixels(), s->size.HeightPixels(), s->position == AdPosition::Top,
                      [weak] {
                          // The landing page opens over the app and the player comes back.
                          auto state = weak.lock();
                          if (!state) return;
                          Emit(state, [](BannerView& view) { view.OnAdClicked.Raise(); });
                          Emit(state, [](BannerView& view) { view.OnAdFullScreenContentOpened.Raise(); });
                          Emit(state, [](BannerView& view) { view.OnAdFullScreenContentClosed.Raise(); });
                      });
    if (s->impressed) return;
    s->impressed = true;
    Core::RecordImpression(s->adUnitId, AdFormat::Banner, *s->current);
    Emit(s, [](BannerView& view) { view.OnAdImpressionRecorded.Raise(); });
    const AdValue value = Core::PaidValue(s->current->source);
    Emit(s, [value](BannerView& view) { view.OnAdPaid.Raise(value); });
}

void StartLoad(const std::shared_ptr<BannerState>& s, const AdRequest& request) {
    s->lastRequest = request;
    s->loading = true;
    s->sinceRefresh = 0;
    Core::Served served = Core::DecideLoad(s->adUnitId, AdFormat::Banner, request);
    std::weak_ptr<BannerState> weak = s;
    auto apply = [weak, served] {
        auto state = weak.lock();
        if (!state || state->destroyed) return;
        state->loading = false;
        if (served.error) {
            const AdError error = *served.error;
            Emit(state, [error](BannerView& view) { view.OnBannerAdLoadFailed.Raise(error); });
            return;
        }
        state->current = served;
        state->impressed = false;
        Emit(state, [](BannerView& view) { view.OnBannerAdLoaded.Raise(); });
        UpdateStrip(state);
    };
    // The view's own state is the main thread's, whichever thread the SDK answers on.
    const int delay = Core::CurrentSettings().loadDelayMs;
    Core::Raise([apply] { MobileAdsEventExecutor::ExecuteInUpdate(apply); }, delay);
}

void Refresh() {
    const double interval = Core::CurrentSettings().bannerRefreshSeconds;
    if (interval <= 0) return;
    for (const auto& s : std::set<std::shared_ptr<BannerState>>(Live())) {
        if (!s->visible || s->loading || !s->current || s->destroyed) continue;
        s->sinceRefresh += engine::Time::unscaledDeltaTime();
        if (s->sinceRefresh >= interval) StartLoad(s, s->lastRequest);
    }
}

void EnsureRefreshHook() {
    static const bool installed = [] {
        engine::FrameLoop::AddSystemHook(engine::FramePhase::Update, Refresh, 40);
        return true;
    }();
    (void)installed;
}

}  // namespace

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : state_(std::make_shared<BannerState>()) {
    state_->owner = this;
    state_->adUnitId = std::move(adUnitId);
    state_->size = size;
    state_->position = position;
    Live().insert(state_);
    EnsureRefreshHook();
}

BannerView::~BannerView() {
    Destroy();
}

namespace {
// The view's state is the main thread's: a call from elsewhere runs in the next update.
template <typename F>
bool OnMainThread(const std::shared_ptr<BannerState>& state, F call) {
    if (engine::MainThread::IsCurrent()) return true;
    std::weak_ptr<BannerState> weak = state;
    MobileAdsEventExecutor::ExecuteInUpdate([weak, call] {
        auto s = weak.lock();
        if (!s) return;
        std::lock_guard lock(s->raising);
        if (s->owner != nullptr) call(*s->owner);
    });
    return false;
}
}  // namespace

void BannerView::LoadAd(const AdRequest& request) {
    if (!OnMainThread(state_, [request](BannerView& view) { view.LoadAd(request); })) return;
    if (state_->destroyed) return;
    StartLoad(state_, request);
}

void BannerView::Show() {
    if (!OnMainThread(state_, [](BannerView& view) { view.Show(); })) return;
    if (state_->destroyed) return;
    state_->visible = true;
    UpdateStrip(state_);
}

void BannerView::Hide() {
    if (!OnMainThread(state_, [](BannerView& view) { view.Hide(); })) return;
    state_->visible = false;
    UpdateStrip(state_);
}

namespace {
// Main thread.
void DestroyState(const std::shared_ptr<BannerState>& s) {
    if (s->destroyed) return;
    s->destroyed = true;
    s->visible = false;
    BannerStrip::Hide(s.get());
    Live().erase(s);
}
}  // namespace

void BannerView::Destroy() {
    {
        std::lock_guard lock(state_->raising);
        state_->owner = nullptr;
    }
    if (engine::MainThread::IsCurrent()) {
        DestroyState(state_);
        return;
    }
    MobileAdsEventExecutor::ExecuteInUpdate([state = state_] { DestroyState(state); });
}

std::optional<ResponseInfo> BannerView::GetResponseInfo() const {
    if (!state_->current) return std::nullopt;
    return state_->current->info;
}

const std::string& BannerView::adUnitId() const {
    return state_->adUnitId;
}

AdSize BannerView::size() const {
    return state_->size;
}

AdPosition BannerView::position() const {
    return state_->position;
}

bool BannerView::visible() const {
    return state_->visible && BannerStrip::Visible(state_.get());
}

}  // namespace AdMob
