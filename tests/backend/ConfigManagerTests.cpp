// The environment configuration: environment texts, section lookups with their log lines,
// the missing asset looked for again, the section keys, the target set at run time, and
// the shipped asset's addresses against a running back-end.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/BackendOrigin.h"
#include "tests/backend/AccountTestFixture.h"
#include "tests/server/BackendTestSupport.h"

namespace account_tests {
namespace {

using Backend::ConfigManager;
using Backend::Environment;
using Backend::EnvironmentsString;
using Backend::VarnokConfig;
using nlohmann::ordered_json;

// Tests of the configuration that need only an asset on disk. No back-end runs unless a test
// starts one, so backend_ is null: Origin() gives its fallback address, and Requests(), which
// dereferences backend_, must not be called.
class ConfigTest : public AccountTest {
  protected:
    // Set in the constructor because SetUp, which reads the flag, runs after it.
    ConfigTest() { startServer_ = false; }

    // staging: varnok, a text and a number in place of sections; production: a section
    // of its own; no dev block.
    void WriteLookupAsset() {
        // Staging is the target, so lookups by key alone search its block. Its last three members
        // are not objects, to show that a key can be present without being a usable section.
        ordered_json asset = {
            {"TargetEnv", "staging"},
            {"configs",
             {{"staging",
               {{"varnok", {{"loginUrl", "http://s/varnok"}, {"socialUrl", "http://s/social"}}},
                {"asText", "http://s/varnok"},
                {"asNumber", 5},
                {"asNull", nullptr}}},
              {"production", {{"onlyProduction", {{"loginUrl", "http://p/varnok"}}}}},
              {"elsewhere", 3}}}};
        WriteAsset(asset.dump(2));
    }
};

TEST_F(ConfigTest, EnvironmentTextsMapBothWaysAndAnythingElseIsStaging) {
    EXPECT_EQ(EnvironmentsString::From(Environment::Staging), "staging");
    EXPECT_EQ(EnvironmentsString::From(Environment::Production), "production");
    EXPECT_EQ(EnvironmentsString::From(Environment::Development), "dev");
    // A value outside the enumeration gives an empty text, which is why the log lines expected for
    // it in the lookup test end right after the colon or the space.
    EXPECT_EQ(EnvironmentsString::From(static_cast<Environment>(7)), "");

    struct Case {
        std::optional<std::string> text;
        Environment env;
    };
    // The match is exact and case-sensitive: "Production" and "development" both fall back to
    // Staging, as do an empty and an absent text.
    const Case cases[] = {{"staging", Environment::Staging},     {"production", Environment::Production},
                          {"dev", Environment::Development},     {"Production", Environment::Staging},
                          {"development", Environment::Staging}, {"", Environment::Staging},
                          {std::nullopt, Environment::Staging}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("(absent)"));
        EXPECT_EQ(EnvironmentsString::ToEnv(c.text), c.env);
        // The asset's target reads the same way.
        ordered_json asset = {{"configs", ordered_json::object()}};
        // The absent case leaves the member out altogether, which is not the same input as an
        // empty string.
        if (c.text) asset["TargetEnv"] = *c.text;
        WriteAsset(asset.dump());
        // Writing the asset only makes Resources forget the old file; ConfigManager keeps its
        // loaded configuration until it is reset, and would go on answering with the case before.
        ConfigManager::ResetForTests();
        EXPECT_EQ(ConfigManager::TargetEnvironment(), c.env);
    }
}

TEST_F(ConfigTest, SectionLookupsGiveNoneWithTheirLogLines) {
    WriteLookupAsset();
    auto first = ConfigManager::GetConfig<VarnokConfig>("varnok");
    auto second = ConfigManager::GetConfig<VarnokConfig>("varnok");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->loginUrl, "http://s/varnok");
    EXPECT_EQ(first->timeOutSec, 15) << "absent member: the record's default";
    EXPECT_NE(&*first, &*second);
    EXPECT_EQ(nlohmann::ordered_json(*first), nlohmann::ordered_json(*second));

    // A case with no lines expects the lookup to give none without an error. The kind is the level
    // of the last line only.
    struct Case {
        const char* name;
        Environment env;
        const char* key;
        std::vector<std::string> lines;  // in order
        engine::LogType kind;
    };
    // A missing environment block is reported as an error, a missing key in an existing block as a
    // plain log line. A section found only in production is not borrowed for staging.
    const Case cases[] = {
        {"no dev block",
         Environment::Development,
         "varnok",
         {"------- not contains env key : dev", "------- envConfig is null dev"},
         engine::LogType::Error},
        {"only in production",
         Environment::Staging,
         "onlyProduction",
         {"------- not contains config key : onlyProduction"},
         engine::LogType::Log},
        {"a text", Environment::Staging, "asText", {}, engine::LogType::Log},
        {"a number", Environment::Staging, "asNumber", {}, engine::LogType::Log},
        {"null", Environment::Staging, "asNull", {}, engine::LogType::Log},
        {"undefined environment",
         static_cast<Environment>(7),
         "varnok",
         {"------- not contains env key : ", "------- envConfig is null "},
         engine::LogType::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console_.Clear();
        EXPECT_FALSE(ConfigManager::GetConfig<VarnokConfig>(c.env, c.key).has_value());
        // Collects the expected texts in the order they were logged, so the comparison checks
        // order and number: a line logged twice would make the list longer than expected.
        std::vector<std::string> seen;
        for (const auto& line : console_.Messages())
            for (const auto& expected : c.lines)
                if (line.find(expected) != std::string::npos) seen.push_back(expected);
        EXPECT_EQ(seen, c.lines);
        if (c.lines.empty()) {
            // With no expected lines the comparison above cannot fail, so the absence of errors is
            // what these cases check.
            EXPECT_EQ(console_.Count(engine::LogType::Error), 0u);
        } else {
            EXPECT_TRUE(console_.Contains(c.kind, c.lines.back()));
        }
    }
    // The target's own lookup misses the production section too.
    EXPECT_FALSE(ConfigManager::GetConfig<VarnokConfig>("onlyProduction").has_value());
    // A section of the wrong shape for its record: the reader's failure, at error level.
    WriteAsset(R"({"TargetEnv":"staging","configs":{"staging":{"varnok":{"timeOutSec":"soon"}}}})");
    // The configuration loaded for the cases above is still held and has to be dropped before the
    // new asset can be read.
    ConfigManager::ResetForTests();
    console_.Clear();
    // A text where the record has a number does not throw out of the lookup: the result is none,
    // with a single error line.
    EXPECT_FALSE(ConfigManager::GetConfig<VarnokConfig>("varnok").has_value());
    EXPECT_EQ(console_.Count(engine::LogType::Error), 1u);
}

TEST_F(ConfigTest, AMissingAssetIsLookedForAgainWithOneWarningPerAttempt) {
    // The fixture creates an empty assets folder, so nothing is found until this test writes a
    // file.
    const std::string warning = "wendo.configuration not found - wendo.configuration";
    EXPECT_FALSE(ConfigManager::GetConfig<VarnokConfig>("varnok").has_value());
    EXPECT_EQ(ConfigManager::TargetEnvironment(), Environment::Staging);
    EXPECT_FALSE(ConfigManager::TargetServices().has_value());
    EXPECT_FALSE(VarnokConfig::Config().has_value());
    EXPECT_EQ(VarnokConfig::TimeOutSec(), 15);
    // Each of the five calls above makes one attempt and logs one warning. A remembered miss would
    // give a single line, and a call that looked twice would give more than five.
    EXPECT_EQ(Lines(warning).size(), 5u);
    EXPECT_EQ(Lines("not found").size(), 5u) << "one line per attempt";

    // Text that is no configuration: none, without the warning.
    for (const char* text : {"not json", R"({"TargetEnv":"dev","configs":[]})", "[]"}) {
        SCOPED_TRACE(text);
        WriteAsset(text);
        ConfigManager::ResetForTests();
        console_.Clear();
        // An asset that is found but cannot be used loads as null, whether the text does not
        // parse, "configs" is an array or the root itself is one.
        EXPECT_EQ(ConfigManager::GetLoadedConfig(), nullptr);
        EXPECT_TRUE(Lines("not found").empty());
    }

    // Once the asset is there, the next use finds it.
    WriteVarnokAsset();
    // There is no reset before this read, which shows that a failed load is not held on to. The
    // address is the fallback of Origin(), and nothing is fetched from it.
    EXPECT_EQ(VarnokConfig::LoginUrl(), Origin() + "/varnok");
    EXPECT_EQ(ConfigManager::TargetEnvironment(), Environment::Development);
}

TEST_F(ConfigTest, SectionKeysInTheAssetsOrderAndTheirWarnings) {
    WriteLookupAsset();
    // The list holds every key of the target's block, even those whose values GetConfig turns
    // down, in the order they were written.
    EXPECT_EQ(ConfigManager::TargetServices(),
              (std::vector<std::string>{"varnok", "asText", "asNumber", "asNull"}));
    ASSERT_TRUE(ConfigManager::GetLoadedConfig() != nullptr);
    console_.Clear();
    // Listing the keys of a missing block logs warnings, where GetConfig reports the same null
    // block as an error.
    EXPECT_FALSE(ConfigManager::GetLoadedConfig()->GetConfigKeys(Environment::Development).has_value());
    EXPECT_TRUE(console_.Contains(engine::LogType::Warning, "------- not contains env key : dev"));
    EXPECT_TRUE(console_.Contains(engine::LogType::Warning, "------- envConfig is null dev"));
    EXPECT_EQ(console_.Count(engine::LogType::Error), 0u);
    // A block that is no object counts as missing.
    Backend::Config config;
    // The inner braces become a JSON array, not an object, because their elements are not pairs
    // that begin with a string.
    config.configs = {{"staging", {1, 2}}};
    EXPECT_FALSE(config.GetConfigKeys(Environment::Staging).has_value());
}

TEST_F(ConfigTest, ASetTargetIsRaisedToTheSectionsAndBecomesTheTargetOfLaterReads) {
    // Only dev has the "yulen" section, so the list of services must shrink to "varnok" once
    // production is the target.
    WriteAsset(R"({"TargetEnv":"dev","configs":{
        "dev":{"varnok":{"loginUrl":"http://d/varnok"},"yulen":{}},
        "production":{"varnok":{"loginUrl":"http://p/varnok"}}}})");
    // Registers VarnokConfig before the target changes; the reads of LoginUrl below depend on it
    // being told.
    VarnokConfig::Subscribe();
    std::vector<Environment> raised;
    // The handler refers to a local vector, so the target must not be changed once the test body
    // has ended.
    ConfigManager::OnChangeTargetEnvironment().Add([&](Environment env) { raised.push_back(env); });
    // Read before the change, so that a section for dev is already in force and has to be
    // replaced.
    EXPECT_EQ(VarnokConfig::LoginUrl(), "http://d/varnok");
    ConfigManager::SetTargetEnvironment(Environment::Production);
    EXPECT_EQ(raised, std::vector<Environment>{Environment::Production});
    EXPECT_EQ(VarnokConfig::LoginUrl(), "http://p/varnok");
    // The target set at run time wins over the asset, whose TargetEnv still says dev.
    EXPECT_EQ(ConfigManager::TargetEnvironment(), Environment::Production);
    EXPECT_EQ(ConfigManager::TargetServices(), std::vector<std::string>{"varnok"});
    ASSERT_TRUE(ConfigManager::GetConfig<VarnokConfig>("varnok").has_value());
    EXPECT_EQ(ConfigManager::GetConfig<VarnokConfig>("varnok")->loginUrl, "http://p/varnok");
    // An environment without the section leaves none in force.
    ConfigManager::SetTargetEnvironment(Environment::Staging);
    // The asset has no staging block, and production's section must not linger as a substitute.
    EXPECT_FALSE(VarnokConfig::Config().has_value());
}

// Reads the file in binary mode, so its bytes arrive unchanged. A file that cannot be opened gives
// an empty string, on which the JSON parse of the callers throws.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(ConfigTest, TheShippedAssetsAddressesMeetTheBackEndsRoutes) {
    // The class switches off the start in SetUp, so the server is started here, before Origin() is
    // used to rewrite the asset.
    StartServer();
    const std::string shipped =
        ReadText(std::filesystem::path(TIVRA_ASSETS_DIR) / "wendo.configuration.json");
    auto tree = ordered_json::parse(shipped);
    EXPECT_EQ(tree["TargetEnv"], "dev");
    const auto& dev = tree["configs"]["dev"];
    // This number, the list of services below and the table of routes go together: a new section
    // in the shipped asset needs a change in all three.
    EXPECT_EQ(dev.size(), 5u);
    for (const auto& [key, section] : dev.items()) {
        for (const auto& [member, value] : section.items()) {
            EXPECT_FALSE(value.is_null()) << key << "." << member;
            // With a start position of 0, rfind can match only at the beginning, so this is a
            // prefix test. The slash after the port belongs to the second prefix, so a longer port
            // number that starts with the same digits does not pass.
            if (value.is_string() && value.get<std::string>().rfind("http", 0) == 0) {
                EXPECT_EQ(value.get<std::string>().rfind("http://127.0.0.1:47315/", 0), 0u)
                    << key << "." << member;
            }
        }
    }
    // Moved to the running back-end as TIVRA_BACKEND_ORIGIN moves it while the asset loads.
    WriteAsset(TivraApp::BackendOrigin::ReplaceOrigins(shipped, Origin()));
    EXPECT_EQ(ConfigManager::TargetEnvironment(), Environment::Development);
    EXPECT_EQ(ConfigManager::TargetServices(),
              (std::vector<std::string>{"varnok", "mirrane", "quibel", "yulen", "remoteconfig"}));
    auto varnok = ConfigManager::GetConfig<VarnokConfig>("varnok");
    ASSERT_TRUE(varnok.has_value());
    EXPECT_EQ(varnok->loginUrl, Origin() + "/varnok");
    EXPECT_EQ(varnok->timeOutSec, 15);
    // Reads the section as plain JSON because only its "url" is wanted. A missing section or
    // member gives an empty string, so the address is left as a bare path and the fetch below
    // fails.
    auto url = [&](const char* key) {
        auto section = ConfigManager::GetConfig<ordered_json>(key);
        return section ? section->value("url", std::string()) : std::string();
    };
    struct Route {
        std::string method;
        std::string address;
    };
    // The HEAD entry is the request that the network probe sends; the others are posts that reach
    // into every section of the shipped asset.
    const Route routes[] = {
        {"HEAD", *varnok->loginUrl},
        {"POST", *varnok->loginUrl + "/auth/CreateId"},
        {"POST", *varnok->loginUrl + "/auth/Login"},
        {"POST", *varnok->loginUrl + "/DeleteId"},
        {"POST", varnok->socialUrl.value_or("") + "/GetSocialId"},
        {"POST", url("mirrane") + "/LoadData"},
        {"POST", url("quibel") + "/user/Read"},
        {"POST", url("yulen") + "/LoadItems"},
        {"POST", url("remoteconfig") + "/getConfig"},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.method + " " + route.address);
        backend_tests::FetchOptions options;
        options.method = route.method;
        // An empty object is enough, since the test asks only whether the route exists: a refusal
        // such as 400 or 401 passes, while 404 or no status at all fails.
        if (route.method == "POST") options.body = "{}";
        auto reply = backend_tests::Fetch(route.address, options);
        EXPECT_EQ(reply.code, CURLE_OK);
        EXPECT_NE(reply.status, 404) << "a route of the back-end";
        EXPECT_NE(reply.status, 0);
    }
    auto remote = ConfigManager::GetConfig<ordered_json>("remoteconfig");
    ASSERT_TRUE(remote.has_value());
    auto settings =
        ordered_json::parse(ReadText(std::filesystem::path(TIVRA_ASSETS_DIR) / "backend" / "settings.json"));
    // Compares two shipped files, not the running server, which got its settings from the fixture.
    // Whoever changes the key in one file has to change it in the other.
    EXPECT_EQ((*remote)["apiKey"], settings["remoteConfigApiKey"]) << "the key the local back-end expects";
}

}  // namespace
}  // namespace account_tests
