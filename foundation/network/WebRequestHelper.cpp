/*
 * Runs HTTP requests with a timeout that counts silence, not total time, and lets them be
 * cancelled by id. The awaitable forms go through Await, the callback forms through
 * StartCallbackForm and Deliver; both draw an id, pass the request to WaitForRequest, turn the
 * outcome into an error record and a response, then release the request. Wait polls once a frame
 * and shares two id lists with StopRequest and CancelAllRequest, which only mark ids for the loop
 * to find. A cancelled awaitable form throws, while a callback form delivers CANCELED.
 */
#include "foundation/network/WebRequestHelper.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/FrameLoop.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/network/GZipCompressor.h"

namespace TivraModule::Network {

namespace {

using CustomError = WebRequestHelper::CustomError;
template <typename TCallback>
using WebResult = WebRequestHelper::WebResult<TCallback>;

// "Any change": eight times the smallest positive float.
constexpr float kProgressEpsilon = 8.0f * std::numeric_limits<float>::denorm_min();
// A frame this long (a stall, a suspension) adds nothing to the silence.
constexpr double kLongFrame = 0.5;

struct HelperState {
    // Ids from the start of Wait until its end; StopRequest accepts only these.
    std::vector<std::int32_t> runningReqs;
    // Ids marked to stop. Wait takes its own mark off when its loop ends.
    std::vector<std::int32_t> stopReqs;
    // The last id handed out: NextRequestId adds one before returning it, so a fresh state gives
    // 2, then 3.
    std::int32_t nextReqId = 1;
};

// The reference stays valid for the whole run; Wait relies on this by holding it across frames.
HelperState& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::Network::WebRequestHelper", &WebRequestHelper::ResetForTests);
    static HelperState state;
    return state;
}

bool Contains(const std::vector<std::int32_t>& ids, std::int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Every occurrence: CancelAllRequest may have listed an id twice.
bool RemoveAll(std::vector<std::int32_t>& ids, std::int32_t id) {
    auto end = std::remove(ids.begin(), ids.end(), id);
    // Has to be read before the erase, which invalidates end. For {4, 7, 7} and id 7, remove
    // returns the position after 4, so found is true and {4} is left.
    bool found = end != ids.end();
    ids.erase(end, ids.end());
    return found;
}

void Release(const engine::WebRequestPtr& www) {
    if (www) www->Dispose();
}

// Keeps a wait honest when it ends any other way than through its loop (a failing
// progress callback, or its frame destroyed at a reset): the id leaves the running list
// and the transfer is aborted and released instead of left behind.
struct WaitGuard {
    std::int32_t reqId;
    engine::WebRequestPtr www;
    // Set once the loop has ended. From then on the release belongs to the code that awaited the
    // result, because the response must still be read from the request.
    bool finished = false;
    ~WaitGuard() {
        if (finished) return;
        RemoveAll(S().runningReqs, reqId);
        try {
            Release(www);
        } catch (...) {
        }
    }
};

// Releases the request when the delivery step is over, also when the callback throws.
struct ReleaseAtEnd {
    engine::WebRequestPtr www;
    // Catches everything, since the destructor may run while a callback's exception is already on
    // its way out and a second one would end the program.
    ~ReleaseAtEnd() {
        try {
            Release(www);
        } catch (...) {
        }
    }
};

// Absent and empty text both give no body, so CreatePostRequest sets no upload data for them;
// "abc" gives three bytes.
std::optional<Bytes> Utf8Body(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    return Bytes(text->begin(), text->end());
}

// The general form has no body, so a response type without a specialisation below fails to link.
template <typename TResponse>
TResponse ReadResponse(const engine::WebRequest& www);

template <>
std::string ReadResponse<std::string>(const engine::WebRequest& www) {
    return www.text();
}
template <>
Bytes ReadResponse<Bytes>(const engine::WebRequest& www) {
    return www.data();
}
template <>
WebHeaders ReadResponse<WebHeaders>(const engine::WebRequest& www) {
    return www.GetResponseHeaders();
}

template <typename TResponse>
engine::Task<WebResponse<TResponse>> Await(engine::WebRequestPtr www, float timeout) {
    std::int32_t reqId = WebRequestHelper::NextRequestId();
    // Takes a copy of the pointer, so www can still be read and released here after the wait.
    WebResult<WebRequestHelper::NoCallback> start{www, CustomError::None, nullptr, nullptr};
    auto wait = WebRequestHelper::WaitForRequest(std::move(start), timeout, reqId);
    WebResult<WebRequestHelper::NoCallback> result = co_await wait;
    if (result.customError == CustomError::TimeOut) {
        Release(www);
        // A timeout is reported as a network error, with no response; the unfinished transfer is
        // not read.
        co_return WebResponse<TResponse>{WebRequestError(true, false, WebRequestHelper::TIME_OUT),
                                         std::nullopt};
    }
    if (result.customError == CustomError::Cancel) {
        // Released by hand before the throw, as no guard stands in this function. Callers have to
        // expect an exception for a cancel, not an error record.
        Release(www);
        throw WebRequestException("Canceled");
    }
    // Error and response are both read before the release. The response is filled in even when the
    // error is set, so the body of a 404 reply arrives beside a record with isHttpError true.
    WebRequestError error(*www);
    std::optional<TResponse> response = ReadResponse<TResponse>(*www);
    Release(www);
    co_return WebResponse<TResponse>{std::move(error), std::move(response)};
}

// Takes its arguments by value because StartCallbackForm may return long before the wait is over.
template <typename TCallback>
engine::Task<void> Deliver(WebResult<TCallback> start, float timeout, std::int32_t reqId,
                           void (*internal)(const WebResult<TCallback>&)) {
    auto wait = WebRequestHelper::WaitForRequest(std::move(start), timeout, reqId);
    WebResult<TCallback> result = co_await wait;
    ReleaseAtEnd release{result.www};
    // Called for each outcome of the wait, timeout and cancel included; DeliverTo sorts them out.
    internal(result);
}

template <typename TCallback>
std::int32_t StartCallbackForm(engine::WebRequestPtr www, float timeout, TCallback callback,
                               ProgressCallback progressCallback,
                               void (*internal)(const WebResult<TCallback>&)) {
    // Drawn here and not inside the task, so that it can be returned to the caller for
    // StopRequest.
    std::int32_t reqId = WebRequestHelper::NextRequestId();
    WebResult<TCallback> start{std::move(www), CustomError::None, std::move(callback),
                               std::move(progressCallback)};
    engine::Forget(Deliver<TCallback>(std::move(start), timeout, reqId, internal));
    return reqId;
}

// The shared delivery of the callback forms: the helper's own outcomes first, then the
// finished request's error record and response.
template <typename TResponse, typename TCallback>
void DeliverTo(const WebResult<TCallback>& result) {
    // Without a callback the response is not even read; Deliver still releases the request.
    if (!result.callback) return;
    if (result.customError == CustomError::TimeOut) {
        result.callback(WebRequestError(true, false, WebRequestHelper::TIME_OUT), std::nullopt);
        return;
    }
    // Unlike Await, a cancel arrives here as an ordinary error record, so the callback hears of
    // it.
    if (result.customError == CustomError::Cancel) {
        result.callback(WebRequestError(true, false, WebRequestHelper::CANCELED), std::nullopt);
        return;
    }
    WebRequestError error(*result.www);
    result.callback(std::move(error), std::optional<TResponse>(ReadResponse<TResponse>(*result.www)));
}

// Holds the receiver weakly, so a pending request does not keep it alive. The lock keeps it alive
// during the call; if it is already gone, the result is dropped.
GetCallback ToCallback(const std::weak_ptr<IWebRequestReceiver>& receiver) {
    return [receiver](WebRequestError error, std::optional<std::string> res) {
        if (auto r = receiver.lock()) r->ReceiveWebResponse(std::move(error), std::move(res));
    };
}

ProgressCallback ToProgress(const std::weak_ptr<IWebRequestReceiver>& receiver) {
    // A receiver that has gone does not stop the transfer: its progress reports are dropped and
    // the request runs on.
    return [receiver](float progress) {
        if (auto r = receiver.lock()) r->ProgressDownload(progress);
    };
}

// The content type is set even when the text is empty and no body goes out.
engine::WebRequestPtr CreateTextPost(const std::string& url, const std::optional<std::string>& data,
                                     const char* contentType) {
    return WebRequestHelper::CreatePostRequest(url, Utf8Body(data),
                                               WebHeaders{{WebRequestHelper::CONTENT_TYPE, contentType}});
}

}  // namespace

std::int32_t WebRequestHelper::NextRequestId() {
    auto& s = S();
    // Ids only grow; after 2^31 requests they start again at 2 rather than overflow.
    if (s.nextReqId == std::numeric_limits<std::int32_t>::max()) s.nextReqId = 1;
    return ++s.nextReqId;
}

// Sends the request and returns how the wait ended: None when the transfer finished, well or
// badly, Cancel or TimeOut otherwise. It does not release the request on these paths, so the
// awaiting code must. An exception, or the destruction of the frame, leaves that to WaitGuard.
engine::Task<CustomError> WebRequestHelper::Wait(engine::WebRequestPtr www, ProgressCallback progressCallback,
                                                 float timeout, std::int32_t reqId) {
    auto& s = S();
    float silence = 0.0f;
    float lastProgress = 0.0f;
    bool timedOut = false;
    s.runningReqs.push_back(reqId);
    // Stands before the send, so that a throwing SendWebRequest also takes the id off the running
    // list.
    WaitGuard guard{reqId, www};
    www->SendWebRequest();
    for (;;) {
        if (www->isDone()) break;
        // Looked at once a frame, so a stop takes effect at the loop's next turn, not inside
        // StopRequest.
        if (Contains(s.stopReqs, reqId)) break;
        float progress = www->downloadProgress();
        // A change in either direction counts. Only download progress is watched, so time spent
        // uploading is silence unless this value moves.
        if (std::fabs(progress - lastProgress) >= kProgressEpsilon) {
            lastProgress = progress;
            if (progressCallback) progressCallback(progress);
            silence = 0.0f;
        }
        // Strictly greater: with a timeout of 1 and frames of 0.25 s, four silent frames make
        // exactly 1.0 and the wait goes on; the fifth makes 1.25 and ends it.
        if (silence > timeout) {
            timedOut = true;
            break;
        }
        co_await engine::NextFrame();
        // Read after the resumption, so it is the length of the frame that has just passed. A
        // delta of 0.5 or more is left out, so while all frames are that long the silence does not
        // grow.
        double delta = engine::Time::unscaledDeltaTime();
        if (delta < kLongFrame) silence += static_cast<float>(delta);
    }
    guard.finished = true;
    RemoveAll(s.runningReqs, reqId);
    CustomError outcome = CustomError::None;
    // The mark decides even if the transfer finished first: a request stopped in the frame in
    // which it completes ends as Cancel. Removing the mark also keeps it from cancelling a later
    // request once ids repeat.
    if (RemoveAll(s.stopReqs, reqId)) outcome = CustomError::Cancel;
    if (timedOut) outcome = CustomError::TimeOut;
    co_return outcome;
}

engine::WebRequestPtr WebRequestHelper::CreatePostRequest(const std::string& url,
                                                          const std::optional<Bytes>& data,
                                                          const std::optional<WebHeaders>& headers) {
    auto www = engine::WebRequest::Create(url, engine::WebRequest::kPost);
    // Absent data leaves the request without a body, while an empty but present vector is still
    // set.
    if (data) www->SetUploadData(*data);
    www->SetDownloadBuffer(true);
    if (headers) {
        for (const auto& [name, value] : *headers) www->SetRequestHeader(name, value);
    }
    return www;
}

// Awaitable forms. Each builds inside its own task, so a building error fails the task.

engine::Task<WebResponse<WebHeaders>> WebRequestHelper::Head(std::string url, float timeout) {
    auto www = engine::WebRequest::Head(url);
    auto task = Await<WebHeaders>(std::move(www), timeout);
    auto response = co_await task;
    co_return response;
}

engine::Task<WebResponse<std::string>> WebRequestHelper::Get(std::string url, float timeout) {
    auto www = engine::WebRequest::Get(url);
    auto task = Await<std::string>(std::move(www), timeout);
    auto response = co_await task;
    co_return response;
}

engine::Task<WebResponse<std::string>> WebRequestHelper::Post(std::string url,
                                                              std::optional<std::string> data, float timeout,
                                                              std::optional<WebHeaders> headers) {
    // Text goes out through the byte form below, which also supplies the default content type.
    auto task = Post(std::move(url), Utf8Body(data), timeout, std::move(headers));
    auto response = co_await task;
    co_return response;
}

engine::Task<WebResponse<std::string>> WebRequestHelper::PostForGzip(std::string url,
                                                                     std::optional<std::string> uriFormData,
                                                                     float timeout,
                                                                     std::optional<WebHeaders> headers) {
    std::optional<Bytes> body;
    // Compresses only when there is text. No header about the compression is added here; the
    // caller's headers are passed on as they are.
    if (uriFormData && !uriFormData->empty()) body = GZipCompressor::Compress(*uriFormData);
    auto task = Post(std::move(url), std::move(body), timeout, std::move(headers));
    auto response = co_await task;
    co_return response;
}

engine::Task<WebResponse<std::string>> WebRequestHelper::Post(std::string url, std::optional<Bytes> rawData,
                                                              float timeout,
                                                              std::optional<WebHeaders> headers) {
    // Given headers replace the default as a whole: a set holding only "X-Id" goes out with no
    // content type added.
    std::optional<WebHeaders> sent = headers ? std::move(headers) : WebHeaders{{CONTENT_TYPE, TEXT_PLAIN}};
    auto www = CreatePostRequest(url, rawData, sent);
    auto task = Await<std::string>(std::move(www), timeout);
    auto response = co_await task;
    co_return response;
}

engine::Task<WebResponse<Bytes>> WebRequestHelper::Post(std::string url, Bytes data, float timeout) {
    // The vector always counts as present here, so even an empty one is set as the body, unlike
    // empty text.
    auto www = CreatePostRequest(url, data, WebHeaders{{CONTENT_TYPE, APP_OCTET_STREAM}});
    auto task = Await<Bytes>(std::move(www), timeout);
    auto response = co_await task;
    co_return response;
}

// Callback forms.

std::int32_t WebRequestHelper::Head(std::string url, float timeout, HeadCallback callback) {
    // In the callback forms the request is built in the caller's own call, so a building error is
    // thrown at the caller and does not reach the callback.
    return StartCallbackForm<HeadCallback>(engine::WebRequest::Head(url), timeout, std::move(callback), {},
                                           &InternalHeadCallback);
}

std::int32_t WebRequestHelper::Get(std::string url, float timeout, GetCallback callback,
                                   ProgressCallback progressCallback) {
    return StartCallbackForm<GetCallback>(engine::WebRequest::Get(url), timeout, std::move(callback),
                                          std::move(progressCallback), &InternalGetCallback);
}

std::int32_t WebRequestHelper::Get(std::string url, float timeout,
                                   std::weak_ptr<IWebRequestReceiver> receiver) {
    // Both wrappers hold their own weak reference, so the receiver may go away between progress
    // and response.
    return Get(std::move(url), timeout, ToCallback(receiver), ToProgress(receiver));
}

std::int32_t WebRequestHelper::Post(std::string url, std::optional<std::string> data, float timeout,
                                    PostStringCallback callback, ProgressCallback progressCallback) {
    return StartCallbackForm<PostStringCallback>(CreateTextPost(url, data, TEXT_PLAIN), timeout,
                                                 std::move(callback), std::move(progressCallback),
                                                 &InternalPostStringCallback);
}

std::int32_t WebRequestHelper::Post(std::string url, std::optional<std::string> data, float timeout,
                                    std::weak_ptr<IWebRequestReceiver> receiver) {
    return Post(std::move(url), std::move(data), timeout, PostStringCallback(ToCallback(receiver)),
                ToProgress(receiver));
}

std::int32_t WebRequestHelper::Post(std::string url, Bytes data, float timeout, PostBinaryCallback callback,
                                    ProgressCallback progressCallback) {
    auto www = CreatePostRequest(url, data, WebHeaders{{CONTENT_TYPE, APP_OCTET_STREAM}});
    return StartCallbackForm<PostBinaryCallback>(std::move(www), timeout, std::move(callback),
                                                 std::move(progressCallback), &InternalPostBinaryCallback);
}

// These four fix the response type that belongs to each callback type, which DeliverTo cannot
// deduce from its argument.
void WebRequestHelper::InternalHeadCallback(const WebResult<HeadCallback>& result) {
    DeliverTo<WebHeaders>(result);
}
void WebRequestHelper::InternalGetCallback(const WebResult<GetCallback>& result) {
    DeliverTo<std::string>(result);
}
void WebRequestHelper::InternalPostStringCallback(const WebResult<PostStringCallback>& result) {
    DeliverTo<std::string>(result);
}
void WebRequestHelper::InternalPostBinaryCallback(const WebResult<PostBinaryCallback>& result) {
    DeliverTo<Bytes>(result);
}

void WebRequestHelper::StopRequest(std::int32_t reqId) {
    auto& s = S();
    // An id that is unknown or already finished is ignored; a mark for it would have no wait to
    // take it off.
    if (Contains(s.runningReqs, reqId)) s.stopReqs.push_back(reqId);
}

void WebRequestHelper::CancelAllRequest() {
    auto& s = S();
    // Marks the requests running now; later ones are untouched. With 5 and 6 running and 5 already
    // stopped, the list becomes {5, 5, 6}. The running list stays, as each wait removes its own
    // id.
    s.stopReqs.insert(s.stopReqs.end(), s.runningReqs.begin(), s.runningReqs.end());
}

// The live list, which changes as waits begin and end; copy it before starting or stopping
// requests while walking it.
const std::vector<std::int32_t>& WebRequestHelper::RunningRequests() {
    return S().runningReqs;
}
const std::vector<std::int32_t>& WebRequestHelper::StoppedRequests() {
    return S().stopReqs;
}

void WebRequestHelper::ResetForTests() {
    auto& s = S();
    s.runningReqs.clear();
    s.stopReqs.clear();
    // Ids repeat from here, so a wait that lived past the reset could share its id with a new
    // request.
    s.nextReqId = 1;
}

}  // namespace TivraModule::Network
