#pragma once
// The support tools' deployment asset "tivratools.services": one JSON object of addresses
// and limits (the support mail address, the log-upload gateway and its limits, later the
// QA web app and the solver-log host). Loaded through the resources, so a deployment origin
// (TIVRA_BACKEND_ORIGIN) moves its http addresses. Read once; holds no key or password.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace Tools {

class ToolServices {
  public:
    static constexpr const char* AssetName = "tivratools.services";
    static constexpr const char* SupportEmailKey = "support_email";

    // The whole object; empty when the asset is missing or is no JSON object (logged once).
    static const nlohmann::json& Values();
    // A text member; empty when absent or not text.
    static std::string Text(std::string_view key);

    static void ResetForTests();
};

}  // namespace Tools
