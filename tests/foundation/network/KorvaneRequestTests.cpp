// The encrypted GET against a loopback server: the URL it builds, what it yields for each
// kind of answer, the 3 s limit, and that the deciphered answer stays out of the log.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "foundation/network/KorvaneRequest.h"
#include "tests/foundation/network/NetworkTestFixture.h"

namespace network_tests {
namespace {

using Korvane::KorvaneRequest;
using Params = KorvaneRequest::Parameters;
using Text = std::optional<std::string>;

// openssl enc of {"name":"kim"} under the test key (fixtures/make_cipher_vectors.sh).
constexpr const char* kCipherAnswer = "sP63jHUK3r/nB8BYUeFw8Q==";
// 14 bytes, so its ciphertext is a single block and 24 Base64 characters.
constexpr const char* kPlainAnswer = R"({"name":"kim"})";

class KorvaneRequestTest : public NetworkTest {
  protected:
    // Runs frames until the task ends or the pump gives up. GoogleTest's ASSERT macros need a
    // function returning void, so this uses EXPECT and hands back "<pending>" in place of reading
    // the result of an unfinished task.
    Text Await(engine::Task<Text>& task) {
        EXPECT_TRUE(FramesUntil([&] { return task.IsCompleted(); }));
        return task.IsCompleted() ? task.Result() : Text("<pending>");
    }
    bool AnyLineHolds(const std::string& text) const {
        for (const auto& line : console.Lines()) {
            if (line.message.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

TEST_F(KorvaneRequestTest, AppendsTheEscapedCiphertextAndDeciphersTheAnswer) {
    struct Case {
        const char* why;
        Params parameters;
        std::string query;  // what follows "data=" on the wire
    };
    // The first row joins to a=1&b=x=y&z, whose "=" and "&" inside the value stay as they are. Its
    // Base64, EW+W5DwqO2Foyh20rW1nxQ==, is escaped only afterwards: "+" becomes %2b and "="
    // becomes %3d. An unescaped "+" could be read as a space by a server that decodes the query as
    // form data.
    const std::vector<Case> cases = {
        // plain text a=1&b=x=y&z: insertion order, nothing escaped before enciphering
        {"order kept, nothing escaped", {{"a", "1"}, {"b", "x=y&z"}}, "EW%2bW5DwqO2Foyh20rW1nxQ%3d%3d"},
        // TENOZ+1RyL/UD0CMTQfFjA==: plus, slash and equals in lower-case escapes
        {"+ / = escaped", {{"id", "2"}, {"name", "x"}}, "TENOZ%2b1RyL%2fUD0CMTQfFjA%3d%3d"},
        {"no entries: the URL unchanged", {}, ""},
    };
    server.Reply("GET", "/api/v2/profile", 200, kCipherAnswer);
    server.Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        console.Clear();
        auto task = KorvaneRequest::GetAsync(server.Url("/api/v2/profile?data="), c.parameters);
        EXPECT_EQ(Await(task), Text(kPlainAnswer));
        // The target as the server received it, so escaping a second time on the way out (%252b)
        // would be caught.
        EXPECT_EQ(server.LastRequest().target, "/api/v2/profile?data=" + c.query);
        EXPECT_TRUE(AnyLineHolds("KorvaneRequest.Get url : " + server.Url("/api/v2/profile?data=")));
        // Checked together with the next line: the marker must be logged, so the absence of the
        // plain answer is not just the absence of the whole line.
        EXPECT_TRUE(AnyLineHolds("KorvaneRequest.decrypted : "));
        EXPECT_FALSE(AnyLineHolds(kPlainAnswer));
        EXPECT_EQ(Count(engine::LogType::Error), 0u);
    }
}

// Absent parameters differ from an empty list. They log two errors, one from GetAsync and one from
// GetParameter, but the request still goes out and its answer is deciphered.
TEST_F(KorvaneRequestTest, AbsentParametersAreAssertedAndTheUrlRequestedAsItIs) {
    server.Reply("GET", "/p", 200, kCipherAnswer);
    server.Start();
    auto task = KorvaneRequest::GetAsync(server.Url("/p?data="), std::nullopt);
    EXPECT_EQ(Await(task), Text(kPlainAnswer));
    EXPECT_EQ(server.LastRequest().target, "/p?data=");
    EXPECT_TRUE(Logged(engine::LogType::Error, "KorvaneRequest.GetAsync parameter instance is null"));
    EXPECT_TRUE(Logged(engine::LogType::Error, "KorvaneRequest.GetParameter dictionary instance is null"));
}

TEST_F(KorvaneRequestTest, WhatEachAnswerYields) {
    server.Reply("GET", "/error", 500, "oops");
    server.Reply("GET", "/empty", 200, "");
    server.Reply("GET", "/garbage", 200, "not base64!");
    server.Reply("GET", "/cipher", 200, kCipherAnswer);
    server.Start();
    struct Case {
        const char* path;
        bool encrypted;
        Text expected;
    };
    // Empty text means the request failed; absent means an answer arrived but could not be
    // deciphered. The 500 row with encryption on shows that a failed request skips deciphering,
    // which would have made the result absent. Without encryption an empty answer and a failed
    // request look the same.
    const std::vector<Case> cases = {
        {"/error", true, ""},  // a failed request: empty text
        {"/error", false, ""},
        {"/empty", true, std::nullopt},  // nothing to decipher: absent
        {"/empty", false, ""},
        {"/garbage", true, std::nullopt},
        {"/cipher", false, kCipherAnswer},  // the plain twin never deciphers
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.encrypted ? " GetAsync" : " GetAsyncWithoutEncrypt"));
        console.Clear();
        // An empty Params, not an absent one, so the null assertions of the previous test play no
        // part.
        auto task = c.encrypted ? KorvaneRequest::GetAsync(server.Url(c.path), Params{})
                                : KorvaneRequest::GetAsyncWithoutEncrypt(server.Url(c.path));
        EXPECT_EQ(Await(task), c.expected);
        // Only warnings are counted, because a body that cannot be deciphered logs an error of its
        // own.
        EXPECT_EQ(Count(engine::LogType::Warning), 0u);
    }
}

TEST_F(KorvaneRequestTest, AnHttpErrorIsAPlainLineNotAWarning) {
    server.Reply("GET", "/error", 500, "oops");
    server.Start();
    auto task = KorvaneRequest::GetAsync(server.Url("/error"), Params{});
    EXPECT_EQ(Await(task), Text(""));
    // Logged at the plain level with the status line in the text. The warning level is kept for a
    // URL that cannot be requested, as the next test shows.
    EXPECT_TRUE(Logged(engine::LogType::Log, "WaitForRequestGet: EngineWebRequestException: HTTP/1.1 500"));
    EXPECT_EQ(Count(engine::LogType::Warning), 0u);
    EXPECT_EQ(Count(engine::LogType::Error), 0u);
}

TEST_F(KorvaneRequestTest, AMalformedOrMissingUrlYieldsEmptyTextWithAWarning) {
    for (const Text& url : {Text("not a url"), Text(""), Text(std::nullopt)}) {
        SCOPED_TRACE(url.value_or("<absent>"));
        console.Clear();
        auto task = KorvaneRequest::GetAsyncWithoutEncrypt(url);
        EXPECT_EQ(Await(task), Text(""));
        EXPECT_TRUE(Logged(engine::LogType::Warning, "WaitForRequestGet. Exception : "));
    }
    // The console is cleared at the start of a pass, so this looks at the last one, where the URL
    // is absent.
    EXPECT_TRUE(Logged(engine::LogType::Error, "KorvaneRequest.GetAsync url instance is null or empty"));
}

// The server sends one byte about every 400 ms, so the transfer is not idle for long. A limit that
// restarted with incoming data would not end it; only one on the total time does.
TEST_F(KorvaneRequestTest, TheThreeSecondLimitEndsASlowButSteadyAnswer) {
    auto feed = server.Stream("GET", "/slow", "text/plain");
    server.Start();
    auto task = KorvaneRequest::GetAsyncWithoutEncrypt(server.Url("/slow"));
    auto started = std::chrono::steady_clock::now();
    // Set a second back so that the first frame already pushes a byte and the answer is under way
    // at once.
    auto lastPush = started - std::chrono::seconds(1);
    auto done = [&] {
        auto now = std::chrono::steady_clock::now();
        if (now - lastPush > std::chrono::milliseconds(400)) {
            feed->Push("x");
            lastPush = now;
        }
        return task.IsCompleted();
    };
    // The 8 s bound makes a missing limit fail the test instead of hanging it.
    ASSERT_TRUE(FramesUntil(done, 0.0, std::chrono::seconds(8)));
    // The clock is read just after the request starts, so the measured time can fall slightly
    // short of 3 s; 100 ms of slack covers that.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2900));
    // The bytes received before the limit are dropped, not returned as a partial answer.
    EXPECT_EQ(task.Result(), Text(""));
    EXPECT_TRUE(Logged(engine::LogType::Log, "WaitForRequestGet: EngineWebRequestException: "));
    feed->Finish();
}

TEST_F(KorvaneRequestTest, WithoutAKeyNoQueryIsSentEnciphered) {
    Korvane::Encryptor::ClearRequestKey();
    // Calls GetParameter directly, so no server is needed. The empty result shows that the plain
    // "a=1" is not used as a fallback when enciphering fails.
    EXPECT_EQ(KorvaneRequest::GetParameter(Params{{"a", "1"}}), "");
    EXPECT_GE(Count(engine::LogType::Error), 1u);
}

TEST_F(KorvaneRequestTest, ElapsedTimeIsWrittenAsATimeSpan) {
    struct Case {
        double seconds;
        const char* text;
    };
    // The fraction has seven digits, in steps of 100 ns, and is left out when it is zero: 61.5
    // gives .5000000 but 0 gives none. 25 hours and a second is 90001 s, which carries into a day
    // part before the dot. A negative time is written as zero.
    const std::vector<Case> cases = {
        {0.0, "00:00:00"},          {0.0012345, "00:00:00.0012345"},
        {61.5, "00:01:01.5000000"}, {3600 * 25 + 1, "1.01:00:01"},
        {-1.0, "00:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(KorvaneRequest::FormatTimeSpan(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace network_tests
