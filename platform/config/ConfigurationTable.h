#pragma once
// The app's deployment configuration, read once from the packaged text asset
// "tivraplatform.configuration" (service keys and ids of this app; nothing is built into
// the code). Text members the asset leaves out are absent. The table is never logged whole:
// it holds secrets.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/storage/JsonMapping.h"
#include "platform/config/StoreType.h"

namespace TivraPlatform {

struct ConfigurationTable {
    using Text = std::optional<std::string>;
    Text appname;
    Text flurrykey;
    Text helpshift_apikey;
    Text admob_appid;
    Text auto_campaign_mgr;
    Text team;
    Text kochava_appid;
    Text storekey;
    Text pubid;
    Text helpshift_domain;
    Text googleplaygames_key;
    Text facebook_secret;
    Text fabrickey;
    Text bundle;
    StoreType storeType = StoreType::None;
    Text facebook_appid;
    Text facebook_clienttoken;
    Text helpshift_appid;
    Text appsflyer_appid;
    Text backtrace_address;
    Text vungle_appid;
    Text appsflyer_sdk_token;

    TIVRA_JSON_FIELDS(ConfigurationTable, appname, flurrykey, helpshift_apikey, admob_appid,
                      auto_campaign_mgr, team, kochava_appid, storekey, pubid, helpshift_domain,
                      googleplaygames_key, facebook_secret, fabrickey, bundle, storeType, facebook_appid,
                      facebook_clienttoken, helpshift_appid, appsflyer_appid, backtrace_address, vungle_appid,
                      appsflyer_sdk_token)
};

// Loads and holds the process's table.
class ConfigurationTableStore {
  public:
    static constexpr const char* AssetName = "tivraplatform.configuration";

    // The held table, loaded on first use. A missing or unreadable asset writes
    // "PlatformContext.ConfigurationTable::exception: " + the failure to the engine console and
    // leaves an empty table for the process (store type None); a text that fails validation or
    // reads as nothing answers null and is loaded again at the next access.
    static std::shared_ptr<const ConfigurationTable> Get();

    // Validated and read; appsflyer_sdk_token falls back to appsflyer_appid. Null when the text
    // fails validation or reads as null, and after a caught (logged) failure.
    static std::shared_ptr<ConfigurationTable> Deserialize(std::string_view rawText);

    // The table's store type; a held null throws NullReferenceException to the caller's guard.
    static StoreType storeType();

    static void ResetForTests();
};

}  // namespace TivraPlatform
