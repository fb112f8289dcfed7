// Remote configuration values per platform, each name falling back to "default". The
// caller shows the API key in the "apikey" header; no session is needed.
#include <httplib.h>

#include <map>

#include "server/AccountCommon.h"
#include "server/Secrets.h"

namespace TivraBackend::Accounts {
namespace {

// Serves as a platform name in the table, so a seed entry for "default" and one without a platform
// write the same row.
constexpr const char* kDefaultPlatform = "default";

// Checks the key before it looks at the body, so a caller without the key learns nothing about
// whether the input was valid.
Answer GetConfig(const Call& call) {
    const std::string& expected = call.backend.settings().remoteConfigApiKey;
    bool given = call.request.has_header("apikey");
    std::string key = given ? call.request.get_header_value("apikey") : std::string();
    // An empty key in the settings refuses every call; otherwise an empty header would match it.
    // The comparison goes through Secrets so that its time does not depend on how much of the key
    // is right.
    if (expected.empty() || !given || !Secrets::ConstantTimeEqual(key, expected))
        return Refusal("failure", "Invalid API key", 401);
    auto body = JsonBody(call);
    std::string platform;
    if (!body || !ReadText(*body, "platform", platform)) return InvalidInput();
    if (platform.empty()) platform = kDefaultPlatform;
    // The defaults go in first and the platform's own values overwrite them. Defaults a=1, b=2 and
    // a platform row b=3 give a=1, b=3. The map also keeps the merged names sorted, which two
    // separate queries could not.
    std::map<std::string, std::string> values;
    for (const auto& row : call.backend.store().Query(
             "SELECT name, value FROM remote_config WHERE platform = ? ORDER BY name", {kDefaultPlatform}))
        values[Store::Text(row[0])] = Store::Text(row[1]);
    // For the default platform the second query would only read the same rows again.
    if (platform != kDefaultPlatform) {
        for (const auto& row : call.backend.store().Query(
                 "SELECT name, value FROM remote_config WHERE platform = ? ORDER BY name", {platform}))
            values[Store::Text(row[0])] = Store::Text(row[1]);
    }
    nlohmann::json data = nlohmann::json::array();
    for (const auto& [name, value] : values) data.push_back({{"name", name}, {"value", value}});
    return Success({{"data", data}});
}

// An entry without a platform becomes a default. One without a name throws, after the entries
// before it have been written. A repeated platform and name replaces the earlier value.
void ReadSeed(Backend& backend, const nlohmann::json& seed) {
    for (const auto& entry : Member(seed, "remoteConfig")) {
        std::string platform = SeedText(entry, "platform");
        std::string name = SeedText(entry, "name");
        if (name.empty()) throw std::invalid_argument("a configuration value needs a name");
        backend.store().Execute(
            "INSERT OR REPLACE INTO remote_config(platform, name, value) VALUES(?, ?, ?)",
            {platform.empty() ? std::string(kDefaultPlatform) : platform, name, SeedText(entry, "value")});
    }
}

// Writes the entries in the form ReadSeed takes, with the default platform written out.
void DumpState(Backend& backend, nlohmann::json& state) {
    state["remoteConfig"] = nlohmann::json::array();
    for (const auto& row :
         backend.store().Query("SELECT platform, name, value FROM remote_config ORDER BY platform, name"))
        state["remoteConfig"].push_back({{"platform", Store::Text(row[0])},
                                         {"name", Store::Text(row[1])},
                                         {"value", Store::Text(row[2])}});
}

}  // namespace

// The primary key over platform and name gives each platform at most one value per name, which the
// merge in GetConfig and the replacing seed rely on.
void RegisterRemoteConfig(Backend& backend, const Services&) {
    Store::AddSchema(
        "CREATE TABLE IF NOT EXISTS remote_config(platform TEXT NOT NULL, name TEXT NOT NULL, value TEXT NOT "
        "NULL, "
        "PRIMARY KEY(platform, name))");
    backend.AddSeedReader(ReadSeed);
    backend.AddStateDumper(DumpState);
    backend.Route("POST", "/remoteconfig/getConfig", GetConfig);
}

}  // namespace TivraBackend::Accounts
