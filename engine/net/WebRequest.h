#pragma once
// One HTTP request of the engine over libcurl's multi interface. Built on the main thread,
// sent with SendWebRequest, then advanced by the network pump at the start of each frame;
// it never blocks and never completes from inside a libcurl callback.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/net/HttpHeaders.h"
#include "engine/net/WebRequestException.h"

namespace engine {

enum class WebRequestResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

// One part of a multipart form: a plain field when fileName is empty.
struct MultipartFormSection {
    std::string name;
    std::vector<std::uint8_t> data;
    std::string fileName;
    std::string contentType;
};

using FormFields = std::vector<std::pair<std::string, std::string>>;

class WebRequest;
using WebRequestPtr = std::shared_ptr<WebRequest>;

// The pending send of a request; done when the request is.
class WebRequestAsyncOperation final : public AsyncOperation {
  public:
    explicit WebRequestAsyncOperation(WebRequestPtr request) : request_(std::move(request)) {}
    const WebRequestPtr& webRequest() const { return request_; }

  private:
    WebRequestPtr request_;
};

class WebRequest : public std::enable_shared_from_this<WebRequest> {
    struct Token {};

  public:
    static constexpr const char* kGet = "GET";
    static constexpr const char* kHead = "HEAD";
    static constexpr const char* kPost = "POST";
    static constexpr const char* kPut = "PUT";
    static constexpr const char* kFormContentType = "application/x-www-form-urlencoded";
    // A buffered body larger than this ends the request as a data-processing error.
    static constexpr std::size_t kDefaultMaxResponseBytes = std::size_t{64} * 1024 * 1024;
    static constexpr int kDefaultRedirectLimit = 32;

    // A request with no upload and no download buffer. Throws WebRequestException for an
    // address libcurl cannot parse, one that is not http or https, or an invalid method.
    static WebRequestPtr Create(std::string_view url, std::string_view method);
    // GET with a download buffer.
    static WebRequestPtr Get(std::string_view url);
    // HEAD: headers only.
    static WebRequestPtr Head(std::string_view url);
    // POST of form text as it stands, or of fields escaped here, as
    // application/x-www-form-urlencoded; with a download buffer.
    static WebRequestPtr PostForm(std::string_view url, std::string_view formText);
    static WebRequestPtr PostForm(std::string_view url, const FormFields& fields);
    // POST of a multipart/form-data body; with a download buffer.
    static WebRequestPtr PostMultipart(std::string_view url, std::vector<MultipartFormSection> sections);
    // PUT of raw bytes; with a download buffer.
    static WebRequestPtr Put(std::string_view url, std::vector<std::uint8_t> data);
    // "name=value&..." with both sides escaped (lower-case hex, space as "+").
    static std::string EncodeForm(const FormFields& fields);

    WebRequest(Token, std::string url, std::string method);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& url() const;
    const std::string& method() const;

    // Building; each throws WebRequestException once the request was sent or released.
    // A raw upload with no content type sends none (libcurl's own default is suppressed).
    void SetUploadData(std::vector<std::uint8_t> data, std::string contentType = {});
    void SetMultipartForm(std::vector<MultipartFormSection> sections);
    void ClearUpload();
    void SetDownloadBuffer(bool keepBody);
    // Throws WebRequestException for a name that is not an HTTP token or a value holding
    // control characters (CR, LF, NUL and the like).
    void SetRequestHeader(std::string_view name, std::string_view value);
    // The whole request's limit in seconds; 0 (or less) means none.
    void SetTimeout(int seconds);
    void SetMaxResponseBytes(std::size_t bytes);
    // 0 turns redirects off.
    void SetRedirectLimit(int limit);

    bool hasUpload() const;
    const std::vector<std::uint8_t>& uploadData() const;
    bool hasDownloadBuffer() const;
    const HttpHeaders& requestHeaders() const;
    std::optional<std::string> GetRequestHeader(std::string_view name) const;
    int timeout() const;

    // Sends it; the pump takes it from the next frame on. Throws WebRequestException when
    // already sent or released.
    std::shared_ptr<WebRequestAsyncOperation> SendWebRequest();

    bool isSent() const;
    bool isDone() const;
    // 0 to 1; rises whenever body bytes arrive, also when the length is unknown (then it
    // approaches 1 without reaching it); 1 once done.
    float downloadProgress() const;
    std::uint64_t downloadedBytes() const;
    WebRequestResult result() const;
    // Absent on success; libcurl's description for a connection error, the status line
    // ("HTTP/1.1 404 Not Found") for a protocol error.
    const std::optional<std::string>& error() const;
    long responseCode() const;

    // The buffered body decoded by the charset of its Content-Type (UTF-8 by default;
    // invalid bytes become U+FFFD).
    std::string text() const;
    const std::vector<std::uint8_t>& data() const;
    const HttpHeaders& GetResponseHeaders() const;
    std::optional<std::string> GetResponseHeader(std::string_view name) const;

    // Ends a running transfer as a connection error "Request aborted"; its operation
    // completes at once. Nothing happens to one not sent or already finished.
    void Abort();
    // Aborts when running, then frees the transfer and the buffers. Safe to repeat.
    void Dispose();
    bool isDisposed() const;

  private:
    friend class WebRequests;
    struct Impl;

    void CheckModifiable() const;
    void ReleaseTransfer();
    // Pump side.
    void* EasyHandle() const;
    // Records the outcome; hands back the operation to complete once all are recorded.
    std::shared_ptr<WebRequestAsyncOperation> Finish(int curlCode);
    std::shared_ptr<WebRequestAsyncOperation> FinishWith(WebRequestResult result, std::string error);
    void UpdateProgress();

    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
