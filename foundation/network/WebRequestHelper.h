#pragma once
// The one static helper the system talks HTTP through: HEAD, GET and POST (text, bytes,
// gzip) over the engine's web requests, each with a request id, cancellation by id, and
// an inactivity time-out that counts silence, not the whole transfer. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/HttpHeaders.h"
#include "engine/net/WebRequest.h"
#include "engine/net/WebRequestException.h"
#include "engine/tasks/Task.h"
#include "foundation/network/WebRequestError.h"

namespace TivraModule::Network {

using Bytes = std::vector<std::uint8_t>;
using WebHeaders = engine::HttpHeaders;
// A cancelled awaitable request fails with this, message "Canceled".
using WebRequestException = engine::WebRequestException;

// What an awaitable form yields: the error record and the response (absent after a
// time-out).
template <typename TResponse>
using WebResponse = std::pair<WebRequestError, std::optional<TResponse>>;

using HeadCallback = std::function<void(WebRequestError error, std::optional<WebHeaders> resp)>;
using GetCallback = std::function<void(WebRequestError error, std::optional<std::string> resp)>;
using PostStringCallback = std::function<void(WebRequestError error, std::optional<std::string> resp)>;
using PostBinaryCallback = std::function<void(WebRequestError error, std::optional<Bytes> resp)>;
using ProgressCallback = std::function<void(float progress)>;

class IProgressReceiver {
  public:
    virtual ~IProgressReceiver() = default;
    virtual void ProgressDownload(float progress) = 0;
};

class IWebRequestReceiver : public IProgressReceiver {
  public:
    virtual void ReceiveWebResponse(WebRequestError error, std::optional<std::string> res) = 0;
};

class WebRequestHelper {
  public:
    enum class CustomError { None = 0, Cancel = 1, TimeOut = 2 };

    // One wait's request, outcome and the callback form's callbacks.
    template <typename TCallback>
    struct WebResult {
        engine::WebRequestPtr www;
        CustomError customError = CustomError::None;
        TCallback callback{};
        ProgressCallback progressCallback;
    };
    // The awaitable forms carry no callback.
    using NoCallback = std::nullptr_t;

    static constexpr const char* CANCELED = "canceled";
    static constexpr const char* TIME_OUT = "timeout";
    static constexpr const char* CONTENT_TYPE = "Content-Type";
    static constexpr const char* TEXT_PLAIN = "text/plain";
    static constexpr const char* APP_OCTET_STREAM = "application/octet-stream";

    // Awaitable forms; timeouts are seconds of silence. A malformed address fails the
    // task with WebRequestException; a cancelled request fails it with "Canceled".
    static engine::Task<WebResponse<WebHeaders>> Head(std::string url, float timeout);
    static engine::Task<WebResponse<std::string>> Get(std::string url, float timeout);
    // Text body (none when empty or absent); headers absent: "Content-Type: text/plain".
    static engine::Task<WebResponse<std::string>> Post(std::string url, std::optional<std::string> data,
                                                       float timeout, std::optional<WebHeaders> headers);
    // The form text gzip-compressed as the raw body; the caller's headers go unchanged.
    static engine::Task<WebResponse<std::string>> PostForGzip(std::string url,
                                                              std::optional<std::string> uriFormData,
                                                              float timeout,
                                                              std::optional<WebHeaders> headers);
    static engine::Task<WebResponse<std::string>> Post(std::string url, std::optional<Bytes> rawData,
                                                       float timeout, std::optional<WebHeaders> headers);
    // "Content-Type: application/octet-stream"; the answer as bytes.
    static engine::Task<WebResponse<Bytes>> Post(std::string url, Bytes data, float timeout);

    // Callback forms: each returns the request's id at once; a building error is thrown
    // to the caller. A receiver that is gone by then receives nothing.
    static std::int32_t Head(std::string url, float timeout, HeadCallback callback);
    static std::int32_t Get(std::string url, float timeout, GetCallback callback,
                            ProgressCallback progressCallback = {});
    static std::int32_t Get(std::string url, float timeout, std::weak_ptr<IWebRequestReceiver> receiver);
    static std::int32_t Post(std::string url, std::optional<std::string> data, float timeout,
                             PostStringCallback callback, ProgressCallback progressCallback = {});
    static std::int32_t Post(std::string url, std::optional<std::string> data, float timeout,
                             std::weak_ptr<IWebRequestReceiver> receiver);
    static std::int32_t Post(std::string url, Bytes data, float timeout, PostBinaryCallback callback,
                             ProgressCallback progressCallback = {});

    // A running request's wait ends as cancelled at its next check; other ids are ignored.
    static void StopRequest(std::int32_t reqId);
    static void CancelAllRequest();

    // POST with a raw upload of data (when present), a buffering download and the map's
    // headers in its order. Not sent.
    static engine::WebRequestPtr CreatePostRequest(const std::string& url, const std::optional<Bytes>& data,
                                                   const std::optional<WebHeaders>& headers);

    // The shared wait: sends the request, checks it at once and then once a frame, and
    // yields the result with its customError set.
    template <typename TCallback>
    static engine::Task<WebResult<TCallback>> WaitForRequest(WebResult<TCallback> result, float timeout,
                                                             std::int32_t reqId) {
        engine::Task<CustomError> wait = Wait(result.www, result.progressCallback, timeout, reqId);
        CustomError outcome = co_await wait;
        result.customError = outcome;
        co_return result;
    }

    // Turn a finished wait into the callback's pair (nothing when the callback is absent).
    static void InternalHeadCallback(const WebResult<HeadCallback>& result);
    static void InternalGetCallback(const WebResult<GetCallback>& result);
    static void InternalPostStringCallback(const WebResult<PostStringCallback>& result);
    static void InternalPostBinaryCallback(const WebResult<PostBinaryCallback>& result);

    // Ids being waited for and ids asked to stop.
    static const std::vector<std::int32_t>& RunningRequests();
    static const std::vector<std::int32_t>& StoppedRequests();
    // Empty lists and the id counter back at 1 (also run when the frame loop is reset
    // for tests).
    static void ResetForTests();

    // Used by the forms; public so both the awaitable and the callback halves reach them.
    static std::int32_t NextRequestId();
    static engine::Task<CustomError> Wait(engine::WebRequestPtr www, ProgressCallback progressCallback,
                                          float timeout, std::int32_t reqId);
};

}  // namespace TivraModule::Network
