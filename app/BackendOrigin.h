#pragma once
// Local play against the local back-end: with the environment setting
// TIVRA_BACKEND_ORIGIN, every address in the packaged deployment assets gets that
// origin as the assets load; nothing else changes.
#include <optional>
#include <string>
#include <string_view>

namespace TivraApp {

class BackendOrigin {
  public:
    static constexpr const char* EnvironmentName = "TIVRA_BACKEND_ORIGIN";

    // Whether an asset (by its name without extension) holds deployment addresses.
    static bool IsDeploymentAsset(std::string_view name);
    // "http://a:1/x?y" with origin "http://b:2" gives "http://b:2/x?y"; text that is no
    // http(s) address stays as it is.
    static std::string ReplaceOrigin(std::string_view address, std::string_view origin);
    // Every text member (at any depth) of the JSON text that is an address; text that
    // does not read as JSON stays as it is.
    static std::string ReplaceOrigins(const std::string& json, std::string_view origin);
    // The origin ("scheme://host[:port]") of the setting; none when unset, empty or not
    // an origin.
    static std::optional<std::string> FromEnvironment();
    // Replaces the text-asset loader by one that moves the deployment assets' addresses
    // while the setting holds an origin.
    static void Install();
};

}  // namespace TivraApp
