#pragma once
// The store catalogue asset "CofferoScriptable": its inventory items (id and unit price)
// and shop items, reached through a replaceable loader. Until the store subsystem installs
// one there is no catalogue, and loading answers null.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Store {

struct InventoryItem {
    std::string id;
    float unitPrice = 0;
};

struct ShopItem {
    struct Package {
        std::string itemId;
        std::int32_t count = 0;
    };
    std::string id;
    std::vector<Package> rewards;
    // The store's product id of the item.
    std::string productId;

    const std::string& GetProductID() const { return productId; }
};

struct CofferoScriptable {
    static constexpr const char* AssetName = "CofferoScriptable";

    std::vector<InventoryItem> inventoryItems;
    std::vector<ShopItem> shopItems;

    using Loader = std::function<std::shared_ptr<const CofferoScriptable>(const std::string& name)>;
    // The catalogue by its asset name, or null when there is none.
    static std::shared_ptr<const CofferoScriptable> Load(const std::string& name = AssetName);
    // Empty restores the default (no catalogue).
    static void SetLoader(Loader loader);
    static void ResetForTests() { SetLoader({}); }
};

}  // namespace Store
