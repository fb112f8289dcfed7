/*
 * Checks how the origin of service addresses is swapped for the one named in an environment
 * variable. The first two tests call BackendOrigin directly with literal strings; the next two
 * install it and load JSON assets through engine::Resources, once with the variable unset and once
 * with it set, then compare the two results. The last test only compares settings files read from
 * disk. The environment variable and the resource root are process-wide, so the tests that change
 * the variable unset it at their end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/BackendOrigin.h"
#include "engine/core/Resources.h"
#include "engine/core/TextAsset.h"

namespace {

using TivraApp::BackendOrigin;

// Binary mode keeps line endings as stored, which the byte-for-byte comparison relies on. A file
// that cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An origin runs from the scheme to the first slash, question mark or end of text. Only a leading
// one is replaced, so the address inside the query of the third case stays, and text with no
// scheme or with nothing after it comes back unchanged.
TEST(BackendOriginTest, ReplacesOnlyTheOriginOfAddresses) {
    struct Case {
        const char* text;
        const char* moved;
    } cases[] = {
        {"http://127.0.0.1:47315/api/geo", "http://127.0.0.1:5000/api/geo"},
        {"http://127.0.0.1:47315", "http://127.0.0.1:5000"},
        {"https://example.org?x=http://a", "http://127.0.0.1:5000?x=http://a"},
        {"127.0.0.1", "127.0.0.1"},
        {"time.google.com", "time.google.com"},
        {"http://", "http://"},
        {"Addresses of http://a", "Addresses of http://a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BackendOrigin::ReplaceOrigin(c.text, "http://127.0.0.1:5000"), c.moved);
}

TEST(BackendOriginTest, OriginSettingIsReadAsAnOrigin) {
    struct Case {
        const char* value;
        std::optional<std::string> origin;
    } cases[] = {{"http://127.0.0.1:5000", "http://127.0.0.1:5000"},
                 {"http://127.0.0.1:5000/", "http://127.0.0.1:5000"},
                 {"http://127.0.0.1:5000/api", std::nullopt},
                 {"127.0.0.1:5000", std::nullopt},
                 {"", std::nullopt}};
    for (const auto& c : cases) {
        // The final 1 overwrites the value left by the previous case.
        setenv(BackendOrigin::EnvironmentName, c.value, 1);
        EXPECT_EQ(BackendOrigin::FromEnvironment(), c.origin) << c.value;
    }
    unsetenv(BackendOrigin::EnvironmentName);
    EXPECT_EQ(BackendOrigin::FromEnvironment(), std::nullopt);
}

// The packaged deployment asset as the game loads it: every address moves, nothing else.
TEST(BackendOriginTest, MovesEveryAddressOfTheLoadedDeploymentAssetsAndNothingElse) {
    std::filesystem::path assets = TIVRA_ASSETS_DIR;
    engine::Resources::SetRoot(assets);
    BackendOrigin::Install();
    // The text is copied out before the asset is released and unused assets are unloaded, so that
    // the second load of the same name reads it afresh under the new variable instead of reusing a
    // cached copy. A failed load yields an empty string, which the JSON parser rejects by
    // throwing.
    auto load = [](const char* name) {
        auto asset = engine::Resources::Load<engine::TextAsset>(name);
        std::string text = asset ? asset->text() : std::string();
        asset.reset();
        engine::Resources::UnloadUnusedAssets();
        return text;
    };

    unsetenv(BackendOrigin::EnvironmentName);
    // ordered_json keeps the members in file order; plain json would sort them and make the order
    // check below meaningless.
    auto packaged = nlohmann::ordered_json::parse(load("tivraplatform.services"));
    int addresses = 0;
    for (const auto& [key, value] : packaged.items()) {
        std::string text = value.get<std::string>();
        if (text.rfind("http", 0) == 0) {
            ++addresses;
            // The packaged origin is the local back-end's, never a production address.
            EXPECT_EQ(text.rfind("http://127.0.0.1:47315", 0), 0u) << key;
        }
    }
    // Without a minimum count, an asset with no addresses would pass the loop unchecked.
    EXPECT_GE(addresses, 3);

    setenv(BackendOrigin::EnvironmentName, "http://127.0.0.1:6123", 1);
    auto moved = nlohmann::ordered_json::parse(load("tivraplatform.services"));
    // This must stop the test on failure, because the loop below advances a second iterator in
    // step and could run past the end.
    ASSERT_EQ(moved.size(), packaged.size());
    auto at = moved.items().begin();
    for (const auto& [key, value] : packaged.items()) {
        EXPECT_EQ(at.key(), key);  // same members in the same order
        std::string before = value.get<std::string>();
        std::string expected =
            before.rfind("http://127.0.0.1:47315", 0) == 0
                ? "http://127.0.0.1:6123" + before.substr(std::strlen("http://127.0.0.1:47315"))
                : before;
        EXPECT_EQ(at.value(), expected) << key;
        ++at;
    }
    // Other assets load byte for byte.
    EXPECT_EQ(load("security.settings"), ReadFile(assets / "security.settings.json"));
    unsetenv(BackendOrigin::EnvironmentName);
}

// The support tools' asset: loopback addresses only, no secret, moved like the platform's.
TEST(BackendOriginTest, TheToolsAssetHoldsOnlyLoopbackAddressesAndMovesWithTheOrigin) {
    std::filesystem::path assets = TIVRA_ASSETS_DIR;
    engine::Resources::SetRoot(assets);
    BackendOrigin::Install();
    auto load = [] {
        auto asset = engine::Resources::Load<engine::TextAsset>("tivratools.services");
        std::string text = asset ? asset->text() : std::string();
        asset.reset();
        engine::Resources::UnloadUnusedAssets();
        return nlohmann::ordered_json::parse(text);
    };
    unsetenv(BackendOrigin::EnvironmentName);
    auto packaged = load();
    int addresses = 0;
    for (const auto& [key, value] : packaged.items()) {
        for (const char* secret : {"key", "token", "password", "secret"})
            EXPECT_EQ(key.find(secret), std::string::npos) << key;
        // Unlike the platform asset, this one may hold values that are not strings, and
        // get<std::string> would throw on them.
        if (!value.is_string()) continue;
        std::string text = value.get<std::string>();
        if (text.rfind("http", 0) == 0) {
            ++addresses;
            EXPECT_EQ(text.rfind("http://127.0.0.1:47315", 0), 0u) << key;
        }
        // An @ in text without spaces is taken for a mail address: "support@localhost" gives the
        // domain "localhost". Prose containing an @ is passed over.
        if (text.find('@') != std::string::npos && text.find(' ') == std::string::npos) {
            std::string domain = text.substr(text.find('@') + 1);
            EXPECT_TRUE(domain == "localhost" || domain == "127.0.0.1") << key << ": " << text;
        }
    }
    EXPECT_GE(addresses, 1);
    EXPECT_EQ(packaged["support_email"], "support@localhost");

    setenv(BackendOrigin::EnvironmentName, "http://127.0.0.1:6123", 1);
    auto moved = load();
    EXPECT_EQ(moved["log_gateway_host"], "http://127.0.0.1:6123");
    EXPECT_EQ(moved["support_email"], packaged["support_email"]);
    EXPECT_EQ(moved["log_capture_max_lines"], packaged["log_capture_max_lines"]);
    unsetenv(BackendOrigin::EnvironmentName);
}

TEST(BackendOriginTest, BackendSettingsAgreeWithTheGamesPackagedOnes) {
    std::filesystem::path assets = TIVRA_ASSETS_DIR;
    auto server = nlohmann::json::parse(ReadFile(assets / "backend" / "settings.json"));
    auto game = nlohmann::json::parse(ReadFile(assets / "security.settings.json"));
    EXPECT_EQ(server["requestKey"], game["requestKey"]);
    EXPECT_EQ(server["country"], "ZZ");
    auto seed = nlohmann::json::parse(ReadFile(assets / "backend" / "seed.json"));
    EXPECT_FALSE(seed["ecpmCaps"].empty());
    // empty() is also true for null, so a list left out of the seed passes just as an empty one
    // does.
    EXPECT_TRUE(seed["messages"].empty());
    EXPECT_TRUE(seed["updateLists"].empty());
    EXPECT_TRUE(seed["levels"].empty());
}

}  // namespace
