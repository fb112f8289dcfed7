#include "store/CofferoScriptable.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Resources.h"
#include "engine/core/TextAsset.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Store {

namespace {
CofferoScriptable::Loader& Current() {
    static CofferoScriptable::Loader loader;
    return loader;
}

void Skip(const std::string& what) {
    TivraModule::TivraLogger::LogError("CofferoScriptable: " + what + " left out");
}

bool ReadReward(const nlohmann::json& r, ShopItem::Package& out) {
    if (!r.is_object()) return false;
    auto id = r.find("itemId");
    auto count = r.find("count");
    if (id == r.end() || !id->is_string() || id->get<std::string>().empty()) return false;
    if (count == r.end() || !count->is_number_integer()) return false;
    const auto n = count->get<std::int64_t>();
    if (n < 0 || n > std::numeric_limits<std::int32_t>::max()) return false;
    out.itemId = id->get<std::string>();
    out.count = static_cast<std::int32_t>(n);
    return true;
}

bool ReadShopItem(const nlohmann::json& j, ShopItem& out) {
    if (!j.is_object()) return false;
    auto id = j.find("id");
    auto product = j.find("productId");
    if (id == j.end() || !id->is_string() || id->get<std::string>().empty()) return false;
    if (product == j.end() || !product->is_string()) return false;
    out.id = id->get<std::string>();
    out.productId = product->get<std::string>();
    if (auto price = j.find("price"); price != j.end()) {
        if (!price->is_number() || !std::isfinite(price->get<double>()) || price->get<double>() < 0)
            return false;
        out.price = price->get<float>();
    }
    if (auto rewards = j.find("rewards"); rewards != j.end()) {
        if (!rewards->is_array()) return false;
        for (const auto& r : *rewards) {
            ShopItem::Package package;
            if (!ReadReward(r, package)) return false;
            out.rewards.push_back(std::move(package));
        }
    }
    return true;
}
}  // namespace

std::string ShopItem::GetPriceString() const {
    return "$ " + fmt::format("{}", price);
}

std::shared_ptr<const CofferoScriptable> CofferoScriptable::Load(const std::string& name) {
    Loader loader = Current();
    return loader ? loader(name) : nullptr;
}

void CofferoScriptable::SetLoader(Loader loader) {
    Current() = std::move(loader);
}

bool CofferoScriptable::HasLoader() {
    return static_cast<bool>(Current());
}

std::shared_ptr<const CofferoScriptable> CofferoScriptable::FromJson(const std::string& text,
                                                                     const std::string& file) {
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        if (file.empty())
            TivraModule::TivraLogger::LogError("CofferoScriptable: the catalogue is not a JSON object");
        else
            TivraModule::TivraLogger::LogDataFailure("CofferoScriptable: the catalogue '" + file +
                                                     "' is not a JSON object");
        return nullptr;
    }
    auto catalogue = std::make_shared<CofferoScriptable>();
    if (auto items = root.find("shopItems"); items != root.end() && items->is_array()) {
        for (std::size_t i = 0; i < items->size(); ++i) {
            ShopItem item;
            if (ReadShopItem((*items)[i], item))
                catalogue->shopItems.push_back(std::move(item));
            else
                Skip(fmt::format("shop item {}", i));
        }
    }
    if (auto items = root.find("inventoryItems"); items != root.end() && items->is_array()) {
        for (std::size_t i = 0; i < items->size(); ++i) {
            const auto& j = (*items)[i];
            auto id = j.is_object() ? j.find("id") : j.end();
            if (!j.is_object() || id == j.end() || !id->is_string()) {
                Skip(fmt::format("inventory item {}", i));
                continue;
            }
            InventoryItem item;
            item.id = id->get<std::string>();
            if (auto price = j.find("unitPrice"); price != j.end() && price->is_number())
                item.unitPrice = price->get<float>();
            catalogue->inventoryItems.push_back(std::move(item));
        }
    }
    return catalogue;
}

CofferoScriptable::Loader CofferoScriptable::PackagedLoader() {
    auto cache = std::make_shared<std::map<std::string, std::shared_ptr<const CofferoScriptable>>>();
    return [cache](const std::string& name) -> std::shared_ptr<const CofferoScriptable> {
        auto it = cache->find(name);
        if (it != cache->end()) return it->second;
        std::shared_ptr<const CofferoScriptable> catalogue;
        if (auto asset = engine::Resources::Load<engine::TextAsset>(name)) {
            catalogue = FromJson(asset->text(), asset->file().empty() ? name : asset->file().string());
        } else {
            TivraModule::TivraLogger::LogDataFailure("CofferoScriptable: no packaged catalogue \"" + name +
                                                     "\"");
        }
        (*cache)[name] = catalogue;
        return catalogue;
    };
}

}  // namespace Store
