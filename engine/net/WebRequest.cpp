/*
 * Builds one HTTP request, runs it on a libcurl easy handle and holds the answer for reading.
 * Create checks the method and address, the setters fill in what to send, and SendWebRequest turns
 * that into handle options and passes the request to WebRequests::Start. During the transfer
 * libcurl's callbacks write into Impl; UpdateProgress and Finish turn what they wrote into the
 * progress, result and error that the getters return. ReleaseTransfer ends the request's hold on
 * the handle, either destroying it or giving it back under its shape for a later plain http
 * request.
 */
#include "engine/net/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/net/BodyText.h"
#include "engine/net/UrlEscape.h"
#include "engine/net/WebRequests.h"

namespace engine {

namespace {

constexpr const char* kAborted = "Request aborted";
// Without a Content-Length the progress is bytes / (bytes + this).
constexpr double kUnknownLengthScale = 1024.0 * 1024.0;
constexpr std::size_t kUsualResponseFields = 8;

// Only moves forward. The setters need Built, UpdateProgress and Abort act only in Sent, and
// FinishWith sets Done.
enum class Stage { Built, Sent, Done };

bool IsTokenChar(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsToken(std::string_view s) {
    if (s.empty()) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); });
}

// Carriage return and line feed are refused, as they would end the field and start another in the
// request. Tab and bytes from 0x80 up are let through.
bool IsValidHeaderValue(std::string_view s) {
    return std::none_of(s.begin(), s.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return (c < 0x20 && c != '\t') || c == 0x7F;
    });
}

std::string_view TrimLine(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// Addresses that passed lately, so a client asking the same few again and again parses
// each once (the parse is a good part of building a request). Only exact copies match.
constexpr std::size_t kRememberedUrls = 8;
// Per thread, so no lock is needed. The slots form a ring: the ninth address stored overwrites the
// first.
thread_local std::array<std::string, kRememberedUrls> t_validUrls;
thread_local std::size_t t_nextValidUrl = 0;

// Parses the address the way libcurl will, so a bad one fails while the request is built.
void ValidateUrl(const std::string& url) {
    // Unused slots hold empty strings, so an empty address must skip the search, or it would match
    // one and pass unparsed.
    if (!url.empty() && std::find(t_validUrls.begin(), t_validUrls.end(), url) != t_validUrls.end()) return;
    // The C string given to libcurl ends at the first NUL, so only the part before it would be
    // checked.
    if (url.find('\0') != std::string::npos) throw WebRequestException("Invalid URL: it contains a NUL byte");
    CURLU* handle = curl_url();
    if (handle == nullptr) throw WebRequestException("Invalid URL: out of memory");
    CURLUcode rc = curl_url_set(handle, CURLUPART_URL, url.c_str(), 0);
    std::string scheme;
    if (rc == CURLUE_OK) {
        char* part = nullptr;
        if (curl_url_get(handle, CURLUPART_SCHEME, &part, 0) == CURLUE_OK && part != nullptr) scheme = part;
        curl_free(part);
    }
    curl_url_cleanup(handle);
    // Thrown only after the cleanup above, so a bad address does not leak the handle.
    if (rc != CURLUE_OK) throw WebRequestException(std::string("Invalid URL: ") + curl_url_strerror(rc));
    if (scheme != "http" && scheme != "https")
        throw WebRequestException("Invalid URL: only http and https are supported");
    // Reached only by an address that passed; a bad one is parsed and refused again each time.
    t_validUrls[t_nextValidUrl] = url;
    t_nextValidUrl = (t_nextValidUrl + 1) % kRememberedUrls;
}

// The colon in the compared text tells the two schemes apart: "https" has an 's' where "http:" has
// its colon. Case is ignored, so "HTTP:" counts too.
bool IsPlainHttp(std::string_view url) {
    constexpr std::string_view kScheme = "http:";
    return url.size() >= kScheme.size() && HttpHeaders::NameEquals(url.substr(0, kScheme.size()), kScheme);
}

// Has static storage, so a handle kept after its request is gone can still point here.
const char kEmptyBody[] = "";

// The options a handle keeps from one send to the next: requests of one shape set them alike.
std::string HandleShape(const std::string& method, bool sendsBody, int redirectLimit, int timeoutSeconds) {
    // A method is a token, which never holds a space.
    std::string shape = method;
    // A POST with a body, a redirect limit of 5 and a timeout of 30 gives "POST body 5 30". An
    // option that is set only on a fresh handle and differs between requests must show in this
    // text, or a reused handle would run with another request's setting.
    shape += sendsBody ? " body " : " - ";
    shape += std::to_string(redirectLimit);
    shape += ' ';
    shape += std::to_string(timeoutSeconds);
    return shape;
}

// Clears what a finished handle points to in its request, before it is kept for another.
void DetachFromRequest(CURL* h, bool sentBody) {
    // libcurl keeps these as bare pointers and does not copy what they point to, so each would
    // dangle once the request is destroyed. The address needs no clearing: libcurl copies it, and
    // the next send sets its own.
    curl_easy_setopt(h, CURLOPT_PRIVATE, static_cast<void*>(nullptr));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
    curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
    curl_easy_setopt(h, CURLOPT_HEADERDATA, static_cast<void*>(nullptr));
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, static_cast<void*>(nullptr));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    // Setting the body also makes a handle a POST one, so only a handle that sends one
    // gets the empty one.
    if (sentBody) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, kEmptyBody);
    }
    // libcurl keeps TLS sessions per handle: a kept one neither offers nor stores any, so a
    // redirect to https never resumes a session a fresh handle would not have. Connections
    // and DNS live in the multi handle either way; no cookie, HSTS or alt-svc store is ever
    // switched on here.
    curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);
}

}  // namespace

struct WebRequest::Impl {
    std::string url;
    std::string method;
    Stage stage = Stage::Built;
    bool disposed = false;

    // What to send.
    bool hasUpload = false;
    std::vector<std::uint8_t> upload;
    std::string uploadContentType;
    bool multipart = false;
    std::vector<MultipartFormSection> sections;
    bool downloadBuffer = false;
    HttpHeaders requestHeaders;
    int timeoutSeconds = 0;
    std::size_t maxResponseBytes = kDefaultMaxResponseBytes;
    int redirectLimit = kDefaultRedirectLimit;

    // A multipart form sends its parts instead; a HEAD or bodiless GET sends nothing.
    bool SendsBody() const { return !multipart && (hasUpload || method == kPost); }

    // The transfer.
    CURL* easy = nullptr;
    // Set when the transfer ended cleanly and its handle may serve another send of the
    // same shape: the options fixed for every request like this one.
    bool easyReusable = false;
    std::string handleShape;
    curl_slist* headerList = nullptr;
    curl_mime* mime = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Written by libcurl's callbacks inside perform; read by the pump after it returns.
    std::vector<std::uint8_t> body;
    // Also counts bytes that are not kept, so downloadedBytes works without a download buffer.
    std::uint64_t received = 0;
    curl_off_t wireNow = 0;
    curl_off_t wireTotal = 0;
    bool capExceeded = false;
    bool callbackFailed = false;
    std::string statusLine;
    HttpHeaders responseHeaders;

    // What the main thread sees.
    curl_off_t seenWireNow = 0;
    float progress = 0.0f;
    WebRequestResult result = WebRequestResult::InProgress;
    std::optional<std::string> error;
    long responseCode = 0;
    std::weak_ptr<WebRequestAsyncOperation> operation;
    std::shared_ptr<WebRequestAsyncOperation> pendingOperation;  // held while in flight

    // Returns n when the bytes are dealt with; a smaller count makes libcurl end the transfer with
    // a write error, and the flag set beforehand lets Finish report the real cause. The catch
    // keeps exceptions from unwinding into libcurl's C code.
    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) noexcept {
        auto* self = static_cast<Impl*>(user);
        std::size_t n = size * count;
        try {
            self->received += n;
            if (!self->downloadBuffer) return n;
            // Testing n against the limit first keeps the subtraction from wrapping around. With a
            // limit of 100 and 90 bytes stored, 20 more are refused, as 90 > 80, while 10 more
            // just fit.
            if (n > self->maxResponseBytes || self->body.size() > self->maxResponseBytes - n) {
                self->capExceeded = true;
                return 0;
            }
            self->body.insert(self->body.end(), data, data + n);
            return n;
        } catch (...) {
            self->callbackFailed = true;
            return 0;
        }
    }

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) noexcept {
        auto* self = static_cast<Impl*>(user);
        std::size_t n = size * count;
        try {
            // libcurl passes one complete line per call, without a terminating NUL, so the view is
            // built from the length.
            std::string_view line = TrimLine(std::string_view(data, n));
            if (line.empty()) return n;
            if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
                // A new response (after a redirect or "100 Continue") replaces the last one's.
                self->statusLine = std::string(line);
                self->responseHeaders.Clear();
                // Room for a usual answer's fields at once, rather than growing field by field.
                self->responseHeaders.Reserve(kUsualResponseFields);
                return n;
            }
            std::size_t colon = line.find(':');
            if (colon == std::string_view::npos || colon == 0) return n;
            self->responseHeaders.Append(std::string(TrimLine(line.substr(0, colon))),
                                         std::string(TrimLine(line.substr(colon + 1))));
            return n;
        } catch (...) {
            self->callbackFailed = true;
            return 0;
        }
    }

    static int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) noexcept {
        auto* self = static_cast<Impl*>(user);
        // Only stores the counts; UpdateProgress works out the fraction later. The total is 0
        // while the length is unknown, and returning 0 lets the transfer go on.
        self->wireTotal = dlTotal;
        self->wireNow = dlNow;
        return 0;
    }
};

WebRequest::WebRequest(Token, std::string url, std::string method) : impl_(std::make_unique<Impl>()) {
    impl_->url = std::move(url);
    impl_->method = std::move(method);
    WebRequests::OnCreated();
}

WebRequest::~WebRequest() {
    ReleaseTransfer();
    WebRequests::OnDestroyed();
}

WebRequestPtr WebRequest::Create(std::string_view url, std::string_view method) {
    // Both checks throw before the request is created, so one that exists has a token as its
    // method and an http or https address.
    if (!IsToken(method)) throw WebRequestException("Invalid HTTP method: " + std::string(method));
    std::string address(url);
    ValidateUrl(address);
    WebRequests::Initialize();
    return std::make_shared<WebRequest>(Token{}, std::move(address), std::string(method));
}

WebRequestPtr WebRequest::Get(std::string_view url) {
    auto request = Create(url, kGet);
    request->SetDownloadBuffer(true);
    return request;
}

WebRequestPtr WebRequest::Head(std::string_view url) {
    // The download buffer stays off, unlike in the other helpers, because a HEAD answer carries no
    // body.
    return Create(url, kHead);
}

WebRequestPtr WebRequest::PostForm(std::string_view url, std::string_view formText) {
    auto request = Create(url, kPost);
    request->SetUploadData(std::vector<std::uint8_t>(formText.begin(), formText.end()), kFormContentType);
    request->SetDownloadBuffer(true);
    return request;
}

WebRequestPtr WebRequest::PostForm(std::string_view url, const FormFields& fields) {
    return PostForm(url, EncodeForm(fields));
}

WebRequestPtr WebRequest::PostMultipart(std::string_view url, std::vector<MultipartFormSection> sections) {
    auto request = Create(url, kPost);
    request->SetMultipartForm(std::move(sections));
    request->SetDownloadBuffer(true);
    return request;
}

WebRequestPtr WebRequest::Put(std::string_view url, std::vector<std::uint8_t> data) {
    auto request = Create(url, kPut);
    request->SetUploadData(std::move(data));
    request->SetDownloadBuffer(true);
    return request;
}

std::string WebRequest::EncodeForm(const FormFields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // Each field adds at least "=", so out is non-empty after the first one even when its name
        // and value are empty. The fields {"a b", "1&2"} and {"c", ""} give "a+b=1%262&c=".
        if (!out.empty()) out.push_back('&');
        out += EscapeUrl(name);
        out.push_back('=');
        out += EscapeUrl(value);
    }
    return out;
}

const std::string& WebRequest::url() const {
    return impl_->url;
}
const std::string& WebRequest::method() const {
    return impl_->method;
}

// Called first by every setter and by SendWebRequest, which makes a request single use. After the
// send libcurl reads the upload bytes in place, so replacing them then would pull them from under
// it.
void WebRequest::CheckModifiable() const {
    if (impl_->disposed) throw WebRequestException("The web request was released");
    if (impl_->stage != Stage::Built) throw WebRequestException("The web request was already sent");
}

void WebRequest::SetUploadData(std::vector<std::uint8_t> data, std::string contentType) {
    CheckModifiable();
    // A raw upload and a multipart form exclude each other: setting either clears the other, so
    // the last call wins.
    impl_->hasUpload = true;
    impl_->multipart = false;
    impl_->sections.clear();
    impl_->upload = std::move(data);
    impl_->uploadContentType = std::move(contentType);
}

void WebRequest::SetMultipartForm(std::vector<MultipartFormSection> sections) {
    CheckModifiable();
    impl_->hasUpload = false;
    impl_->upload.clear();
    impl_->uploadContentType.clear();
    impl_->multipart = true;
    impl_->sections = std::move(sections);
}

void WebRequest::ClearUpload() {
    CheckModifiable();
    impl_->hasUpload = false;
    impl_->upload.clear();
    impl_->uploadContentType.clear();
    impl_->multipart = false;
    impl_->sections.clear();
}

void WebRequest::SetDownloadBuffer(bool keepBody) {
    CheckModifiable();
    impl_->downloadBuffer = keepBody;
}

void WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
    CheckModifiable();
    if (!IsToken(name)) throw WebRequestException("Invalid header name: \"" + std::string(name) + "\"");
    if (!IsValidHeaderValue(value))
        throw WebRequestException("Invalid value for header \"" + std::string(name) + "\"");
    impl_->requestHeaders.Set(std::string(name), std::string(value));
}

void WebRequest::SetTimeout(int seconds) {
    CheckModifiable();
    // Zero or less means no time limit: SendWebRequest then leaves CURLOPT_TIMEOUT at libcurl's
    // default.
    impl_->timeoutSeconds = seconds > 0 ? seconds : 0;
}

void WebRequest::SetMaxResponseBytes(std::size_t bytes) {
    CheckModifiable();
    // Applies only when the body is kept. With 0, a non-empty body is refused.
    impl_->maxResponseBytes = bytes;
}

void WebRequest::SetRedirectLimit(int limit) {
    CheckModifiable();
    // With 0, redirects are not followed and a 3xx answer is itself the response, which Finish
    // counts as a success because it is below 400.
    impl_->redirectLimit = limit > 0 ? limit : 0;
}

bool WebRequest::hasUpload() const {
    return impl_->hasUpload || impl_->multipart;
}
const std::vector<std::uint8_t>& WebRequest::uploadData() const {
    return impl_->upload;
}
bool WebRequest::hasDownloadBuffer() const {
    return impl_->downloadBuffer;
}
const HttpHeaders& WebRequest::requestHeaders() const {
    return impl_->requestHeaders;
}
std::optional<std::string> WebRequest::GetRequestHeader(std::string_view name) const {
    return impl_->requestHeaders.Get(name);
}
int WebRequest::timeout() const {
    return impl_->timeoutSeconds;
}

// Sets up the handle in two parts: options fixed by the request's shape, skipped on a kept handle,
// and options of this request alone, set on each send. When no handle or header list can be made,
// nothing is thrown: easy is left null, the request is started all the same, and Finish turns the
// null into a ConnectionError. A second call, or one after Dispose, throws.
std::shared_ptr<WebRequestAsyncOperation> WebRequest::SendWebRequest() {
    CheckModifiable();
    auto& d = *impl_;
    auto operation = std::make_shared<WebRequestAsyncOperation>(shared_from_this());
    d.operation = operation;
    d.pendingOperation = operation;
    d.stage = Stage::Sent;

    // Kept handles serve plain http only: https always starts from a fresh handle. Multipart
    // forms own a part list made for their handle, so theirs is never kept.
    const bool isPost = d.method == kPost;
    const bool sendsBody = d.SendsBody();
    const bool keepable = !d.multipart && IsPlainHttp(d.url);
    if (keepable) {
        d.handleShape = HandleShape(d.method, sendsBody, d.redirectLimit, d.timeoutSeconds);
        d.easy = static_cast<CURL*>(WebRequests::TakeIdleHandle(d.handleShape));
    }
    // A kept handle already holds every option its shape fixes.
    const bool reused = d.easy != nullptr;
    if (!reused) d.easy = curl_easy_init();
    if (d.easy == nullptr) {
        // Delivered by the next pump like any other failure.
        WebRequests::Start(shared_from_this());
        return operation;
    }
    CURL* h = d.easy;
    if (!reused) {
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, d.redirectLimit > 0 ? 1L : 0L);
        // Going past the limit is an error in libcurl, so such a request ends as a
        // ConnectionError.
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(d.redirectLimit));
        curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Impl::OnWrite);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
        // libcurl has progress reports off by default; without this OnProgress would not run.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
        if (d.timeoutSeconds > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(d.timeoutSeconds));
        if (d.method == kHead) {
            curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        } else if (d.multipart) {
            // The form belongs to this request, not to the handle: ReleaseTransfer frees it, after
            // the handle. The parts take copies of the names and data.
            d.mime = curl_mime_init(h);
            for (const auto& s : d.sections) {
                curl_mimepart* part = curl_mime_addpart(d.mime);
                curl_mime_name(part, s.name.c_str());
                curl_mime_data(part, reinterpret_cast<const char*>(s.data.data()), s.data.size());
                if (!s.fileName.empty()) curl_mime_filename(part, s.fileName.c_str());
                if (!s.contentType.empty()) curl_mime_type(part, s.contentType.c_str());
            }
            curl_easy_setopt(h, CURLOPT_MIMEPOST, d.mime);
            if (!isPost) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, d.method.c_str());
        } else if (sendsBody) {
            // CURLOPT_POST gives the transfer a request body, and CURLOPT_CUSTOMREQUEST changes
            // only the verb on the wire, so a PUT runs as a POST under another name.
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            if (!isPost) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, d.method.c_str());
        } else if (d.method == kGet) {
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        } else {
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, d.method.c_str());
        }
    }
    // What belongs to this request alone.
    curl_easy_setopt(h, CURLOPT_URL, d.url.c_str());
    curl_easy_setopt(h, CURLOPT_PRIVATE, static_cast<void*>(this));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, d.errorBuffer);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(&d));
    curl_easy_setopt(h, CURLOPT_HEADERDATA, static_cast<void*>(&d));
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, static_cast<void*>(&d));
    if (sendsBody) {
        // With a null CURLOPT_POSTFIELDS libcurl would turn to its read callback for the body, so
        // an empty upload points at kEmptyBody instead. The bytes are not copied and must outlive
        // the transfer; their size is given because they may contain zeros.
        const char* bytes = d.upload.empty() ? kEmptyBody : reinterpret_cast<const char*>(d.upload.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(d.upload.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, bytes);
    }

    // An empty value is sent as "Name;" (libcurl reads "Name:" as "remove it").
    bool listOk = true;
    auto add = [&](const std::string& line) {
        // On failure curl_slist_append returns null and leaves the old list alone, so headerList
        // keeps it for ReleaseTransfer to free.
        curl_slist* next = curl_slist_append(d.headerList, line.c_str());
        if (next == nullptr) {
            listOk = false;
            return;
        }
        d.headerList = next;
    };
    for (const auto& [name, value] : d.requestHeaders) add(value.empty() ? name + ";" : name + ": " + value);
    // libcurl adds neither header to a request without a body, so only one with a body
    // needs them set or taken out.
    if (sendsBody && !d.requestHeaders.Contains("Content-Type"))
        add(d.uploadContentType.empty() ? std::string("Content-Type:")
                                        : "Content-Type: " + d.uploadContentType);
    // A name with a colon and nothing after it makes libcurl leave the field out: here its own
    // "Expect: 100-continue", above its default form Content-Type. For a multipart form libcurl
    // writes the Content-Type itself, as it must name the boundary.
    if ((sendsBody || d.multipart) && !d.requestHeaders.Contains("Expect")) add("Expect:");
    // Also when empty: a kept handle must not send an earlier request's list.
    if (listOk) curl_easy_setopt(h, CURLOPT_HTTPHEADER, d.headerList);
    // A request that lost a header is not sent; the null handle makes it end like a failed
    // curl_easy_init.
    if (!listOk) {
        curl_easy_cleanup(d.easy);
        d.easy = nullptr;
    }

    WebRequests::Start(shared_from_this());
    return operation;
}

void* WebRequest::EasyHandle() const {
    return impl_->easy;
}

// Records the outcome and hands the operation back without completing it, so the caller can do
// that once the request is in its final state, as Abort does. Moving pendingOperation out also
// ends the request's hold on it, so the returned pointer can be null. Progress goes to 1 on
// failure as well.
std::shared_ptr<WebRequestAsyncOperation> WebRequest::FinishWith(WebRequestResult result, std::string error) {
    auto& d = *impl_;
    d.stage = Stage::Done;
    d.result = result;
    if (result == WebRequestResult::Success)
        d.error.reset();
    else
        d.error = std::move(error);
    d.progress = 1.0f;
    auto operation = std::move(d.pendingOperation);
    d.pendingOperation.reset();
    if (operation) operation->SetProgress(1.0f);
    return operation;
}

// Tests the causes from the most exact to the most general. A callback that refuses data also
// makes libcurl report an error, so capExceeded and callbackFailed must come before the check for
// a code other than CURLE_OK. The HTTP status counts only after a clean transfer: a 404 then gives
// ProtocolError with the status line as its text, and its handle can still be reused.
std::shared_ptr<WebRequestAsyncOperation> WebRequest::Finish(int curlCode) {
    auto& d = *impl_;
    if (d.easy == nullptr)
        return FinishWith(WebRequestResult::ConnectionError, "Failed to start the request");
    long status = 0;
    curl_easy_getinfo(d.easy, CURLINFO_RESPONSE_CODE, &status);
    d.responseCode = status;
    auto code = static_cast<CURLcode>(curlCode);
    // Only a clean end leaves the handle out of the multi with nothing half done.
    d.easyReusable = code == CURLE_OK && d.mime == nullptr && !d.handleShape.empty();
    std::string curlText = d.errorBuffer[0] != '\0' ? std::string(d.errorBuffer) : curl_easy_strerror(code);
    if (d.capExceeded)
        return FinishWith(WebRequestResult::DataProcessingError,
                          "Response body is larger than " + std::to_string(d.maxResponseBytes) + " bytes");
    if (d.callbackFailed)
        return FinishWith(WebRequestResult::DataProcessingError, "Failed to store the response");
    if (code == CURLE_BAD_CONTENT_ENCODING)
        return FinishWith(WebRequestResult::DataProcessingError, curlText);
    if (code != CURLE_OK) return FinishWith(WebRequestResult::ConnectionError, curlText);
    if (status >= 400) {
        std::string line = d.statusLine.empty() ? "HTTP/1.1 " + std::to_string(status) : d.statusLine;
        return FinishWith(WebRequestResult::ProtocolError, line);
    }
    return FinishWith(WebRequestResult::Success, {});
}

// With a known length, 50 of 200 bytes is 0.25; with an unknown one, 1 MiB gives 0.5 and 3 MiB
// gives 0.75. The value never goes back, even if a new response after a redirect starts its counts
// again.
void WebRequest::UpdateProgress() {
    auto& d = *impl_;
    if (d.stage != Stage::Sent) return;
    curl_off_t now = d.wireNow;
    curl_off_t total = d.wireTotal;
    float p = 0.0f;
    if (total > 0)
        p = static_cast<float>(std::clamp(static_cast<double>(now) / static_cast<double>(total), 0.0, 1.0));
    else if (now > 0)
        p = static_cast<float>(static_cast<double>(now) / (static_cast<double>(now) + kUnknownLengthScale));
    if (p < d.progress) p = d.progress;
    // New bytes always move it, however little they are against the whole.
    if (now > d.seenWireNow && p <= d.progress) {
        // Takes the smallest float step up, for when the true fraction rounds to the value already
        // shown. The test keeps this nudge from reaching 1 by itself.
        float next = std::nextafter(d.progress, 1.0f);
        if (next < 1.0f) p = next;
    }
    d.seenWireNow = std::max(d.seenWireNow, now);
    d.progress = p;
    // While sent, the request holds its own operation: no need to lock the weak one.
    if (d.pendingOperation)
        d.pendingOperation->SetProgress(p);
    else if (auto operation = d.operation.lock())
        operation->SetProgress(p);
}

bool WebRequest::isSent() const {
    return impl_->stage != Stage::Built;
}
bool WebRequest::isDone() const {
    return impl_->stage == Stage::Done;
}
float WebRequest::downloadProgress() const {
    return impl_->progress;
}
std::uint64_t WebRequest::downloadedBytes() const {
    return impl_->received;
}
WebRequestResult WebRequest::result() const {
    return impl_->result;
}
const std::optional<std::string>& WebRequest::error() const {
    return impl_->error;
}
long WebRequest::responseCode() const {
    return impl_->responseCode;
}

std::string WebRequest::text() const {
    // The headers are those of the last response, after any redirects. Without a Content-Type the
    // empty view makes DecodeBodyText read the body as UTF-8, and the text is decoded anew on each
    // call.
    const std::string* contentType = impl_->responseHeaders.Find("Content-Type");
    return DecodeBodyText(impl_->body,
                          contentType != nullptr ? std::string_view(*contentType) : std::string_view());
}
const std::vector<std::uint8_t>& WebRequest::data() const {
    return impl_->body;
}
const HttpHeaders& WebRequest::GetResponseHeaders() const {
    return impl_->responseHeaders;
}
std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
    return impl_->responseHeaders.Get(name);
}

// Does nothing unless the request is in flight. Finish is not run here, so easyReusable stays
// false and ReleaseTransfer destroys the half-used handle instead of keeping it. The operation is
// completed last, when stage, result and error are already final.
void WebRequest::Abort() {
    auto& d = *impl_;
    if (d.stage != Stage::Sent) return;
    auto self = shared_from_this();  // the pump lets go of it below
    WebRequests::Stop(*this);
    auto operation = FinishWith(WebRequestResult::ConnectionError, kAborted);
    if (operation) operation->Complete();
}

void WebRequest::Dispose() {
    if (impl_->disposed) return;
    // A running transfer must end before the upload is cleared below, because libcurl reads those
    // bytes in place. Result, error, status and response headers stay readable afterwards.
    Abort();
    ReleaseTransfer();
    impl_->body.clear();
    // clear alone would keep the memory allocated for as long as the request object lives.
    impl_->body.shrink_to_fit();
    impl_->upload.clear();
    impl_->upload.shrink_to_fit();
    impl_->sections.clear();
    impl_->disposed = true;
}

bool WebRequest::isDisposed() const {
    return impl_->disposed;
}

// Runs from Dispose and from the destructor; each pointer is set to null once released, so a
// second run does nothing. The easy handle goes first because it still refers to the form and the
// header list, and those references must end before the two are freed.
void WebRequest::ReleaseTransfer() {
    auto& d = *impl_;
    if (d.easy != nullptr) {
        if (d.easyReusable) {
            // SendsBody gives the same answer as at the send, since the setters are locked from
            // then on. Detaching comes first, as the handle may serve another request once it is
            // given back.
            DetachFromRequest(d.easy, d.SendsBody());
            WebRequests::GiveBackHandle(d.easy, std::move(d.handleShape));
        } else {
            curl_easy_cleanup(d.easy);
        }
        d.easy = nullptr;
        d.easyReusable = false;
        d.handleShape.clear();
    }
    if (d.mime != nullptr) {
        curl_mime_free(d.mime);
        d.mime = nullptr;
    }
    if (d.headerList != nullptr) {
        curl_slist_free_all(d.headerList);
        d.headerList = nullptr;
    }
}

}  // namespace engine
