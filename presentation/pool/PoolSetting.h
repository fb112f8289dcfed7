#pragma once
// The pool's settings asset "KVPoolSetting": templates registered at start, the resource
// folder of templates loaded on demand, and the warm-up list.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace TivraModule {

class PoolSetting {
  public:
    static constexpr const char* AssetName = "KVPoolSetting";

    struct WarmUpInfo {
        std::string itemName;
        std::int32_t count = 0;
        friend bool operator==(const WarmUpInfo&, const WarmUpInfo&) = default;
    };

    // Template names; empty entries are skipped at start.
    std::vector<std::string> templates;
    std::string templatePath;
    std::vector<WarmUpInfo> warmUpInfos;

    // Null when the asset is missing or is not a settings object; either is a data-failure
    // line naming the file and why.
    static std::shared_ptr<PoolSetting> Load();
    // Null when the text is not a settings object; `reason` (when given) then says why.
    static std::shared_ptr<PoolSetting> FromJson(const std::string& text, std::string* reason = nullptr);
};

void to_json(nlohmann::ordered_json& json, const PoolSetting::WarmUpInfo& info);
void from_json(const nlohmann::ordered_json& json, PoolSetting::WarmUpInfo& info);

}  // namespace TivraModule
