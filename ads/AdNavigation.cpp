#include "ads/AdNavigation.h"

#include <utility>

#include "foundation/diagnostics/TivraConstants.h"

namespace Ads {

using TivraModule::TivraConstants;

AdTransition::AdTransition(std::shared_ptr<Navlor::IPageTransition> inner) : inner_(std::move(inner)) {}

engine::Task<std::int32_t> AdTransition::TransitionIn(Navlor::IPageHandler* page) {
    if (!inner_) co_return TivraConstants::Success;
    co_return co_await inner_->TransitionIn(page);
}

engine::Task<std::int32_t> AdTransition::TransitionOut(Navlor::IPageHandler* outPage) {
    if (!inner_) co_return TivraConstants::Success;
    co_return co_await inner_->TransitionOut(outPage);
}

bool AdAnimation::CanAnimateIn(const std::string&) {
    return false;
}

bool AdAnimation::CanAnimateOut(const std::string&) {
    return false;
}

engine::Task<std::int32_t> AdAnimation::AnimationIn() {
    co_return TivraConstants::Success;
}

engine::Task<std::int32_t> AdAnimation::AnimationOut() {
    co_return TivraConstants::Success;
}

}  // namespace Ads
