/*
 * Sends HTTP requests along two paths. The callback calls build a transfer, wrap it in a guarded
 * routine and hand that to TaskManager; the awaitable POSTs pass through nested guarded tasks down
 * to WaitForRequestPostAsyncInternal. Headers staged by SetHeader wait in one shared state until a
 * request takes them, so the order of calls decides which request that is. On both paths a
 * ReleaseAtEnd in the waiting coroutine disposes the transfer.
 */
#include "foundation/network/Request.h"

#include <fmt/format.h>

#include <cctype>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/TestResets.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/RoutineGenerator.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/AwaitableGuard.h"
#include "foundation/tasks/RoutineGuard.h"
#include "foundation/tasks/TaskManager.h"

namespace Korvane {
namespace {

using TivraModule::GuardAsync;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

// What stands for the data in the start logs: never the bytes themselves.
constexpr const char* kBytesDescription = "byte[]";
constexpr const char* kFormDescription = "FormFields";

// A header staged for the requests to one host ("host[:port]", lower case).
struct StagedHeader {
    std::string name;
    std::string value;
    std::string host;
};

// SetHeader adds each pair to both members. The list keeps the host that ConfigureRequest matches
// on; tempHeaders serves the duplicate check and PendingHeaders.
struct RequestState {
    std::vector<StagedHeader> staged;
    engine::HttpHeaders tempHeaders;  // the staged names and values, as tests read them
};

// The static initialiser runs once, so the reset is registered once, at the first touch of the
// state.
RequestState& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Korvane::Request", &Request::ResetForTests);
    static RequestState state;
    return state;
}

// The authority of a URL ("https://user@Api.Example.com:8443/x" -> "api.example.com:8443"),
// or of a bare host given as such; empty when there is none.
std::string HostOf(std::string_view url) {
    std::size_t scheme = url.find("://");
    std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
    std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority = authority.substr(at + 1);
    std::string host(authority);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 0x7F can be in a plain char.
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return host;
}

bool IsTokenChar(char c) {
    // Explicit ranges keep the answer independent of the locale, which isalnum would not.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    for (char allowed : std::string_view("!#$%&'*+-.^_`|~")) {
        if (c == allowed) return true;
    }
    return false;
}

// Space, colon, CR and LF are outside the token set, so an accepted name can neither end early nor
// begin another header line.
bool IsHeaderName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        if (!IsTokenChar(c)) return false;
    }
    return true;
}

bool IsHeaderValue(std::string_view value) {
    for (char c : value) {
        // Without the cast a UTF-8 byte such as 0xC3 could be negative, fall below 0x20 and be
        // refused. Bytes from 0x80 up pass; an empty value passes too, SetHeader having refused it
        // earlier.
        auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t') || b == 0x7F) return false;
    }
    return true;
}

// Frees the transfer when the routine or task ends, however it ends.
struct ReleaseAtEnd {
    engine::WebRequestPtr www;
    // Swallows everything, because an exception leaving a destructor would end the program.
    ~ReleaseAtEnd() {
        try {
            if (www) www->Dispose();
        } catch (...) {
        }
    }
};

// Picks the success line only. The request is already built by then, so a PUT with its own method
// name also logs as PUT.
enum class Kind { Get, Put, Post };

// The three routines differ only in the request they build and the line they log.
engine::RoutineGenerator WaitForRequest(Kind kind, engine::WebRequestPtr www, Request::TextCallback callback,
                                        void (*configure)(engine::WebRequest&)) {
    // Stands before configure, so the transfer is also disposed when configuring or sending
    // throws. The parameters are taken by value because the frame outlives the call that made it.
    ReleaseAtEnd release{www};
    configure(*www);
    auto operation = www->SendWebRequest();
    co_yield operation;
    // Only this result skips the callback; a data-processing error goes on to the success line and
    // the callback as well.
    if (www->result() == engine::WebRequestResult::ConnectionError) {
        TivraLogger::LogWarning(www->error().value_or(""));
        co_return;
    }
    TivraLogger::Log(kind == Kind::Get   ? "Request::GET success!"
                     : kind == Kind::Put ? "Request::PUT success!"
                                         : "Form upload complete!");
    // A local copy, so the callback's reference does not depend on the transfer.
    std::string text = www->text();
    if (callback) callback(text);
}

// Takes configure as a pointer because ConfigureRequest is private to Request: the members can
// name it and pass it on, while these free functions could not.
engine::RoutinePtr Start(const char* name, Kind kind, engine::WebRequestPtr www,
                         Request::TextCallback callback, void (*configure)(engine::WebRequest&)) {
    engine::RoutinePtr routine = WaitForRequest(kind, std::move(www), std::move(callback), configure);
    return TivraModule::GuardRoutine(GuardStyle::ProfiledPlatform, name, std::move(routine));
}

}  // namespace

std::int32_t Request::SetHeader(const std::optional<std::string>& name,
                                const std::optional<std::string>& value,
                                const std::optional<std::string>& forUrl) {
    return TIVRA_GUARD(ProfiledPlatform, TivraConstants::Fail) {
        // Both checks run before the early return, so a call with neither name nor value reports
        // both. From the return on, *name and *value may be read.
        bool nameOk = TivraModule::Assertion::Check(name && !name->empty(),
                                                    "Request.SetHeader name instance is null or empty") ==
                      TivraConstants::Success;
        bool valueOk = TivraModule::Assertion::Check(value && !value->empty(),
                                                     "Request.SetHeader value instance is null or empty") ==
                       TivraConstants::Success;
        // Refused here rather than when the next request applies it, where one bad pair
        // would fail every later request.
        if (!nameOk || !valueOk) return TivraConstants::Fail;
        if (!IsHeaderName(*name)) throw TivraModule::ArgumentException("Invalid header name.", "name");
        if (!IsHeaderValue(*value)) throw TivraModule::ArgumentException("Invalid header value.", "value");
        // One set of names serves all hosts: "X-Id" staged for a.com also blocks "X-Id" for b.com
        // until a request clears the stage. The throw comes before anything is stored, and the
        // guard turns it into Fail.
        if (S().tempHeaders.Contains(*name))
            throw TivraModule::ArgumentException(
                "An item with the same key has already been added. Key: " + *name, "");
        // Without a host the header could reach any back-end: it is staged for none, and the
        // next request drops it.
        std::string host = forUrl ? HostOf(*forUrl) : std::string();
        if (host.empty())
            TivraLogger::LogWarning("Request.SetHeader: " + *name +
                                    " is staged for no host and will not be sent");
        // A header without a host is added too and the call succeeds, so its name counts as taken
        // until the stage is cleared.
        S().staged.push_back({*name, *value, std::move(host)});
        S().tempHeaders.Set(*name, *value);
        return TivraConstants::Success;
    };
}

// Called from the routine body just before the send, so it works on what is staged at that moment.
void Request::ConfigureRequest(engine::WebRequest& www) {
    www.SetTimeout(KV_REQUEST_TIMEOUT);
    // Taken off the stage before they are set, so they go onto this request only, even
    // when setting one fails; a header staged for another host is dropped, never sent.
    std::vector<StagedHeader> staged = std::move(S().staged);
    S().staged.clear();
    // Has to be emptied together with the list: a name left here would make SetHeader refuse it as
    // a duplicate although nothing is staged any more.
    S().tempHeaders.Clear();
    const std::string host = HostOf(www.url());
    for (const StagedHeader& header : staged) {
        // Two empty strings compare equal, so the first test is what keeps a header without a host
        // off a request whose URL yields no host.
        if (!header.host.empty() && header.host == host) {
            www.SetRequestHeader(header.name, header.value);
        } else {
            // The name only: the value may be a credential.
            TivraLogger::LogWarning("Request: dropped the staged header " + header.name +
                                    ", which was not staged for this request's host");
        }
    }
}

std::int32_t Request::GET(std::string url, TextCallback callback) {
    return TIVRA_GUARD(ProfiledPlatform, TivraConstants::Fail) {
        TivraLogger::Log("Request.Get url : " + url);
        // Created inside the guard and before the routine, so a failure to build the request shows
        // in the return value. How the transfer ends does not.
        auto www = engine::WebRequest::Get(url);
        TivraModule::TaskManager::StartRoutine(
            Start("GET", Kind::Get, std::move(www), std::move(callback), &Request::ConfigureRequest));
        return TivraConstants::Success;
    };
}

std::int32_t Request::PUT(std::string url, Bytes data, TextCallback callback) {
    return TIVRA_GUARD(ProfiledPlatform, TivraConstants::Fail) {
        TivraLogger::Log("Request.Put url : " + url);
        TivraLogger::Log(fmt::format("Request.Put data : {0}", kBytesDescription));
        // The bytes are moved on, so data must not be read after this line.
        auto www = engine::WebRequest::Put(url, std::move(data));
        TivraModule::TaskManager::StartRoutine(
            Start("PUT", Kind::Put, std::move(www), std::move(callback), &Request::ConfigureRequest));
        return TivraConstants::Success;
    };
}

std::int32_t Request::PUT(std::string url, std::string method, Bytes data, TextCallback callback) {
    return TIVRA_GUARD(ProfiledPlatform, TivraConstants::Fail) {
        TivraLogger::Log("Request.Put(" + method + ") url : " + url);
        TivraLogger::Log(fmt::format("Request.Put({0}) data : {1}", method, kBytesDescription));
        // The method is the request's own from the start; the engine has no later setter.
        auto www = engine::WebRequest::Create(url, method);
        // A request made with Create gets its body and its download buffer by hand; the routine
        // later reads text() for the callback.
        www->SetUploadData(std::move(data));
        www->SetDownloadBuffer(true);
        TivraModule::TaskManager::StartRoutine(
            Start("PUT", Kind::Put, std::move(www), std::move(callback), &Request::ConfigureRequest));
        return TivraConstants::Success;
    };
}

std::int32_t Request::POST(std::string url, Form form, TextCallback callback) {
    return TIVRA_GUARD(ProfiledPlatform, TivraConstants::Fail) {
        TivraLogger::Log("Request.Post url : " + url);
        TivraLogger::Log(std::string("Request.Post form: ") + kFormDescription);
        auto www = engine::WebRequest::PostForm(url, form);
        TivraModule::TaskManager::StartRoutine(
            Start("POST", Kind::Post, std::move(www), std::move(callback), &Request::ConfigureRequest));
        return TivraConstants::Success;
    };
}

// The lambda is itself a coroutine, and its captures live in the closure rather than in the
// coroutine frame, so the closure has to outlive the wait. The arguments are moved in so that
// nothing refers back to the caller.
engine::Task<std::optional<std::string>> Request::PostAsync(std::string url, Form form) {
    return GuardAsync(
        GuardStyle::ProfiledPlatform, "PostAsync",
        [url = std::move(url), form = std::move(form)]() -> engine::Task<std::optional<std::string>> {
            TivraLogger::Log("Request.PostAsync url : " + url);
            // Captures are const in a lambda that is not mutable, so the inner call gets copies of
            // url and form.
            auto post = WaitForRequestPostAsync(url, form);
            std::optional<std::string> text = co_await post;
            co_return text;
        });
}

engine::Task<std::optional<std::string>> Request::PostAsync(std::string url,
                                                            std::optional<std::string> postData) {
    return GuardAsync(
        GuardStyle::ProfiledPlatform, "PostAsync",
        [url = std::move(url), postData = std::move(postData)]() -> engine::Task<std::optional<std::string>> {
            TivraLogger::Log("Request.PostAsync url : " + url);
            // An absent postData is passed on as it is and fails inside the next guarded task.
            auto post = WaitForRequestPostAsync(url, postData);
            std::optional<std::string> text = co_await post;
            co_return text;
        });
}

engine::Task<std::optional<std::string>> Request::WaitForRequestPostAsync(std::string url, Form form) {
    return GuardAsync(
        GuardStyle::ProfiledPlatform, "PostAsync",
        [url = std::move(url), form = std::move(form)]() -> engine::Task<std::optional<std::string>> {
            auto www = engine::WebRequest::PostForm(url, form);
            // ConfigureRequest is not part of the awaitable path, so the time limit has to be set
            // here.
            www->SetTimeout(KV_REQUEST_TIMEOUT);
            auto send = WaitForRequestPostAsyncInternal(www);
            std::optional<std::string> text = co_await send;
            co_return text;
        });
}

engine::Task<std::optional<std::string>> Request::WaitForRequestPostAsync(
    std::string url, std::optional<std::string> postData) {
    return GuardAsync(
        GuardStyle::ProfiledPlatform, "PostAsync",
        [url = std::move(url), postData = std::move(postData)]() -> engine::Task<std::optional<std::string>> {
            // Absent is an error, empty is not: "" is handed on as a body of zero bytes.
            if (!postData) throw TivraModule::ArgumentNullException("s");
            auto www = engine::WebRequest::Create(url, engine::WebRequest::kPost);
            // The bytes are copied one for one with no conversion, so the text must already be
            // UTF-8.
            www->SetUploadData(Bytes(postData->begin(), postData->end()));
            www->SetDownloadBuffer(true);
            www->SetRequestHeader("Content-Type", "application/json");
            www->SetTimeout(KV_REQUEST_TIMEOUT);
            auto send = WaitForRequestPostAsyncInternal(www);
            std::optional<std::string> text = co_await send;
            co_return text;
        });
}

engine::Task<std::optional<std::string>> Request::WaitForRequestPostAsyncInternal(engine::WebRequestPtr www) {
    return GuardAsync(GuardStyle::ProfiledPlatform, "PostAsync",
                      [www = std::move(www)]() -> engine::Task<std::optional<std::string>> {
                          ReleaseAtEnd release{www};
                          engine::HttpHeaders headers = std::move(S().tempHeaders);
                          S().tempHeaders.Clear();
                          for (const auto& [name, value] : headers) www->SetRequestHeader(name, value);
                          engine::Console::Log("<color=red>send</color>");
                          auto operation = www->SendWebRequest();
                          engine::Task<void> wait = engine::WaitFor(operation);
                          co_await wait;
                          engine::Console::Log("<color=red>sended</color>");
                          // Stricter than the routines: a result other than Success throws, an
                          // HTTP error status included, so the body of a 404 reply is not
                          // returned.
                          if (www->result() != engine::WebRequestResult::Success)
                              throw engine::WebRequestException(www->error().value_or("Request failed"));
                          // The text is stored as the task's result before release is destroyed,
                          // so it is read ahead of the dispose.
                          co_return www->text();
                      });
}

// A reference to the live set, not a snapshot: it changes with the next SetHeader and when a
// request takes the headers.
const engine::HttpHeaders& Request::PendingHeaders() {
    return S().tempHeaders;
}

void Request::ResetForTests() {
    S().staged.clear();
    S().tempHeaders.Clear();
}

}  // namespace Korvane
