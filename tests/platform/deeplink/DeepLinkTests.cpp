/*
 * Drives the deep-link code by planting a launch URL and checking what comes out: the app's own
 * scheme, the parsed host and parameters, the URL opened for another app, and the level data
 * fetched over HTTP. The link classes are used through static calls and hold state between them,
 * so a test sets its URL through Launch, which also clears that state, before it reads anything.
 * The fetch tests add a loopback server whose address goes into a services file, then pump frames
 * until the task completes. Alerts are read from the native double.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "engine/net/WebRequests.h"
#include "platform/deeplink/DeepLinkCaller.h"
#include "platform/deeplink/DeepLinkConstant.h"
#include "platform/deeplink/DeepLinkLevelHelper.h"
#include "platform/deeplink/DeepLinkReceiver.h"
#include "tests/platform/PlatformDoubles.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/http/LoopbackServer.h"

namespace {

using TivraModule::TivraConstants;
using TivraPlatform::DeepLinkCaller;
using TivraPlatform::DeepLinkConstant;
using TivraPlatform::DeepLinkLevelHelper;
using TivraPlatform::DeepLinkReceiver;
using Params = std::map<std::string, std::string>;

// Gives each test a known application identifier and cleared link state. TearDown also removes the
// URL launcher, because a test may install one that captures its own locals by reference.
class DeepLinkTest : public platform_testing::ScriptedNativeTest {
  protected:
    void SetUp() override {
        ScriptedNativeTest::SetUp();
        assets_.Write("EngineSettings.json", R"({"identifier": "com.korvane.puzzle"})");
        engine::ApplicationInfo::Initialize(assets_.root(), {"game"});
        ResetLinks();
    }
    void TearDown() override {
        ResetLinks();
        engine::ApplicationInfo::SetUrlLauncher({});
        ScriptedNativeTest::TearDown();
    }
    static void ResetLinks() {
        DeepLinkConstant::ResetForTests();
        DeepLinkReceiver::ResetForTests();
        DeepLinkLevelHelper::ResetForTests();
    }
    // The reset belongs to the URL change: a test may launch several links, and values worked out
    // from an earlier one must not answer for the next.
    void Launch(const std::string& url) {
        engine::ApplicationInfo::SetAbsoluteURL(url);
        ResetLinks();
    }
    // Alternates network waits and frames until done() holds, for about ten seconds at most. A
    // timeout returns false instead of failing the test, so the caller has to check the result.
    bool RunUntil(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine::WebRequests::WaitForNetwork(2);
            pump_.Frame(1.0 / 60.0);
        }
        return true;
    }
};

TEST_F(DeepLinkTest, SchemeIsTheLastIdentifierSegment) {
    // The order of these lines matters: RepoId is empty until CurrentAppUrl has been called, which
    // fills it in as a side effect.
    EXPECT_EQ(DeepLinkConstant::RepoId(), "");
    EXPECT_EQ(DeepLinkConstant::CurrentAppUrl(), "puzzle-deeplink://");
    EXPECT_EQ(DeepLinkConstant::RepoId(), "puzzle");
    EXPECT_EQ(DeepLinkConstant::GetAppUrl("other"), "other-deeplink://");
}

TEST_F(DeepLinkTest, IdentifierWithoutDotIsTheWholeScheme) {
    assets_.Write("EngineSettings.json", R"({"identifier": "solo"})");
    // The second Initialize makes the new identifier count. No link call has run since SetUp
    // cleared the state, so no scheme from the first identifier is held.
    engine::ApplicationInfo::Initialize(assets_.root(), {"game"});
    EXPECT_EQ(DeepLinkConstant::CurrentAppUrl(), "solo-deeplink://");
}

TEST_F(DeepLinkTest, ParseTable) {
    struct Case {
        std::string url;
        bool activated;
        std::optional<std::string> host;
        Params params;
    };
    // Repeated names join their values with a comma, so a=1&a=2 gives 1,2. Both %20 and + decode
    // to a space, the latter in names too, and %ED%95%9C is the UTF-8 form of 한. A link with
    // another scheme leaves the host unset rather than empty.
    const std::vector<Case> cases = {
        {"puzzle-deeplink://open?b=2&a=x%20y", true, "open", {{"b", "2"}, {"a", "x y"}}},
        {"puzzle-deeplink://open?a=1&a=2", true, "open", {{"a", "1,2"}}},
        {"puzzle-deeplink://open?n+m=%ED%95%9C+b", true, "open", {{"n m", "한 b"}}},
        {"puzzle-deeplink://open", true, "open", {}},
        {"other-deeplink://open?x=1", false, std::nullopt, {}},
        {"Puzzle-deeplink://open?x=1", false, std::nullopt, {}},  // letter case counts
        {"", false, std::nullopt, {}},
        {"puzzle-deeplink://open?a=1&", false, "open", {}},  // nameless pair: host kept, no map
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Launch(c.url);
        std::string gotHost;
        Params gotParams;
        bool called = false;
        bool activated =
            DeepLinkReceiver::CallIfActivated([&](const std::string& host, const Params& params) {
                called = true;
                gotHost = host;
                gotParams = params;
            });
        EXPECT_EQ(activated, c.activated);
        EXPECT_EQ(called, c.activated);
        EXPECT_EQ(DeepLinkReceiver::Host(), c.host);
        // Compared only for an activated link, because c.host holds nothing in some of the other
        // cases and must not be dereferenced there.
        if (c.activated) {
            EXPECT_EQ(gotHost, *c.host);
            EXPECT_EQ(gotParams, c.params);
        }
    }
}

TEST_F(DeepLinkTest, NamelessPairLogsAFailurePerAccess) {
    Launch("puzzle-deeplink://open?a=1&");
    EXPECT_FALSE(DeepLinkReceiver::CallIfActivated(nullptr));
    // Taken as a baseline after the first failure: the next read of the map has to add at least
    // one more line, so the failure is reported again and not only once per link.
    std::size_t after = Forwarded().size();
    EXPECT_GE(after, 1u);
    EXPECT_FALSE(DeepLinkReceiver::UrlParamDict().has_value());
    EXPECT_GT(Forwarded().size(), after);
    EXPECT_TRUE(LinesWith("DeepLinkReceiver.OnDeepLinkActivated passed").empty());
}

TEST_F(DeepLinkTest, OpenAppEscapesKeysAndValuesInOrder) {
    std::vector<std::string> opened;
    engine::ApplicationInfo::AddAllowedUrlScheme("other-deeplink");
    engine::ApplicationInfo::SetUrlLauncher([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_EQ(DeepLinkCaller::OpenApp("other", {{"z", "a b"}, {"k&=", "한"}}), TivraConstants::Success);
    ASSERT_EQ(opened.size(), 1u);
    // A space becomes +, the & and = inside a key become %26 and %3d, and 한 becomes its three
    // UTF-8 bytes in lower-case hex. z stays ahead of k&=, so the caller's order is kept and not a
    // sorted one.
    EXPECT_EQ(opened[0], "other-deeplink://?z=a+b&k%26%3d=%ed%95%9c");
    EXPECT_EQ(LinesWith("DeepLinkCaller.OpenApp other-deeplink://?z=a+b").size(), 1u);
}

TEST_F(DeepLinkTest, LevelParameters) {
    Launch("puzzle-deeplink://open?x=1");
    EXPECT_FALSE(DeepLinkLevelHelper::HasLevelParam());
    // With neither parameter in the link both setters report Fail, although Version still answers
    // its default.
    EXPECT_EQ(DeepLinkLevelHelper::SetLevel(), TivraConstants::Fail);
    EXPECT_EQ(DeepLinkLevelHelper::SetVersion(), TivraConstants::Fail);
    EXPECT_EQ(DeepLinkLevelHelper::Version(), "current");

    // The level decodes to 12 with a space on each side and is still read as the number 12.
    Launch("puzzle-deeplink://open?level=%2012%20&version=7");
    EXPECT_TRUE(DeepLinkLevelHelper::HasLevelParam());
    EXPECT_EQ(DeepLinkLevelHelper::Level(), 12);
    EXPECT_FALSE(DeepLinkLevelHelper::IsCurrentVersion());

    Launch("puzzle-deeplink://open?level=abc");
    // Success here means that the parameter was present, not that it was a number. The version
    // counts as current again because Launch dropped the 7 of the previous link.
    EXPECT_EQ(DeepLinkLevelHelper::SetLevel(), TivraConstants::Success);
    EXPECT_EQ(DeepLinkLevelHelper::Level(), 0);  // unchanged
    EXPECT_TRUE(DeepLinkLevelHelper::IsCurrentVersion());
}

// Adds a local HTTP server and a fixed reachability answer, so that sending a request does not
// depend on the network state of the machine running the tests.
class LevelFetchTest : public DeepLinkTest {
  protected:
    void SetUp() override {
        DeepLinkTest::SetUp();
        engine::ApplicationInfo::SetReachabilityOverride(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    }
    // The reply is registered before Start, and the services file is written after it, from the
    // address of the running server. The addresses are reset last so that the next lookup uses
    // that file.
    void Serve(int status, const std::string& body) {
        server_.Reply("GET", "/api/level", status, body, "application/json");
        server_.Start();
        assets_.Write("tivraplatform.services.json",
                      "{\"level_data_url\": \"" + server_.Url("/api/level") + "\"}");
        TivraPlatform::PlatformServiceAddresses::ResetForTests();
    }
    // Result is read only from a completed task. On a timeout the marker text makes the caller's
    // comparison fail as well.
    std::string Fetch() {
        auto task = DeepLinkLevelHelper::GetLevelDataFromServer();
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        return task.IsCompleted() ? task.Result() : std::string("<pending>");
    }
    testing_support::LoopbackServer server_;
};

TEST_F(LevelFetchTest, CurrentVersionMakesNoRequest) {
    Serve(200, R"({"data": {"a": 1}})");
    Launch("puzzle-deeplink://open?level=12&version=current");
    // The current version needs no server data, yet the level can still be read from the link. A
    // link with neither parameter counts as current and ends the same way.
    EXPECT_EQ(Fetch(), "");
    EXPECT_EQ(DeepLinkLevelHelper::Level(), 12);
    EXPECT_EQ(server_.RequestCount(), 0u);
    Launch("puzzle-deeplink://open?x=1");
    EXPECT_EQ(Fetch(), "");
    EXPECT_EQ(server_.RequestCount(), 0u);
}

TEST_F(LevelFetchTest, OtherVersionFetchesWithTheQueryInOrder) {
    Serve(200, R"({"project_path": "p", "tag": "t", "data": {"z": 1, "a": [2]}})");
    Launch("puzzle-deeplink://open?version=7&level=12");
    // Fills in RepoId, which the query below carries as repoid=puzzle.
    DeepLinkConstant::CurrentAppUrl();
    auto init = DeepLinkLevelHelper::Initialize();
    ASSERT_TRUE(RunUntil([&] { return init.IsCompleted(); }));
    EXPECT_EQ(init.Result(), TivraConstants::Success);
    ASSERT_EQ(server_.RequestCount(), 1u);
    // The query has its own order of repoid, level and version, even though the link gives the
    // version first.
    EXPECT_EQ(server_.LastRequest().target, "/api/level?repoid=puzzle&level=12&version=7");
    // Only the data member is kept, without spaces and with z still before a.
    EXPECT_EQ(DeepLinkLevelHelper::LevelData(), R"({"z":1,"a":[2]})");
    EXPECT_TRUE(native_->alerts.empty());
}

// A 403 has a fixed message, so the detail in the body is not shown. The empty negative text means
// an alert with one button.
TEST_F(LevelFetchTest, ForbiddenShowsTheVpnAlert) {
    Serve(403, R"({"detail": "ignored"})");
    Launch("puzzle-deeplink://open?level=3&version=2");
    EXPECT_EQ(Fetch(), "");
    ASSERT_EQ(native_->alerts.size(), 1u);
    EXPECT_EQ(native_->alerts[0].title, "서버 에러");
    EXPECT_EQ(native_->alerts[0].message, "VPN 설정을 확인해주세요.");
    EXPECT_EQ(native_->alerts[0].positive, "OK");
    EXPECT_EQ(native_->alerts[0].negative, "");
}

TEST_F(LevelFetchTest, ErrorAnswersShowTheirAlerts) {
    struct Case {
        int status;
        std::string body;
        std::optional<std::pair<std::string, std::string>> alert;
    };
    // A string detail becomes the message. A detail or data member of the wrong type gives an
    // alert with its text in the title and an empty message; the two titles differ by one space,
    // so they tell the error path from the success path. A body that is not JSON gives no alert,
    // for a 500 and a 200 alike.
    const std::vector<Case> cases = {
        {500, R"({"detail": "no such level"})", std::make_pair("서버 에러", "no such level")},
        {404, R"({"detail": 5})", std::make_pair("Deserialize Exception. 플랫폼 팀에 문의해주세요", "")},
        {500, "not json", std::nullopt},
        {200, R"({"data": "text"})", std::make_pair("Deserialize Exception. 플랫폼팀에 문의해주세요", "")},
        {200, "plain", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        server_.Stop();
        testing_support::LoopbackServer fresh;
        // The native double outlives a case, so alerts from the previous one would spoil the count
        // below.
        native_->alerts.clear();
        fresh.Reply("GET", "/api/level", c.status, c.body, "application/json");
        fresh.Start();
        assets_.Write("tivraplatform.services.json",
                      "{\"level_data_url\": \"" + fresh.Url("/api/level") + "\"}");
        // Loaded assets and addresses are both dropped, so that the lookup reads the file just
        // written and not the address of the previous case's server.
        engine::Resources::UnloadUnusedAssets();
        TivraPlatform::PlatformServiceAddresses::ResetForTests();
        Launch("puzzle-deeplink://open?level=3&version=2");
        EXPECT_EQ(Fetch(), "");
        if (c.alert) {
            ASSERT_EQ(native_->alerts.size(), 1u);
            EXPECT_EQ(native_->alerts[0].title, c.alert->first);
            EXPECT_EQ(native_->alerts[0].message, c.alert->second);
        } else {
            EXPECT_TRUE(native_->alerts.empty());
        }
    }
}

}  // namespace
