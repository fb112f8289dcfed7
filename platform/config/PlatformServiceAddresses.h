#pragma once
// Addresses of the services the configuration table has no member for (the geo lookup,
// the time service, the level-data service), from the packaged text asset
// "tivraplatform.services": one flat JSON object of text members. Deployment data: the
// shipped asset holds local placeholders.
#include <string>
#include <string_view>

namespace TivraPlatform {

class PlatformServiceAddresses {
  public:
    static constexpr const char* AssetName = "tivraplatform.services";
    static constexpr const char* GeoLookupKey = "geo_lookup_url";

    // The member's text; empty when the asset or the member is missing (the asset is read
    // once; a failure is written to the engine console and leaves every address empty).
    static std::string Get(std::string_view key);
    static std::string GeoLookupUrl() { return Get(GeoLookupKey); }

    static void ResetForTests();
};

}  // namespace TivraPlatform
