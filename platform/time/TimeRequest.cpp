/*
 * Turns the callback-style GET into an awaitable that a cancellation token can stop. The callback
 * completes a task source, the token's registration stops the request by its id, and the coroutine
 * resumes with the response.
 */
#include "platform/time/TimeRequest.h"

#include <functional>
#include <utility>

#include "engine/tasks/TaskCompletionSource.h"

namespace TivraModule::TimeUtility {

engine::Task<Network::WebResponse<std::string>> CancellableGet(std::string url, float timeout,
                                                               engine::CancellationToken token) {
    using Response = Network::WebResponse<std::string>;
    // A token that is already cancelled sends no request.
    token.ThrowIfCancellationRequested();
    // The callback form hands back a request id, which is what stopping needs.
    engine::TaskCompletionSource<Response> done;
    Network::GetCallback callback = [done](Network::WebRequestError error, std::optional<std::string> resp) {
        done.TrySetResult(Response{std::move(error), std::move(resp)});
    };
    std::int32_t reqId = Network::WebRequestHelper::Get(std::move(url), timeout, std::move(callback));
    std::function<void()> stop = [reqId] { Network::WebRequestHelper::StopRequest(reqId); };
    engine::CancellationRegistration registration = token.Register(std::move(stop));
    engine::Task<Response> answer = done.Task();
    Response response = co_await answer;
    // Once answered, a later cancel must not act on this finished request id.
    registration.Dispose();
    // A response that arrives under a cancelled token is thrown as a cancellation, so ServerTime's
    // Fetch ends quietly and does not count a failed attempt.
    token.ThrowIfCancellationRequested();
    co_return response;
}

}  // namespace TivraModule::TimeUtility
