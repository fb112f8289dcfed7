#include "platform/time/BaseTimeGetter.h"

namespace TivraModule::TimeUtility {

void BaseTimeGetter::Dispose() {
    isDisposed_ = true;
    InvokeCancelTokenSource();
}

void BaseTimeGetter::InvokeCancelTokenSource() {
    if (!cancelTokenSrc_) return;
    // Moved out first: a cancellation callback that starts a new fetch must find the slot empty.
    engine::CancellationTokenSource source = std::move(*cancelTokenSrc_);
    cancelTokenSrc_.reset();
    source.Cancel();
}

engine::CancellationToken BaseTimeGetter::RenewCancelTokenSource() {
    InvokeCancelTokenSource();
    cancelTokenSrc_.emplace();
    return cancelTokenSrc_->Token();
}

}  // namespace TivraModule::TimeUtility
