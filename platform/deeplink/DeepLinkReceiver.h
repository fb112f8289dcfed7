#pragma once
// Reads the link that opened the app (once per run, the first one that parses): its host
// and its query parameters, handed to a callback before the first scene.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace TivraPlatform {

class DeepLinkReceiver {
  public:
    using OnDeepLink =
        std::function<void(const std::string& host, const std::map<std::string, std::string>& params)>;
    using ParamMap = std::map<std::string, std::string>;

    // Parse the launch link first when nothing is held.
    static const std::optional<std::string>& Host();
    static const std::optional<ParamMap>& UrlParamDict();
    static std::int32_t SetHostAndUrlParamDict();
    static bool CallIfActivated(const OnDeepLink& onDeepLink);

    // The query of a URI: pairs at "&", name and value at the first "=", both
    // percent-decoded with "+" as a blank; repeated names join their values with ",".
    // Throws for a pair without "=" (no name).
    static ParamMap ParseQuery(const std::string& query);

    static void ResetForTests();
};

}  // namespace TivraPlatform
