// The server remote configuration: values and defaults with their typed readings, the text
// forms, the fetch against the local back-end (request, refusals, outcomes), activation and
// the settings copied at the first fetch.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "backend/WendoRemoteConfig.h"
#include "backend/remoteconfig/InternalServer.h"
#include "backend/remoteconfig/RemoteConfigSettings.h"
#include "engine/core/Culture.h"
#include "platform/config/ConfigurationTable.h"
#include "server/Faults.h"
#include "tests/backend/AccountTestFixture.h"
#include "tests/support/http/RawSocketServer.h"

namespace {

using Backend::ConfigInfo;
using Backend::ConfigValue;
using Backend::FetchFailureReason;
using Backend::InternalServer;
using Backend::LastFetchStatus;
using Backend::ValueSource;
using Backend::WendoRemoteConfig;
using TivraBackend::Fault;
using TivraBackend::FaultKind;
using TivraModule::TivraConstants;
using namespace std::chrono_literals;

// The same key goes into the back-end options and into the written section, so a default setup is
// accepted. The log check searches for this exact text.
constexpr const char* kApiKey = "rc-test-key-0123";
// The state text right after a reset: both times at their minimum, status Failure, reason Invalid.
// Tests compare with it to show that a refused fetch recorded nothing.
const std::string kInitialInfo =
    "ConfigInfo[FetchTime:01/01/0001 00:00:00-LastFetchFailureReason:Invalid-LastFetchStatus:Failure-"
    "ThrottledEndTime:01/01/0001 00:00:00]";

// Looks the instance up on each call, so a test need not hold a reference across ResetForTests.
WendoRemoteConfig& Config() {
    return WendoRemoteConfig::GetInstance();
}

// Each test starts its own back-end with StartRemoteServer when it needs one, then writes the
// client's section, then fetches. Tests of values and text forms skip the first two steps.
class RemoteConfigTest : public account_tests::AccountTest {
  protected:
    // Set in the constructor because the base SetUp runs later; the back-end here needs a seed and
    // a key of its own.
    RemoteConfigTest() { startServer_ = false; }
    void SetUp() override {
        AccountTest::SetUp();
        // The configuration object is a singleton, so values, listener and fetch state left by an
        // earlier test would otherwise show up in this one.
        WendoRemoteConfig::ResetForTests();
    }
    void TearDown() override {
        // The separator is global and one test sets it to a comma. Undoing it here also covers a
        // test that ends early on a failed assertion.
        engine::Culture::SetDecimalSeparatorForTests(std::nullopt);
        AccountTest::TearDown();
    }

    // The local back-end with the key and these server values (platform "default").
    void StartRemoteServer(const std::map<std::string, std::string>& values = {
                               {"interstitialTriggerLevel", "5"}, {"promotion", "on"}}) {
        nlohmann::json seed = {{"remoteConfig", nlohmann::json::array()}};
        // A std::map iterates in name order, so the rows are seeded sorted: {"b","2"} given before
        // {"a","1"} still yields a, then b.
        for (const auto& [name, value] : values)
            seed["remoteConfig"].push_back({{"platform", "default"}, {"name", name}, {"value", value}});
        folder_.Write("seed.json", seed.dump());
        TivraBackend::BackendOptions options;
        options.dataFile = folder_.root() / "backend.db";
        options.seedFile = folder_.root() / "seed.json";
        options.settings.requestKey = "62q48qxdthxv7nr3";
        options.settings.remoteConfigApiKey = kApiKey;
        options.control = true;  // the tests read what reached the back-end
        options.log = [](const std::string&) {};
        backend_ = std::make_unique<TivraBackend::Backend>(options);
        services_ = TivraBackend::RegisterAccountServices(*backend_);
        // A fatal assertion in a helper leaves only the helper, so after a failed start the
        // calling test would run on and fail at its own checks.
        ASSERT_TRUE(backend_->Start());
    }

    // A "dev" asset whose "remoteconfig" section points at the back-end; `edit` changes it.
    void WriteSection(const std::function<void(nlohmann::ordered_json&)>& edit = {}) {
        // These are the values that most tests rely on: an 8 s time-out and a 3 s minimum interval
        // between successful fetches. The client adds "/getConfig" to the url itself.
        nlohmann::ordered_json section = {{"url", Origin() + "/remoteconfig"},
                                          {"fetchTimeoutInMilliseconds", 8000},
                                          {"minimumFetchIntervalInMilliseconds", 3000},
                                          {"apiKey", kApiKey}};
        // The edit runs after the defaults are filled in, so it can replace a member or erase it.
        // Every call writes the whole asset anew, and edits from an earlier call are lost.
        if (edit) edit(section);
        nlohmann::ordered_json whole = {{"TargetEnv", "dev"},
                                        {"configs", {{"dev", {{"remoteconfig", section}}}}}};
        Rewrite(whole.dump(2));
    }
    // The asset as given, read afresh (as by a new process).
    void Rewrite(const std::string& text) {
        WriteAsset(text);
        // Without this reset the settings parsed from the previous asset could stay in use and the
        // new text would go unread.
        Backend::ConfigManager::ResetForTests();
    }
    void WriteStore(const std::string& store) {
        // The store name is pasted into the JSON text unescaped, so it must not contain quotes or
        // backslashes.
        folder_.Write("assets/tivraplatform.configuration.json", R"({"storeType":")" + store + R"("})");
        engine::Resources::SetRoot(engine::Resources::root());
        TivraPlatform::ConfigurationTableStore::ResetForTests();
    }

    // A fetch and activation run to its end; game time moves only with `delta`.
    bool Fetch(std::chrono::milliseconds duration = 0ms, double delta = 0.0) {
        engine::Task<bool> task = Config().FetchAndActivateAsync(duration);
        return Await(task, delta);
    }
    // Counts what arrived at the back-end, so a fetch refused by the client leaves the number
    // unchanged. The count runs on across WendoRemoteConfig::ResetForTests.
    std::size_t ConfigRequests() const {
        std::size_t count = 0;
        for (const auto& request : Requests())
            if (request.path == "/remoteconfig/getConfig") ++count;
        return count;
    }
    // Builds a fault for the fetch request alone, matched by method and path. Callers that need a
    // stall, a drip or a cut take this one and replace its kind.
    Fault Answering(int status, std::string body) const {
        Fault fault;
        fault.method = "POST";
        fault.path = "/remoteconfig/getConfig";
        fault.kind = FaultKind::Status;
        fault.status = status;
        fault.body = std::move(body);
        fault.contentType = "application/json";
        return fault;
    }
    // Looks through the lines collected so far, so tests clear the console first where an earlier
    // line could satisfy the check.
    bool Logged(const std::string& text) const { return !Lines(text).empty(); }
};

// ---- Values, defaults and readings (no server) ----

TEST_F(RemoteConfigTest, DefaultsKeepTheirFirstTextAndNeverOverrideAServerValue) {
    EXPECT_EQ(&Config(), &WendoRemoteConfig::GetInstance());
    EXPECT_EQ(Config().SetDefaults({{"interstitialTriggerLevel", "2"}}), TivraConstants::Success);
    ConfigValue level = Config().GetValue("interstitialTriggerLevel");
    EXPECT_EQ(level.Source, ValueSource::DefaultValue);
    EXPECT_EQ(level.StringValue, "2");
    EXPECT_EQ(level.LongValue(), 2);

    // The second call reports Success although it changes nothing: the return value does not tell
    // whether a default was stored.
    EXPECT_EQ(Config().SetDefaults({{"interstitialTriggerLevel", "7"}}), TivraConstants::Success);
    EXPECT_EQ(Config().GetValue("interstitialTriggerLevel").StringValue, "2")
        << "a second default keeps the first";

    // The remote value is in place before the default arrives. The default is then skipped with a
    // log line, the call still answers Success, and the reading keeps its remote source.
    Config().SetRemoteValueForTests("promotion", "on");
    console_.Clear();
    EXPECT_EQ(Config().SetDefaults({{"promotion", "off"}}), TivraConstants::Success);
    EXPECT_TRUE(Logged("TivraRemoteConfig.Log::SetValue key:promotion is already exist"));
    ConfigValue promotion = Config().GetValue("promotion");
    EXPECT_EQ(promotion.Source, ValueSource::RemoteValue);
    EXPECT_EQ(promotion.StringValue, "on");

    // An absent set is the failing input here; a set whose keys all exist already is not a
    // failure.
    EXPECT_EQ(Config().SetDefaults(std::nullopt), TivraConstants::Fail);
}

TEST_F(RemoteConfigTest, AnUnknownKeyReadsAsAnEmptyStaticValueAndStoresNothing) {
    console_.Clear();
    ConfigValue missing = Config().GetValue("nothing");
    EXPECT_EQ(missing.Source, ValueSource::StaticValue);
    EXPECT_EQ(missing.StringValue, "");
    EXPECT_TRUE(Config().Keys().empty());
    // Must come before the typed reading below, because LongValue writes an error line when the
    // text cannot be parsed.
    EXPECT_TRUE(console_.Messages().empty()) << "GetValue writes no line";
    EXPECT_EQ(missing.LongValue(), 0);
    // The two spaces after "parse" are where the empty text stands in the message.
    EXPECT_TRUE(
        console_.Contains(engine::LogType::Error,
                          "TivraRemoteConfig.Assert::ConfigValue[-StaticValue] Failed to parse  as long"));
}

TEST_F(RemoteConfigTest, TypedReadingsParseTheirTextOnTheCopyTheyAreReadOn) {
    // With a comma as the decimal separator, a reading that followed the culture would turn "0,5"
    // into 0.5. The table expects 5, which shows that the culture is ignored.
    engine::Culture::SetDecimalSeparatorForTests(',');  // the server's text stays invariant
    struct Case {
        const char* text;
        std::optional<std::int64_t> asLong;
        std::optional<double> asDouble;
        std::optional<bool> asBool;
    };
    // An empty optional means that the reading must fail. 9223372036854775808 is one above the
    // largest 64-bit integer, so it fails as long but parses as double; "1e999" is beyond the
    // range of a double and counts as a failure, not as infinity. "1" is a number but no bool.
    const std::vector<Case> cases = {
        {"2", 2, 2.0, std::nullopt},
        {" -42 ", -42, -42.0, std::nullopt},
        {"+7", 7, 7.0, std::nullopt},
        {"-9223372036854775808", INT64_MIN, -9223372036854775808.0, std::nullopt},
        {"9223372036854775808", std::nullopt, 9223372036854775808.0, std::nullopt},
        {"1,000.5", std::nullopt, 1000.5, std::nullopt},
        {"0.5", std::nullopt, 0.5, std::nullopt},
        {"1.5e3", std::nullopt, 1500.0, std::nullopt},
        {"0,5", std::nullopt, 5.0, std::nullopt},  // a group separator, not a decimal comma
        {"TRUE", std::nullopt, std::nullopt, true},
        {" false ", std::nullopt, std::nullopt, false},
        {"1", 1, 1.0, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt, std::nullopt},
        {"1e999", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        // A new value per case, so the parsed flags start out false and each one reflects only
        // this text.
        ConfigValue value(c.text, ValueSource::RemoteValue);
        // A failed reading returns 0, 0.0 or false, which a real value may also be. Only the flag
        // tells them apart: " false " gives false with the flag set, "abc" gives false with it
        // clear.
        EXPECT_EQ(value.LongValue(), c.asLong.value_or(0));
        EXPECT_EQ(value.isParsedLongValue, c.asLong.has_value());
        EXPECT_DOUBLE_EQ(value.DoubleValue(), c.asDouble.value_or(0.0));
        EXPECT_EQ(value.isParsedDoubleValue, c.asDouble.has_value());
        EXPECT_EQ(value.BoolValue(), c.asBool.value_or(false));
        EXPECT_EQ(value.isParsedBoolValue, c.asBool.has_value());
    }

    // A failed reading is repeated with its line; a cached one stays on its copy only.
    Config().SetRemoteValueForTests("flag", "1");
    ConfigValue flag = Config().GetValue("flag");
    console_.Clear();
    EXPECT_FALSE(flag.BoolValue());
    EXPECT_FALSE(flag.BoolValue());
    // Two failed readings, two lines: a failure is not cached, so code that polls a bad value logs
    // every time.
    EXPECT_EQ(Lines("TivraRemoteConfig.Assert::ConfigValue[1-RemoteValue] Failed to parse 1 as bool").size(),
              2u);
    EXPECT_EQ(flag.LongValue(), 1);
    EXPECT_TRUE(flag.isParsedLongValue);
    // GetValue hands out a fresh copy, so the long parsed on `flag` above has left no mark on the
    // stored value.
    ConfigValue again = Config().GetValue("flag");
    EXPECT_FALSE(again.isParsedLongValue || again.isParsedDoubleValue || again.isParsedBoolValue);
}

TEST_F(RemoteConfigTest, TextFormsOfAValueAndOfTheFetchState) {
    EXPECT_EQ(ConfigValue("2", ValueSource::DefaultValue).ToString(), "ConfigValue[2-DefaultValue]");
    // A default-constructed value calls itself DefaultValue, while GetValue marks an unknown key
    // as StaticValue; the two must not be confused when checking for a missing key.
    EXPECT_EQ(ConfigValue().ToString(), "ConfigValue[-DefaultValue]");
    EXPECT_EQ(Config().Info().ToString(), kInitialInfo);
    ConfigInfo info;
    // The first number is midnight at the start of 2026 in Unix milliseconds. The second is 3600 +
    // 120 + 3 seconds, which gives the 01:02:03 expected below; 3 s more gives 01:02:06.
    info.FetchTime = Backend::RemoteConfigTime(std::chrono::milliseconds(1767225600000 + 3723000));
    info.ThrottledEndTime = info.FetchTime + 3s;
    info.LastFetchStatus = LastFetchStatus::Success;
    EXPECT_EQ(
        info.ToString(),
        "ConfigInfo[FetchTime:01/01/2026 01:02:03-LastFetchFailureReason:Invalid-LastFetchStatus:Success-"
        "ThrottledEndTime:01/01/2026 01:02:06]");
}

TEST_F(RemoteConfigTest, ThePackagedSectionAgreesWithTheLocalBackEnd) {
    std::ifstream configuration(std::string(TIVRA_ASSETS_DIR) + "/wendo.configuration.json");
    std::ifstream settings(std::string(TIVRA_ASSETS_DIR) + "/backend/settings.json");
    ASSERT_TRUE(configuration && settings);
    nlohmann::json asset = nlohmann::json::parse(configuration);
    nlohmann::json server = nlohmann::json::parse(settings);
    // Refers into `asset`, which must therefore outlive it. The environment is looked up by the
    // asset's own TargetEnv, so the check follows the section that is selected there.
    const nlohmann::json& section = asset["configs"][asset["TargetEnv"].get<std::string>()]["remoteconfig"];
    EXPECT_EQ(section["apiKey"], server["remoteConfigApiKey"]);
    // Two empty keys would also pass the comparison above, so emptiness is checked separately.
    EXPECT_FALSE(section["apiKey"].get<std::string>().empty());
    EXPECT_EQ(section["fetchTimeoutInMilliseconds"], 8000);
    EXPECT_EQ(section["minimumFetchIntervalInMilliseconds"], 3000);
    std::string url = section["url"];
    // Compares the last 13 characters, leaving host and port free. A url shorter than that makes
    // substr throw, which fails the test as well.
    EXPECT_EQ(url.substr(url.size() - std::string("/remoteconfig").size()), "/remoteconfig");
}

// ---- The fetch ----

TEST_F(RemoteConfigTest, TheRequestCarriesTheTwoHeadersAndThePlatformOfTheStore) {
    StartRemoteServer();
    struct Case {
        const char* store;
        const char* custom;
        const char* platform;
    };
    // An empty custom string leaves the choice to the store. The last row pairs a store that would
    // give "android" with the custom string "test", and the custom one wins.
    const std::vector<Case> cases = {
        {"GoogleStore", "", "android"},  {"AppleStore", "", "ios"},          {"AmazonStore", "", "amazon"},
        {"WindowsStore", "", "uwp"},     {"LinuxStandAlone", "", "default"}, {"None", "", "default"},
        {"GoogleStore", "test", "test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.store) + " / '" + c.custom + "'");
        // Without the reset the first success would hold for 12 hours, and the cache would refuse
        // the zero-duration fetch of every later case.
        WendoRemoteConfig::ResetForTests();
        // Cleared per case so that the size check below can demand exactly one request.
        backend_->ClearRequests();
        WriteSection();
        WriteStore(c.store);
        Config().SetCustomPlatformString(c.custom);
        EXPECT_TRUE(Fetch());
        auto requests = Requests();
        // Fatal, because front() on an empty list is undefined.
        ASSERT_EQ(requests.size(), 1u);
        const auto& request = requests.front();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/remoteconfig/getConfig");
        EXPECT_EQ(account_tests::HeaderOf(request, "Content-Type"), "application/json");
        EXPECT_EQ(account_tests::HeaderOf(request, "apikey"), kApiKey);
        // Starts as true, so the helper has to report the missing header actively for the check to
        // pass.
        bool present = true;
        account_tests::HeaderOf(request, "userId", &present);
        EXPECT_FALSE(present);
        account_tests::HeaderOf(request, "Authorization", &present);
        EXPECT_FALSE(present);
        // Compared as parsed JSON: spacing does not matter, but any member besides the platform
        // would fail the case.
        EXPECT_EQ(nlohmann::json::parse(request.body), nlohmann::json({{"platform", c.platform}}));
    }
    // The console is not cleared within the loop, so this covers the lines of all the cases
    // together.
    for (const std::string& line : console_.Messages())
        EXPECT_EQ(line.find(kApiKey), std::string::npos) << "the key is never logged: " << line;
}

TEST_F(RemoteConfigTest, AnUnknownKeyIsRefusedAndAnEmptyOneStillGoesOut) {
    StartRemoteServer();
    WriteSection([](nlohmann::ordered_json& section) { section["apiKey"] = "someone-elses-key"; });
    EXPECT_FALSE(Fetch());
    // One request arrived, so the refusal came from the back-end and not from a check in the
    // client.
    ASSERT_EQ(ConfigRequests(), 1u);
    EXPECT_EQ(account_tests::HeaderOf(Requests().front(), "apikey"), "someone-elses-key");
    EXPECT_EQ(Config().Info().LastFetchStatus, LastFetchStatus::Failure);
    EXPECT_EQ(Config().Info().LastFetchFailureReason, FetchFailureReason::Error);

    // The back-end's parser drops an empty header, so the wire is read raw.
    testing_support::RawSocketServer raw(testing_support::RawSocketServer::Answer(
        "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
    // The failed fetch above would block the next zero-duration fetch for 12 hours, so the state
    // is reset before the second part.
    WendoRemoteConfig::ResetForTests();
    WriteSection([&](nlohmann::ordered_json& section) {
        section["url"] = raw.Url("/remoteconfig");
        section["apiKey"] = "";
    });
    EXPECT_FALSE(Fetch());
    std::vector<std::string> requests = raw.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The header is sent with nothing after the colon, not even a space, and is not left out.
    EXPECT_NE(requests.front().find("\r\napikey:\r\n"), std::string::npos) << requests.front();
}

TEST_F(RemoteConfigTest, WithoutASectionOrAddressTheFetchIsRefusedAndTheStateStays) {
    StartRemoteServer();
    for (bool withSection : {false, true}) {
        SCOPED_TRACE(withSection ? "section without url" : "no section");
        WendoRemoteConfig::ResetForTests();
        if (withSection) {
            WriteSection([](nlohmann::ordered_json& section) { section.erase("url"); });
        } else {
            Rewrite(R"({"TargetEnv":"dev","configs":{"dev":{}}})");
        }
        console_.Clear();
        // Started directly rather than through Fetch, because Await would hide whether the task
        // was already complete when it was returned.
        engine::Task<bool> task = Config().FetchAndActivateAsync(0ms);
        EXPECT_TRUE(task.IsCompleted()) << "refused at once";
        EXPECT_FALSE(Await(task));
        EXPECT_TRUE(Logged("TivraRemoteConfig.Log::GetFetchAsync::Fetch Failed with empty ServerUrl"));
        // Not even the fetch time moves, so a client whose section is added later is not held back
        // by the cache.
        EXPECT_EQ(Config().Info().ToString(), kInitialInfo);
    }
    EXPECT_EQ(ConfigRequests(), 0u);
}

TEST_F(RemoteConfigTest, OneRequestAtATimeThenTheCacheThenTheThrottle) {
    StartRemoteServer();
    WriteSection();
    Config().SetDefaults({{"interstitialTriggerLevel", "2"}});

    // A second fetch while the first is outstanding is refused at once.
    engine::Task<bool> first = Config().FetchAndActivateAsync(0ms);
    EXPECT_EQ(Config().Info().LastFetchStatus, LastFetchStatus::Pending);
    engine::Task<bool> second = Config().FetchAndActivateAsync(0ms);
    ASSERT_TRUE(second.IsCompleted());
    EXPECT_FALSE(second.Result());
    EXPECT_TRUE(Logged("GetFetchAsync::Fetch Failed with pending, already requested"));
    EXPECT_TRUE(Await(first));
    EXPECT_EQ(ConfigRequests(), 1u);
    EXPECT_EQ(Config().GetValue("interstitialTriggerLevel").Source, ValueSource::RemoteValue);
    EXPECT_EQ(Config().GetValue("interstitialTriggerLevel").StringValue, "5");

    // Within 12 hours a zero duration is refused by the cache, counted in whole seconds.
    pump_.clock().Advance(10.25);
    console_.Clear();
    EXPECT_FALSE(Fetch());
    EXPECT_EQ(ConfigRequests(), 1u);
    EXPECT_TRUE(
        Logged("GetFetchAsync::Fetch Failed with cacheTime, cache time not expired, remaining:43189s"));
    EXPECT_EQ(Config().Info().LastFetchStatus, LastFetchStatus::Success) << "a cache refusal records nothing";

    // A 1-second cache 1.5 s after the success meets the 3-second throttle.
    WendoRemoteConfig::ResetForTests();
    WriteSection();
    EXPECT_TRUE(Fetch(1s));
    // 1.5 s is past the 1 s cache but inside the 3 s interval after a success, so the throttle
    // decides. Of the remaining 1.5 s the log shows 1.
    pump_.clock().Advance(1.5);
    console_.Clear();
    EXPECT_FALSE(Fetch(1s));
    EXPECT_TRUE(
        Logged("GetFetchAsync::Fetch Failed with throttledTime, throttled time not expired, remaining:1s"));
    // Unlike a cache refusal, a throttled fetch overwrites the recorded success and drops the
    // fetched data. The values already activated are kept apart from that state and survive.
    EXPECT_EQ(Config().Info().LastFetchStatus, LastFetchStatus::Failure);
    EXPECT_EQ(Config().Info().LastFetchFailureReason, FetchFailureReason::Throttled);
    EXPECT_FALSE(Config().Info().Data.has_value());
    EXPECT_EQ(Config().GetValue("promotion").StringValue, "on") << "activated values stay readable";
    // One request before the reset and one after it; none of the three refusals reached the
    // back-end.
    EXPECT_EQ(ConfigRequests(), 2u);
}

TEST_F(RemoteConfigTest, EachOutcomeOfARequestIsRecordedInTheFetchState) {
    StartRemoteServer();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool fetched;
        const char* logged;
        LastFetchStatus status;
        FetchFailureReason reason;
        double delta = 0.0;
    };
    // Returns a closure instead of adding the fault, since the table is built before the loop
    // clears the faults. Status and body are captured by copy because they outlive this call.
    auto answering = [this](int status, std::string body) {
        return [this, status, body] { backend_->AddFault(Answering(status, body)); };
    };
    auto faulting = [this](FaultKind kind) {
        return [this, kind] {
            Fault fault = Answering(200, "");
            fault.kind = kind;
            fault.milliseconds = 400;
            backend_->AddFault(fault);
        };
    };
    const std::string success = R"({"result":"success","reason":"","data":[{"name":"a","value":"1"}]})";
    // The table follows an answer through the fetch: transport, then HTTP status, then empty text,
    // then JSON and its types, then the result member, then the data. A 500 fails even with a
    // valid success body. Missing data and a repeated name both end in the Exception line, while
    // an empty list is a success with no keys.
    const std::vector<Case> cases = {
        {"transport error",
         [this] {
             // This rewrites the whole section after the loop has written it, so the case runs
             // with the default 8000 ms time-out rather than the loop's 1000 ms.
             WriteSection([](nlohmann::ordered_json& s) { s["url"] = "http://127.0.0.1:9/remoteconfig"; });
         },
         false, ", error:", LastFetchStatus::Failure, FetchFailureReason::Error},
        {"silent server", faulting(FaultKind::Stall), false, ", error:timeout", LastFetchStatus::Failure,
         FetchFailureReason::Error, 0.05},
        {"dripping server", faulting(FaultKind::Drip), false, ", error:timeout", LastFetchStatus::Failure,
         FetchFailureReason::Error, 0.05},
        {"body cut short", faulting(FaultKind::Cut), false, ", error:", LastFetchStatus::Failure,
         FetchFailureReason::Error},
        {"HTTP error with a success body", answering(500, success), false,
         ", error:", LastFetchStatus::Failure, FetchFailureReason::Error},
        {"empty answer", answering(200, ""), false, ", resultString is empty", LastFetchStatus::Failure,
         FetchFailureReason::Error},
        {"not JSON", answering(200, "<html>"), false, "GetFetchAsync::Fetch Failed with server response:",
         LastFetchStatus::Failure, FetchFailureReason::Error},
        {"value of the wrong type", answering(200, R"({"result":"success","data":[{"name":"a","value":5}]})"),
         false, ", deserialize fail:", LastFetchStatus::Failure, FetchFailureReason::Error},
        {"data of the wrong type", answering(200, R"({"result":"success","data":"a"})"), false,
         ", deserialize fail:", LastFetchStatus::Failure, FetchFailureReason::Error},
        {"unsuccessful", answering(200, R"({"result":"failure","reason":"Maintenance"})"), false,
         "GetFetchAsync::Fetch Failed with server response:Maintenance", LastFetchStatus::Failure,
         FetchFailureReason::Error},
        {"success without data", answering(200, R"({"result":"success"})"), false,
         "GetFetchAsync::Fetch Failed with Exception:", LastFetchStatus::Failure, FetchFailureReason::Error},
        {"a repeated name",
         answering(200, R"({"result":"success","data":[{"name":"a","value":"1"},{"name":"a","value":"2"}]})"),
         false, "GetFetchAsync::Fetch Failed with Exception:", LastFetchStatus::Failure,
         FetchFailureReason::Error},
        {"an empty list", answering(200, R"({"result":"success","data":[]})"), true,
         "GetFetchAsync::Fetch Success", LastFetchStatus::Success, FetchFailureReason::Invalid},
        {"success", answering(200, success), true, "GetFetchAsync::Fetch Success", LastFetchStatus::Success,
         FetchFailureReason::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WendoRemoteConfig::ResetForTests();
        backend_->ClearFaults();
        // Lets go of a request that the previous case left hanging before the next one is sent.
        backend_->ReleaseStalled();
        WriteSection([](nlohmann::ordered_json& s) { s["fetchTimeoutInMilliseconds"] = 1000; });
        // Has to follow ClearFaults and WriteSection, which would otherwise undo what the case
        // sets up.
        c.arrange();
        std::vector<std::string> notified;
        // Kept apart from the key list: for the empty list the listener is called with no keys,
        // and the list alone would look as if no call had been made.
        bool called = false;
        Config().SetOnConfigUpdateListener(
            [&](WendoRemoteConfig& sender, const Backend::ConfigUpdateEventArgs& args) {
                EXPECT_EQ(&sender, &Config());
                called = true;
                notified = args.UpdatedKeys;
            });
        console_.Clear();
        EXPECT_EQ(Fetch(0ms, c.delta), c.fetched);
        EXPECT_TRUE(Logged(c.logged)) << c.logged;
        const ConfigInfo& info = Config().Info();
        EXPECT_EQ(info.LastFetchStatus, c.status);
        // A success puts the reason back to Invalid, the same value it has before the first fetch.
        EXPECT_EQ(info.LastFetchFailureReason, c.reason);
        EXPECT_EQ(info.Data.has_value(), c.fetched);
        // Failures set the fetch time too, which is why the 12-hour cache also counts from a
        // failed attempt.
        EXPECT_GT(info.FetchTime, Backend::MinimumDate());
        EXPECT_EQ(called, c.fetched);
        if (c.fetched) {
            // The 3000 ms come from the section's minimum fetch interval; the 1000 ms time-out set
            // above has no part in it.
            EXPECT_EQ(info.ThrottledEndTime, info.FetchTime + 1000ms * 3);
            EXPECT_EQ(notified.size(), info.Data->size());
            EXPECT_EQ(Config().Keys().size(), info.Data->size());
        } else {
            // Only a success starts the throttle, so a failed fetch may be repeated as soon as its
            // cache duration allows.
            EXPECT_EQ(info.ThrottledEndTime, Backend::MinimumDate());
            EXPECT_TRUE(Config().Keys().empty());
        }
    }
    backend_->ReleaseStalled();
}

TEST_F(RemoteConfigTest, ActivationStoresEveryFetchedNameAndKeepsTheOnesLeftOut) {
    StartRemoteServer({{"a", "1"}, {"b", "2"}});
    WriteSection();
    Config().SetDefaults({{"a", "0"}, {"c", "default"}});
    std::vector<std::vector<std::string>> notified;
    Config().SetOnConfigUpdateListener([&](WendoRemoteConfig&, const Backend::ConfigUpdateEventArgs& args) {
        notified.push_back(args.UpdatedKeys);
    });
    EXPECT_TRUE(Fetch(1s));
    // 5 s clears both the 1 s cache and the 3 s throttle, so the next fetch really goes out.
    pump_.clock().Advance(5);
    // This answer leaves out b and repeats a unchanged. Activation adds and overwrites but does
    // not remove: b keeps its "2" from the first fetch, and the listener still hears of a.
    backend_->AddFault(Answering(200, R"({"result":"success","data":[{"name":"a","value":"1"}]})"));
    EXPECT_TRUE(Fetch(1s));
    EXPECT_EQ(notified, (std::vector<std::vector<std::string>>{{"a", "b"}, {"a"}}))
        << "every fetched name, also unchanged ones";
    struct Expect {
        const char* key;
        ValueSource source;
        const char* text;
    };
    for (const Expect& e : std::vector<Expect>{{"a", ValueSource::RemoteValue, "1"},
                                               {"b", ValueSource::RemoteValue, "2"},
                                               {"c", ValueSource::DefaultValue, "default"}}) {
        SCOPED_TRACE(e.key);
        ConfigValue value = Config().GetValue(e.key);
        EXPECT_EQ(value.Source, e.source);
        EXPECT_EQ(value.StringValue, e.text);
    }
    // A listener that fails: the fetch answers false, the values stored before it stay.
    pump_.clock().Advance(5);
    Config().SetOnConfigUpdateListener([](WendoRemoteConfig&, const Backend::ConfigUpdateEventArgs&) {
        throw std::runtime_error("listener broke");
    });
    // The exception does not reach the caller; it becomes a warning and a false result. False
    // therefore does not prove that nothing was activated.
    EXPECT_FALSE(Fetch(1s));
    EXPECT_TRUE(console_.Contains(engine::LogType::Warning, "listener broke"));
    EXPECT_EQ(Config().GetValue("b").StringValue, "2");
}

TEST_F(RemoteConfigTest, AfterATimeOutAZeroDurationWaitsTwelveHoursAndOneSecondDoesNot) {
    StartRemoteServer();
    WriteSection([](nlohmann::ordered_json& s) { s["fetchTimeoutInMilliseconds"] = 1000; });
    Config().SetDefaults({{"interstitialTriggerLevel", "2"}});
    Fault stall = Answering(200, "");
    stall.kind = FaultKind::Stall;
    backend_->AddFault(stall);
    // Game time has to move for the 1000 ms time-out to pass, hence the delta. The stall serves
    // this one request; the last fetch below succeeds without the faults being cleared.
    EXPECT_FALSE(Fetch(0ms, 0.05));
    backend_->ReleaseStalled();
    EXPECT_EQ(ConfigRequests(), 1u);

    // 11 hours are 39600 of the 43200 s, so a zero-duration fetch is still refused.
    pump_.clock().Advance(11 * 3600);
    EXPECT_FALSE(Fetch(0ms));
    EXPECT_EQ(ConfigRequests(), 1u) << "a failure blocks the 12-hour cache too";
    EXPECT_EQ(Config().GetValue("interstitialTriggerLevel").Source, ValueSource::DefaultValue);

    // The 1 s cache has long run out, and the time-out set no throttle, so nothing holds this
    // request back.
    EXPECT_TRUE(Fetch(1s)) << "the throttle follows successes only";
    EXPECT_EQ(ConfigRequests(), 2u);
}

TEST_F(RemoteConfigTest, TheSettingsAreCopiedAtTheFirstFetch) {
    StartRemoteServer();
    // Built by hand because WriteSection knows only the "dev" environment and this test switches
    // between two.
    nlohmann::ordered_json dev = {{"url", Origin() + "/remoteconfig"},
                                  {"fetchTimeoutInMilliseconds", 8000},
                                  {"minimumFetchIntervalInMilliseconds", 3000},
                                  {"apiKey", kApiKey}};
    // The time-out and the interval are left out here; the checks below depend on their absence.
    nlohmann::ordered_json staging = {{"url", "http://127.0.0.1:9/other"}, {"apiKey", "other"}};
    Rewrite(nlohmann::ordered_json(
                {{"TargetEnv", "dev"},
                 {"configs", {{"dev", {{"remoteconfig", dev}}}, {"staging", {{"remoteconfig", staging}}}}}})
                .dump());
    Backend::RemoteConfigSettings::Subscribe();
    EXPECT_TRUE(Fetch(1s));
    // Changes what RemoteConfigSettings reads at once, while InternalServer keeps the copy taken
    // by the fetch above.
    Backend::ConfigManager::SetTargetEnvironment(Backend::Environment::Staging);
    EXPECT_EQ(Backend::RemoteConfigSettings::Url(), "http://127.0.0.1:9/other");
    EXPECT_EQ(Backend::RemoteConfigSettings::FetchTimeoutInMilliseconds(), 0u)
        << "missing members read as zero";
    // The copy also converts units: 8000 ms in the section become 8.0 s.
    EXPECT_EQ(InternalServer::ServerUrl(), Origin() + "/remoteconfig");
    EXPECT_FLOAT_EQ(InternalServer::TimeoutSec(), 8.0f);
    pump_.clock().Advance(5);
    EXPECT_TRUE(Fetch(1s)) << "the fetch still goes to the first section's server";
    // Both requests arrived at this back-end, so the second one did not follow the switch to
    // staging.
    EXPECT_EQ(ConfigRequests(), 2u);

    // Copied from a section without the time-out member: zero seconds, as the section says.
    WendoRemoteConfig::ResetForTests();
    Backend::ConfigManager::SetTargetEnvironment(Backend::Environment::Staging);
    EXPECT_FLOAT_EQ(InternalServer::TimeoutSec(), 0.0f);
    EXPECT_FLOAT_EQ(InternalServer::MinimumFetchIntervalSec(), 0.0f);
    // Without any section the defaults apply.
    WendoRemoteConfig::ResetForTests();
    // Two cases to keep apart: a section lacking a member gives zero, a missing section gives 8 s
    // and 3 s. The url stays empty, and an empty url makes a fetch refuse at once.
    Rewrite(R"({"TargetEnv":"dev","configs":{"dev":{}}})");
    EXPECT_FLOAT_EQ(InternalServer::TimeoutSec(), 8.0f);
    EXPECT_FLOAT_EQ(InternalServer::MinimumFetchIntervalSec(), 3.0f);
    EXPECT_EQ(InternalServer::ServerUrl(), "");
}

}  // namespace
