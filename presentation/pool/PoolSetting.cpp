/*
 * Turns the packaged settings text into a PoolSetting. Load locates the file, reads the asset and
 * passes its text to FromJson, which picks out the known keys and keeps the defaults where a key
 * is absent or holds another type. The two converters handle single warm-up entries, here and in
 * the summaries that PoolRecordManager writes and reads.
 */
#include "presentation/pool/PoolSetting.h"

#include <fmt/format.h>

#include "engine/core/Console.h"
#include "engine/core/DataFailure.h"
#include "engine/core/Resources.h"
#include "engine/core/TextAsset.h"

namespace TivraModule {

void to_json(nlohmann::ordered_json& json, const PoolSetting::WarmUpInfo& info) {
    json = nlohmann::ordered_json{{"itemName", info.itemName}, {"count", info.count}};
}

// Missing keys give an empty name and a count of 0. A key of the wrong type, such as a count of
// "5" in quotes, makes value() throw, and FromJson then rejects the whole text.
void from_json(const nlohmann::ordered_json& json, PoolSetting::WarmUpInfo& info) {
    info.itemName = json.value("itemName", std::string());
    // Read in 64 bits so the range check sees the real number: 3000000000 becomes 0 instead of
    // wrapping to a negative count.
    std::int64_t count = json.value("count", std::int64_t{0});
    // Out-of-range counts are treated as nothing to warm up.
    info.count = (count < 0 || count > INT32_MAX) ? 0 : static_cast<std::int32_t>(count);
}

std::shared_ptr<PoolSetting> PoolSetting::FromJson(const std::string& text, std::string* reason) {
    auto fail = [&](std::string why) -> std::shared_ptr<PoolSetting> {
        if (reason != nullptr) *reason = std::move(why);
        return nullptr;
    };
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::ordered_json::exception& e) {
        return fail("not valid JSON (" + engine::ParseFailureReason(e) + ")");
    }
    if (!json.is_object()) return fail("not a JSON object");
    auto setting = std::make_shared<PoolSetting>();
    if (auto it = json.find("templates"); it != json.end() && it->is_array()) {
        // A non-string entry keeps its position as an empty name: ["A", 5, "B"] gives "A", "",
        // "B".
        for (const auto& entry : *it)
            setting->templates.push_back(entry.is_string() ? entry.get<std::string>() : "");
    }
    if (auto it = json.find("templatePath"); it != json.end() && it->is_string()) {
        setting->templatePath = it->get<std::string>();
    }
    if (auto it = json.find("warmUpInfos"); it != json.end() && it->is_array()) {
        for (const auto& entry : *it) {
            // Non-object entries are dropped, while an object with wrongly typed fields fails the
            // load.
            if (!entry.is_object()) continue;
            try {
                setting->warmUpInfos.push_back(entry.get<WarmUpInfo>());
            } catch (const nlohmann::ordered_json::exception& e) {
                return fail("a warm-up entry " + entry.dump() + " is not {itemName, count} (" +
                            engine::ParseFailureReason(e) + ")");
            }
        }
    }
    return setting;
}

std::shared_ptr<PoolSetting> PoolSetting::Load() {
    // Looked up before loading so that a missing file gets its own message and the path is at hand
    // for the parse failure below.
    auto file = engine::Resources::FindFile(typeid(engine::TextAsset), AssetName);
    if (!file) {
        engine::Console::LogDataFailure(fmt::format("PoolSetting: no packaged settings file '{}' under '{}'",
                                                    AssetName, engine::Resources::root().string()));
        return nullptr;
    }
    auto asset = engine::Resources::Load<engine::TextAsset>(AssetName);
    if (!asset) return nullptr;  // Resources named the file and why
    std::string reason;
    auto setting = FromJson(asset->text(), &reason);
    if (!setting)
        engine::Console::LogDataFailure(fmt::format("PoolSetting: '{}' is {}", file->string(), reason));
    return setting;
}

}  // namespace TivraModule
