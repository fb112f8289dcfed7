/*
 * Wraps a single SDK banner view in a small state machine: Initialize builds the view and attaches
 * handlers, Load requests an ad, and Show and Hide change the view only once an ad has loaded.
 * Events that act on the unit pass through Queue, which postpones them to a later update and drops
 * those whose view has since been replaced. Load and Reload go through
 * AdMobMediationHelper::DoWithInitSafety, so their Success does not mean that the work is done.
 * Initialize must have built the view by the time a postponed Load runs.
 */
#include "ads/admob/AdMobBannerImpl.h"

#include <utility>

#include "ads/AdManager.h"
#include "ads/admob/AdMobMediationHelper.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Ads {

using TivraModule::Assertion;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {

constexpr const char* kTag = "AdMobBannerImpl] ";

// Empty text counts as blank too, since the search finds no character in it; " a" does not, as the
// search stops at index 1.
bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The handle means something only while done is true; its initial 0 is no registration to remove.
struct Registration {
    bool done = false;
    CreationEvent<Banner::Factory>::Handle handle = 0;
};
// A function-local static is built on first use, so the record exists even if Register is called
// while another source file's statics are being initialised.
Registration& Registered() {
    static Registration registration;
    return registration;
}

// Built on first use and shared by all banner units, so nothing that belongs to one instance may
// go in here.
const PaidEventUnit& BannerPaidUnit() {
    static const PaidEventUnit unit{
        AdType::BANNER, "BANNER", "AdMobBannerImpl] OnAdPaid : resInfo is null",
        "AdMobBannerImpl] OnAdPaid : adValue is null",
        [](std::int64_t micros, const std::string& precision, const std::string& currency, const std::string& network) {
            return "AdMobBannerImpl] OnAdPaid received with ad value (in micros): " + std::to_string(micros) +
                   ", precision: " + precision + ", currency: " + currency + " from ad network adapter " + network;
        }};
    return unit;
}

}  // namespace

const char* ToString(AdMobBannerImpl::Status status) {
    switch (status) {
        case AdMobBannerImpl::Status::None:
            return "None";
        case AdMobBannerImpl::Status::Init:
            return "Init";
        case AdMobBannerImpl::Status::Loading:
            return "Loading";
        case AdMobBannerImpl::Status::Loaded:
            return "Loaded";
        case AdMobBannerImpl::Status::Show:
            return "Show";
        case AdMobBannerImpl::Status::Hide:
            return "Hide";
    }
    // Reached only by a value cast from outside the enum.
    return "None";
}

AdMobBannerImpl::AdMobBannerImpl(std::string network, bool bannerOnBottom, std::string adMobId, AdSize bannerSize)
    : onBottom_(bannerOnBottom),
      adMobId_(std::move(adMobId)),
      networkInConfig_(std::move(network)),
      bannerSize_(bannerSize),
      self_(std::make_shared<AdMobBannerImpl*>(this)) {
    // Reads the member because the parameter has already been moved from.
    if (IsBlank(adMobId_)) Assertion::Check(false, "AdMobBannerImpl] Constructor : adMobId is null, empty or whitespace");
    // The parameter hides the inherited field of the same name, hence the explicit this.
    this->bannerOnBottom = bannerOnBottom;
}

// AdSize::None is not a missing value here: Initialize has it converted to the store's default
// size.
AdMobBannerImpl::AdMobBannerImpl(bool bannerOnBottom, std::string adMobId)
    : AdMobBannerImpl(std::string(), bannerOnBottom, std::move(adMobId), AdSize::None) {}

// Clearing the shared cell first makes queued events and postponed loads stop at their null check.
// The handlers go before the view does, because they capture this.
AdMobBannerImpl::~AdMobBannerImpl() {
    *self_ = nullptr;
    if (admob_) {
        Unsubscribe();
        admob_->Destroy();
    }
}

// The weak pointer covers a unit that is gone, the generation a view that was replaced. The first
// Initialize sets the count to 1, Destroy makes it 2 and the next Initialize 3, so an event queued
// at 1 is dropped although the unit is still alive.
void AdMobBannerImpl::Queue(std::function<void(AdMobBannerImpl&)> handling) {
    std::weak_ptr<AdMobBannerImpl*> weak = self_;
    const std::uint64_t generation = viewGeneration_;
    AdMob::MobileAdsEventExecutor::ExecuteInUpdate([weak, generation, handling = std::move(handling)] {
        auto self = weak.lock();
        // An event of a view destroyed meanwhile belongs to no ad the unit still shows.
        if (!self || *self == nullptr || (*self)->viewGeneration_ != generation) return;
        handling(**self);
    });
}

void AdMobBannerImpl::Subscribe() {
    AdMob::BannerView& view = *admob_;
    // The order of these entries is a contract with Unsubscribe, which removes each handler by its
    // index; a braced list is evaluated from left to right.
    tokens_ = {
        view.OnBannerAdLoaded.Add([this] { Queue([](AdMobBannerImpl& unit) { unit.OnBannerAdLoaded(); }); }),
        view.OnBannerAdLoadFailed.Add([this](const AdMob::LoadAdError& error) {
            // Logged at once, while the error reference is valid; the queued handling carries no
            // copy of it.
            TivraLogger::Log(std::string(kTag) + "OnBannerAdLoadFailed Reason : " + error.message);
            Queue([](AdMobBannerImpl& unit) {
                TivraLogger::Log(std::string(kTag) + "OnBannerAdLoadFailed");
                // Both tests are needed: the listener may not exist yet, and calling an empty
                // std::function throws.
                if (unit.admanagerCallback && unit.admanagerCallback->OnAdLoad) unit.admanagerCallback->OnAdLoad(false);
            });
        }),
        view.OnAdPaid.Add([this](const AdMob::AdValue& value) {
            // The value is copied because the handling runs after the event has returned. The
            // response info is read only then, from the same view, as Queue drops the event once
            // the view has changed.
            Queue([value](AdMobBannerImpl& unit) {
                std::optional<AdMob::ResponseInfo> info;
                if (unit.admob_) info = unit.admob_->GetResponseInfo();
                ReportPaidEvent(BannerPaidUnit(), info, value);
            });
        }),
        view.OnAdClicked.Add([this] { Queue([](AdMobBannerImpl&) { TivraLogger::Log(std::string(kTag) + "Banner.Click"); }); }),
        view.OnAdImpressionRecorded.Add([this] {
            Queue([](AdMobBannerImpl&) { TivraLogger::Log(std::string(kTag) + "OnAdImpressionRecorded"); });
        }),
        view.OnAdFullScreenContentOpened.Add([] { TivraLogger::Log(std::string(kTag) + "OnAdFullScreenContentOpened"); }),
        view.OnAdFullScreenContentClosed.Add([this] {
            Queue([](AdMobBannerImpl&) { TivraLogger::Log(std::string(kTag) + "OnAdFullScreenContentClosed"); });
        }),
    };
}

void AdMobBannerImpl::Unsubscribe() {
    // Seven is the number of handlers Subscribe adds and must change with it, or nothing is
    // removed. After the clear below, a second call returns here.
    if (!admob_ || tokens_.size() != 7) return;
    AdMob::BannerView& view = *admob_;
    view.OnBannerAdLoaded.Remove(tokens_[0]);
    view.OnBannerAdLoadFailed.Remove(tokens_[1]);
    view.OnAdPaid.Remove(tokens_[2]);
    view.OnAdClicked.Remove(tokens_[3]);
    view.OnAdImpressionRecorded.Remove(tokens_[4]);
    view.OnAdFullScreenContentOpened.Remove(tokens_[5]);
    view.OnAdFullScreenContentClosed.Remove(tokens_[6]);
    tokens_.clear();
}

void AdMobBannerImpl::OnBannerAdLoaded() {
    // A configured network other than "admob" is reported as it stands; for "admob" the adapter
    // class comes from the response, and without a response the name stays empty until
    // NetworkAdapterName replaces it.
    if (networkInConfig_ != "admob") {
        networkAdapterName_ = networkInConfig_;
    } else {
        std::optional<AdMob::ResponseInfo> info = admob_ ? admob_->GetResponseInfo() : std::nullopt;
        networkAdapterName_ = info ? info->mediationAdapterClassName : std::string();
    }
    // A load event that arrives in Show or Hide leaves that status alone, so a visible banner
    // still counts as visible.
    if (!IsLoadedImpl()) status_ = Status::Loaded;
    TivraLogger::Log(std::string(kTag) + "OnBannerAdLoaded::this.status : " + ToString(status_));
    TivraLogger::Log(std::string(kTag) + "Banner.LResult : success");
    TivraLogger::Log(std::string(kTag) + "adapterName : " + NetworkAdapterName());
    if (admanagerCallback && admanagerCallback->OnAdLoad) admanagerCallback->OnAdLoad(true);
}

const std::string& AdMobBannerImpl::NetworkAdapterName() {
    if (networkAdapterName_.empty()) networkAdapterName_ = "unknown";
    return networkAdapterName_;
}

std::int32_t AdMobBannerImpl::Initialize() {
    // A repeated call keeps the existing view and its handlers and only sets the status back.
    if (!admob_) {
        std::optional<AdMob::AdSize> size = AdSizeUtil::ConvertPromotionAdSizeToGoogleAdSize(bannerSize_);
        admob_ = std::make_unique<AdMob::BannerView>(adMobId_, size.value_or(AdMob::AdSize::Banner()),
                                                     onBottom_ ? AdMob::AdPosition::Bottom : AdMob::AdPosition::Top);
        // Raised before the handlers are attached, so the events of the new view carry the new
        // number.
        ++viewGeneration_;
        Subscribe();
    }
    status_ = Status::None;
    return TivraConstants::Success;
}

std::int32_t AdMobBannerImpl::Load(std::function<void(bool)> callback) {
    std::weak_ptr<AdMobBannerImpl*> weak = self_;
    // The closure may wait in the helper's queue longer than the unit lives, hence the weak
    // pointer. The view is looked up when the closure runs, so one built after this call is used.
    AdMobMediationHelper::DoWithInitSafety([weak, callback = std::move(callback)]() mutable {
        auto self = weak.lock();
        if (!self || *self == nullptr) return;
        AdMobBannerImpl& unit = **self;
        Assertion::Check(unit.admob_ != nullptr, "AdMobBannerImpl] Load : admob is null");
        if (!unit.admob_) {
            TivraLogger::Log(std::string(kTag) + "Load : Banner Instance is null");
            return;
        }
        // The callback stays in the listener after a load and receives later results too; a null
        // callback, as Reload passes, keeps the previous one.
        if (callback) {
            if (!unit.admanagerCallback) unit.admanagerCallback = std::make_shared<AdManagerCallbackListener>();
            unit.admanagerCallback->OnAdLoad = std::move(callback);
        }
        unit.status_ = Status::Loading;
        unit.admob_->LoadAd(CreateAdRequest());
        TivraLogger::Log(std::string(kTag) + "Load::this.status : " + ToString(unit.status_));
    });
    return TivraConstants::Success;
}

std::int32_t AdMobBannerImpl::GetBannerHeightInPixel() {
    const std::int32_t height = AdManager::GetBannerHeightInPixel();
    TivraLogger::Log(std::string(kTag) + "GetBannerHeightInPixelImpl :" + std::to_string(height));
    return height;
}

std::int32_t AdMobBannerImpl::Show() {
    Assertion::Check(admob_ != nullptr, "AdMobBannerImpl] Show : admob is null");
    if (!admob_) return TivraConstants::Fail;
    TivraLogger::Log(std::string(kTag) + "Banner.Show");
    // Success is returned even when no ad has loaded and nothing is shown; the status tells the
    // two cases apart.
    if (IsLoadedImpl()) {
        admob_->Show();
        status_ = Status::Show;
    }
    TivraLogger::Log(std::string(kTag) + "Show::this.status : " + ToString(status_));
    return TivraConstants::Success;
}

std::int32_t AdMobBannerImpl::Hide() {
    Assertion::Check(admob_ != nullptr, "AdMobBannerImpl] Hide : admob is null");
    if (!admob_) return TivraConstants::Fail;
    TivraLogger::Log(std::string(kTag) + "OnHide");
    // Acts only on a shown banner. The Hide status still counts as loaded, so Show can bring the
    // same ad back without a new load.
    if (IsVisibleImpl()) {
        admob_->Hide();
        status_ = Status::Hide;
    }
    TivraLogger::Log(std::string(kTag) + "Hide::this.status : " + ToString(status_));
    return TivraConstants::Success;
}

std::int32_t AdMobBannerImpl::Destroy() {
    TivraLogger::Log(std::string(kTag) + "Destroy banner");
    // Tested before Hide is called, since Hide asserts on a missing view.
    if (!admob_) return TivraConstants::Fail;
    Hide();
    // Handlers are removed first so that nothing raised during the view's teardown reaches the
    // unit; the new generation below then discards events already queued.
    Unsubscribe();
    admob_->Destroy();
    admob_.reset();
    ++viewGeneration_;
    status_ = Status::Init;
    return TivraConstants::Success;
}

std::int32_t AdMobBannerImpl::Reload() {
    std::weak_ptr<AdMobBannerImpl*> weak = self_;
    AdMobMediationHelper::DoWithInitSafety([weak] {
        auto self = weak.lock();
        if (!self || *self == nullptr) return;
        AdMobBannerImpl& unit = **self;
        if (!unit.admob_) {
            TivraLogger::Log(std::string(kTag) + "Reload() : admob instance is null");
            return;
        }
        // Destroy must come first, as Initialize keeps an existing view. If this runs while the
        // helper is still draining its queue, the inner Load is appended and runs later in the
        // same pass.
        unit.Destroy();
        unit.Initialize();
        unit.Load(nullptr);
    });
    return TivraConstants::Success;
}

bool AdMobBannerImpl::IsVisibleImpl() const {
    return admob_ && status_ == Status::Show;
}

// False from the moment a load starts; Initialize makes it true again.
bool AdMobBannerImpl::IsLoadableImpl() {
    return admob_ && (status_ == Status::None || status_ == Status::Init);
}

// Show and Hide are included because the view still holds its ad in both.
bool AdMobBannerImpl::IsLoadedImpl() {
    return admob_ && (status_ == Status::Loaded || status_ == Status::Show || status_ == Status::Hide);
}

bool AdMobBannerImpl::IsHiddenImpl() {
    return admob_ && status_ == Status::Hide;
}

void AdMobBannerImpl::Register() {
    Registration& registration = Registered();
    if (registration.done) return;
    registration.done = true;
    // The handle is kept so that ResetForTests can remove exactly this factory.
    registration.handle = Banner::CreateInstance().Add(
        [](const std::string& network, bool bannerOnBottom, const std::string& key, AdSize bannerSize) {
            return std::make_shared<AdMobBannerImpl>(network, bannerOnBottom, key, bannerSize);
        });
}

void AdMobBannerImpl::ResetForTests() {
    Registration& registration = Registered();
    if (registration.done) Banner::CreateInstance().Remove(registration.handle);
    registration = Registration{};
}

}  // namespace Ads
