#pragma once
// The time sources' HTTP GET, bound to a cancellation token: cancelling stops the request
// in flight and fails the await with engine::OperationCanceled.
#include <string>

#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/Task.h"
#include "foundation/network/WebRequestHelper.h"

namespace TivraModule::TimeUtility {

// The sources' request time-out: seconds of silence.
inline constexpr float kTimeRequestTimeout = 5.0f;

engine::Task<Network::WebResponse<std::string>> CancellableGet(std::string url, float timeout,
                                                               engine::CancellationToken token);

}  // namespace TivraModule::TimeUtility
