#pragma once
// Opens another app of the framework through its deep-link scheme.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TivraPlatform {

class DeepLinkCaller {
  public:
    using Args = std::vector<std::pair<std::string, std::string>>;  // in query order

    // "<appname>-deeplink://?k=v&..." (keys and values URL-escaped), then the engine opens it.
    static std::int32_t OpenApp(const std::string& appname, const Args& args);
    static std::string BuildUrl(const std::string& appname, const Args& args);
};

}  // namespace TivraPlatform
