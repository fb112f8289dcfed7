#include "presentation/pool/PoolSetting.h"

#include "engine/core/Resources.h"
#include "engine/core/TextAsset.h"

namespace TivraModule {

void to_json(nlohmann::ordered_json& json, const PoolSetting::WarmUpInfo& info) {
    json = nlohmann::ordered_json{{"itemName", info.itemName}, {"count", info.count}};
}

void from_json(const nlohmann::ordered_json& json, PoolSetting::WarmUpInfo& info) {
    info.itemName = json.value("itemName", std::string());
    std::int64_t count = json.value("count", std::int64_t{0});
    // Out-of-range counts are treated as nothing to warm up.
    info.count = (count < 0 || count > INT32_MAX) ? 0 : static_cast<std::int32_t>(count);
}

std::shared_ptr<PoolSetting> PoolSetting::FromJson(const std::string& text) {
    auto json = nlohmann::ordered_json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return nullptr;
    auto setting = std::make_shared<PoolSetting>();
    if (auto it = json.find("templates"); it != json.end() && it->is_array()) {
        for (const auto& entry : *it)
            setting->templates.push_back(entry.is_string() ? entry.get<std::string>() : "");
    }
    if (auto it = json.find("templatePath"); it != json.end() && it->is_string()) {
        setting->templatePath = it->get<std::string>();
    }
    if (auto it = json.find("warmUpInfos"); it != json.end() && it->is_array()) {
        for (const auto& entry : *it) {
            if (entry.is_object()) setting->warmUpInfos.push_back(entry.get<WarmUpInfo>());
        }
    }
    return setting;
}

std::shared_ptr<PoolSetting> PoolSetting::Load() {
    if (!engine::Resources::FindFile(typeid(engine::TextAsset), AssetName)) return nullptr;
    auto asset = engine::Resources::Load<engine::TextAsset>(AssetName);
    return asset ? FromJson(asset->text()) : nullptr;
}

}  // namespace TivraModule
