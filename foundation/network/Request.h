#pragma once
// A second HTTP front end for callback-style callers: GET, PUT and form POST as routines
// on the task runner handing the response text to a callback, and two awaitable POST
// forms. Every request has the engine's 3 s limit on the whole transfer; headers staged
// with SetHeader go onto the next request only, and only to the host they were staged for.
// Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/HttpHeaders.h"
#include "engine/net/WebRequest.h"
#include "engine/tasks/Task.h"

namespace Korvane {

class Request {
  public:
    using Bytes = std::vector<std::uint8_t>;
    // Called with the response text; may be empty (no callback).
    using TextCallback = std::function<void(const std::string& text)>;
    // Form fields in the order given.
    using Form = engine::FormFields;

    static constexpr std::int32_t KV_REQUEST_TIMEOUT = 3;

    // Stages a header for the next request, which carries it only when it goes to the host
    // of `forUrl` (a URL or a bare host); otherwise the next request drops it with a log line
    // naming the header (a header staged without a host is never sent). Fail for an absent or
    // empty name or value, a name that is not an HTTP token, a value with control characters,
    // or a name already staged (names ignore case; the first value stays).
    static std::int32_t SetHeader(const std::optional<std::string>& name,
                                  const std::optional<std::string>& value,
                                  const std::optional<std::string>& forUrl = std::nullopt);

    // Success once the routine is started. A connection failure (the 3 s limit included) is
    // logged as a warning and skips the callback; an HTTP error status still calls it with
    // the body.
    static std::int32_t GET(std::string url, TextCallback callback);
    static std::int32_t PUT(std::string url, Bytes data, TextCallback callback);
    static std::int32_t PUT(std::string url, std::string method, Bytes data, TextCallback callback);
    static std::int32_t POST(std::string url, Form form, TextCallback callback);

    // The response text, or absent after any error (logged).
    static engine::Task<std::optional<std::string>> PostAsync(std::string url, Form form);
    // postData is sent as UTF-8 with "Content-Type: application/json".
    static engine::Task<std::optional<std::string>> PostAsync(std::string url,
                                                              std::optional<std::string> postData);

    // Headers staged and not yet used (tests).
    static const engine::HttpHeaders& PendingHeaders();
    static void ResetForTests();

  private:
    static void ConfigureRequest(engine::WebRequest& www);
    static engine::Task<std::optional<std::string>> WaitForRequestPostAsync(std::string url, Form form);
    static engine::Task<std::optional<std::string>> WaitForRequestPostAsync(
        std::string url, std::optional<std::string> postData);
    static engine::Task<std::optional<std::string>> WaitForRequestPostAsyncInternal(
        engine::WebRequestPtr www);
};

}  // namespace Korvane
