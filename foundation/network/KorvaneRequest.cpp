/*
 * Sends GET requests whose joined parameters are enciphered into the URL, and deciphers the body
 * that comes back. GetAsync builds the full URL with GetParameter and awaits WaitForRequestGet,
 * which leads to Fetch and from there to DecryptResponse; the plain variants take the same path
 * through Fetch with deciphering switched off. A request that fails in transport yields empty
 * text, whereas a body that cannot be deciphered yields absent text, so callers can tell the two
 * apart. The request key must be installed in Encryptor before the enciphered path is used.
 */
#include "foundation/network/KorvaneRequest.h"

#include <fmt/format.h>

#include <cmath>
#include <exception>

#include "engine/core/Clock.h"
#include "engine/net/UrlEscape.h"
#include "engine/net/WebRequest.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/network/Encryptor.h"
#include "foundation/tasks/AwaitableGuard.h"

namespace Korvane {
namespace {

using TivraModule::GuardAsync;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraLogger;
using Text = std::optional<std::string>;

constexpr const char* kUrlAssertion = "KorvaneRequest.GetAsync url instance is null or empty";

// Disposes the request when the coroutine's locals are destroyed, whichever co_return was taken.
// Exceptions are swallowed because one leaving a destructor would end the program.
struct ReleaseAtEnd {
    engine::WebRequestPtr www;
    ~ReleaseAtEnd() {
        try {
            if (www) www->Dispose();
        } catch (...) {
        }
    }
};

// The shared GET: empty text when the request failed, else the body deciphered or as it came.
engine::Task<Text> Fetch(Text url, const char* assertion, bool decipher) {
    TivraModule::Assertion::Check(url && !url->empty(), assertion);
    engine::WebRequestPtr www;
    std::string failure;
    try {
        // An exception from creating, sending or awaiting the request is reduced to its message,
        // so that the code below handles it as an ordinary failed request.
        www = engine::WebRequest::Get(url.value_or(""));
        www->SetTimeout(KorvaneRequest::KV_REQUEST_TIMEOUT);
        auto operation = www->SendWebRequest();
        engine::Task<void> wait = engine::WaitFor(operation);
        co_await wait;
    } catch (const std::exception& error) {
        failure = error.what();
        if (failure.empty()) failure = "error";
    }
    // Declared after the try block, so it also covers a request that was created but then threw
    // while being sent. www is null if the creation itself threw, hence the test in the
    // destructor.
    ReleaseAtEnd release{www};
    if (!failure.empty()) {
        TivraLogger::LogWarning("WaitForRequestGet. Exception : " + failure);
        co_return std::string();
    }
    // The wait can end normally and still leave a failed request, so the result is tested
    // separately from the exceptions.
    if (www->result() != engine::WebRequestResult::Success) {
        TivraLogger::Log("WaitForRequestGet: EngineWebRequestException: " + www->error().value_or(""));
        co_return std::string();
    }
    std::string body = www->text();
    if (!decipher) co_return body;
    co_return KorvaneRequest::DecryptResponse(body);
}

}  // namespace

engine::Task<Text> KorvaneRequest::GetAsync(Text url, std::optional<Parameters> parameter) {
    // The lambda is itself a coroutine, and its captures live in the closure object rather than in
    // the coroutine frame. The closure must therefore outlive the task it returns.
    return GuardAsync(GuardStyle::ProfiledPlatform, "GetAsync",
                      [url = std::move(url), parameter = std::move(parameter)]() -> engine::Task<Text> {
                          TivraLogger::Log("KorvaneRequest.Get url : " + url.value_or(""));
                          TivraModule::Assertion::Check(url && !url->empty(), kUrlAssertion);
                          TivraModule::Assertion::Check(parameter.has_value(),
                                                        "KorvaneRequest.GetAsync parameter instance is null");
                          // The parameters join the URL only after the log line above, so that
                          // line shows the address without them. An empty parameter list appends
                          // nothing and the URL is requested as given.
                          std::string full = url.value_or("") + GetParameter(parameter);
                          auto request = WaitForRequestGet(std::move(full));
                          Text answer = co_await request;
                          co_return answer;
                      });
}

engine::Task<Text> KorvaneRequest::GetAsyncWithoutEncrypt(Text url) {
    return GuardAsync(GuardStyle::ProfiledPlatform, "GetAsyncWithoutEncrypt",
                      [url = std::move(url)]() -> engine::Task<Text> {
                          TivraLogger::Log("KorvaneRequest.Get url : " + url.value_or(""));
                          TivraModule::Assertion::Check(url && !url->empty(), kUrlAssertion);
                          auto request = WaitForRequestGetWithoutEncrypt(url);
                          Text answer = co_await request;
                          co_return answer;
                      });
}

std::string KorvaneRequest::GetParameter(const std::optional<Parameters>& dictionary) {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetParameter", [&]() -> std::string {
        TivraModule::Assertion::Check(dictionary.has_value(),
                                      "KorvaneRequest.GetParameter dictionary instance is null");
        // Nothing is enciphered for an empty list, so this case works without an installed key.
        if (!dictionary || dictionary->empty()) return std::string();
        double start = engine::Clock::MonotonicSeconds();
        std::string plain;
        // The pairs ("a", "1") and ("b", "2") become "a=1&b=2", in the order of the list.
        for (const auto& [key, value] : *dictionary) {
            if (!plain.empty()) plain += '&';
            plain += key;
            plain += '=';
            plain += value;
        }
        Text cipher = Encryptor::Encrypt(plain);
        // Comes before the test of the cipher, so the joined text is overwritten on the failing
        // path too.
        std::fill(plain.begin(), plain.end(), '\0');
        // An empty string is already the answer for an empty list, so a failed encryption leaves
        // as an exception instead.
        if (!cipher) throw TivraModule::InvalidOperationException("The query text could not be enciphered.");
        // Base64 text can contain "+", "/" and "=", which have meanings of their own in a URL.
        std::string escaped = engine::EscapeUrl(*cipher, engine::HexCase::Lower, true);
        TivraLogger::Log(fmt::format("KorvaneRequest.GetParameter: {0}",
                                     FormatTimeSpan(engine::Clock::MonotonicSeconds() - start)));
        return escaped;
    });
}

engine::Task<Text> KorvaneRequest::WaitForRequestGet(Text url) {
    return GuardAsync(GuardStyle::ProfiledPlatform, "WaitForRequestGet", [url = std::move(url)]() {
        // Fetch takes the URL by value, so its coroutine frame owns a copy and does not depend on
        // this lambda while it waits.
        return Fetch(url, "KorvaneRequest.WaitForRequestGet url instance is null or empty", true);
    });
}

engine::Task<Text> KorvaneRequest::WaitForRequestGetWithoutEncrypt(Text url) {
    return GuardAsync(
        GuardStyle::ProfiledPlatform, "WaitForRequestGetWithoutEncrypt", [url = std::move(url)]() {
            return Fetch(url, "KorvaneRequest.WaitForRequestGet url instance is null or empty", false);
        });
}

Text KorvaneRequest::DecryptResponse(const Text& responseText) {
    return GuardRun(GuardStyle::ProfiledPlatform, "DecryptResponse", [&]() -> Text {
        TivraModule::Assertion::Check(responseText && !responseText->empty(),
                                      "KorvaneRequest.DecryptResponse responseText is null or empty");
        Text decrypted = Encryptor::Decrypt(responseText);
        // The deciphered answer may carry user data: only its size reaches the log.
        TivraLogger::Log("KorvaneRequest.decrypted : " +
                         (decrypted ? "(" + std::to_string(decrypted->size()) + " bytes)" : std::string()));
        return decrypted;
    });
}

std::string KorvaneRequest::FormatTimeSpan(double seconds) {
    // NaN, infinity and negative values are all shown as "00:00:00"; infinity does not reach the
    // cap below.
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // 100-ns ticks, as a time span counts them; capped far beyond any stopwatch reading.
    double capped = std::min(seconds, 1.0e9);
    // 90061.25 seconds give 900612500000 ticks, which split into 90061 whole seconds and a
    // fraction of 2500000. That is one day, one hour, one minute and one second, written
    // "1.01:01:01.2500000".
    auto ticks = static_cast<long long>(std::llround(capped * 1.0e7));
    long long fraction = ticks % 10000000;
    long long total = ticks / 10000000;
    long long days = total / 86400;
    std::string text = days > 0 ? std::to_string(days) + "." : std::string();
    text += fmt::format("{:02}:{:02}:{:02}", (total / 3600) % 24, (total / 60) % 60, total % 60);
    if (fraction != 0) text += fmt::format(".{:07}", fraction);
    return text;
}

}  // namespace Korvane
