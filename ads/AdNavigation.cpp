/*
 * Puts interstitials in place of page transitions and popup animations. A page transition asks the
 * installed manager whether an ad is possible for the page's name and, if not, falls back to the
 * wrapped transition. A popup works in two steps: the CanAnimate question stores the popup's name
 * and decides, then the animation shows the ad under that stored name, so the question has to come
 * first. The name is shared by every AdAnimation, so the latest question wins.
 */
#include "ads/AdNavigation.h"

#include <exception>
#include <functional>
#include <utility>

#include "ads/AdManager.h"
#include "engine/core/Random.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "navigation/core/ScreenLock.h"
#include "store/Coffero.h"

namespace Ads {

using TivraModule::Debugger;
using TivraModule::TivraConstants;

namespace {

constexpr const char* kTestAdText = "TEST AD";
constexpr double kTestAdSeconds = 3.0;

// Built on first use and kept for the whole run; empty until a popup has asked.
std::string& LastPopup() {
    static std::string name;
    return name;
}

// False for a rich player before the manager is even asked, and false with no manager installed.
bool InterstitialAllowed(const std::string& name, bool isEnter) {
    if (Store::Coffero::IsRich()) return false;
    IAdManager* manager = AdManager::Instance();
    return manager != nullptr && manager->IsPossibleToShowInterstitial(name, isEnter);
}

bool TestAdDrawn() {
    return engine::Random::Value() < AdAnimation::TestAdChance;
}

// Shows the interstitial and waits until the manager answered, whatever the answer.
engine::Task<void> ShowInterstitialAndWait(const std::string& name, bool isEnter) {
    // Shared with the callback, so the flag stays valid even if the manager answers after this
    // coroutine is gone.
    auto closed = std::make_shared<bool>(false);
    IAdManager* manager = AdManager::Instance();
    if (manager == nullptr) co_return;
    manager->ShowInterstitial(name, isEnter, [closed](Interstitial::Result) { *closed = true; });
    std::function<bool()> answered = [closed] { return *closed; };
    // There is no timeout: the transition or animation stays pending until the manager calls back,
    // so a manager must answer refusals too.
    co_await engine::WaitUntil(answered);
}

// The test ad is just the screen lock with a text, held for 3 seconds.
engine::Task<void> ShowTestAdLock() {
    Navlor::ScreenLock::Lock(std::string(kTestAdText));
    co_await engine::Delay(kTestAdSeconds);
    Navlor::ScreenLock::Unlock();
}

void Warn(const char* where, const std::exception& failure) {
    Debugger::Warning(std::string("NavlorPromotion.") + where + ": " + failure.what());
}

// A null page gives an empty zone name, which is still put to the manager.
std::string PageName(Navlor::IPageHandler* page) {
    return page != nullptr ? page->GetName() : std::string();
}

}  // namespace

// --- the page transition -------------------------------------------------------------------

AdTransition::AdTransition(std::shared_ptr<Navlor::IPageTransition> inner) : inner_(std::move(inner)) {}

AdTransition& AdTransition::ShowTestAd() {
    showTestAd_ = true;
    return *this;
}

// Success means only that nothing threw: a refused ad, or no ad and no inner transition, also
// gives Success. When the ad path is taken, the inner transition is not played.
engine::Task<std::int32_t> AdTransition::TransitionIn(Navlor::IPageHandler* page) {
    try {
        const std::string name = PageName(page);
        if (InterstitialAllowed(name, true)) {
            co_await ShowInterstitialAndWait(name, true);
        } else if (inner_) {
            co_await inner_->TransitionIn(page);
        }
        co_return TivraConstants::Success;
    } catch (const std::exception& failure) {
        Warn("AdTransition.TransitionIn", failure);
    }
    co_return TivraConstants::Fail;
}

engine::Task<std::int32_t> AdTransition::TransitionOut(Navlor::IPageHandler* outPage) {
    try {
        const std::string name = PageName(outPage);
        if (InterstitialAllowed(name, false)) {
            co_await ShowInterstitialAndWait(name, false);
        } else if (showTestAd_ && TestAdDrawn()) {
            co_await ShowTestAdLock();
        } else if (inner_) {
            co_await inner_->TransitionOut(outPage);
        }
        co_return TivraConstants::Success;
    } catch (const std::exception& failure) {
        Warn("AdTransition.TransitionOut", failure);
    }
    co_return TivraConstants::Fail;
}

// --- the popup animation -------------------------------------------------------------------

const std::string& AdAnimation::LastPopupName() {
    return LastPopup();
}

AdAnimation& AdAnimation::ShowTestAd() {
    showTestAd_ = true;
    return *this;
}

bool AdAnimation::CanAnimateIn(const std::string& popupName) {
    return CanShowAd(popupName, true);
}

bool AdAnimation::CanAnimateOut(const std::string& popupName) {
    return CanShowAd(popupName, false);
}

bool AdAnimation::CanShowAd(const std::string& popupName, bool isEnter) {
    try {
        // Stored before any decision, so a refused popup also replaces the name.
        LastPopup() = popupName;
        // Needed besides the same test in InterstitialAllowed: without it a rich player would fall
        // through to the test ad draw.
        if (Store::Coffero::IsRich()) return false;
        if (InterstitialAllowed(popupName, isEnter)) return true;
        return showTestAd_ && TestAdDrawn();
    } catch (const std::exception& failure) {
        Warn("AdAnimation.CanShowAd", failure);
        return false;
    }
}

engine::Task<std::int32_t> AdAnimation::AnimationIn() {
    Debugger::Verbose("NavlorPromotion.AdAnimation.AnimationIn START");
    co_return co_await ShowAd(true);
}

engine::Task<std::int32_t> AdAnimation::AnimationOut() {
    Debugger::Verbose("NavlorPromotion.AdAnimation.AnimationOut START");
    co_return co_await ShowAd(false);
}

// Doesn't repeat the decision or the draw. With test ads on, the lock follows the interstitial's
// answer, whichever of the two made CanShowAd true.
engine::Task<std::int32_t> AdAnimation::ShowAd(bool isEnter) {
    try {
        co_await ShowInterstitialAndWait(LastPopup(), isEnter);
        if (showTestAd_) co_await ShowTestAdLock();
        co_return TivraConstants::Success;
    } catch (const std::exception& failure) {
        Warn("AdAnimation.ShowAd", failure);
    }
    co_return TivraConstants::Fail;
}

}  // namespace Ads
