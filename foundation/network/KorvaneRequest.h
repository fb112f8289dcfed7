#pragma once
// GETs to the back end whose query travels enciphered and whose answer comes back
// enciphered (Encryptor's format), plus a plain twin. One 3 s limit on the whole request,
// no retries, no state between calls. The answer is empty text when the request failed
// and absent when it could not be deciphered. Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/tasks/Task.h"

namespace Korvane {

class KorvaneRequest {
  public:
    // Query parameters in insertion order.
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    static constexpr std::int32_t KV_REQUEST_TIMEOUT = 3;

    // url must end with its query key and "=": the escaped ciphertext of the joined
    // parameters is appended with no separator.
    static engine::Task<std::optional<std::string>> GetAsync(std::optional<std::string> url,
                                                             std::optional<Parameters> parameter);
    // The URL as given; the body as it came.
    static engine::Task<std::optional<std::string>> GetAsyncWithoutEncrypt(std::optional<std::string> url);

    // "k=v&k=v" (nothing escaped) enciphered, Base64, then URL-escaped with lower-case hex;
    // empty text for an absent or empty map.
    static std::string GetParameter(const std::optional<Parameters>& dictionary);
    static engine::Task<std::optional<std::string>> WaitForRequestGet(std::optional<std::string> url);
    static engine::Task<std::optional<std::string>> WaitForRequestGetWithoutEncrypt(
        std::optional<std::string> url);
    static std::optional<std::string> DecryptResponse(const std::optional<std::string>& responseText);

    // "hh:mm:ss" and, unless zero, "." and seven fractional digits.
    static std::string FormatTimeSpan(double seconds);
};

}  // namespace Korvane
