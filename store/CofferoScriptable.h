#pragma once
// The store catalogue asset "CofferoScriptable": its inventory items (id and unit price)
// and shop items, reached through a replaceable loader. Until the store subsystem installs
// one there is no catalogue, and loading answers null; the game installs the packaged
// catalogue (a JSON asset of the same name) for the shop items its store shows.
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
    // The catalogue price in dollars, shown while the store has given no price of its own.
    float price = 0;

    const std::string& GetProductID() const { return productId; }
    // The display price: without a store connection there is no server price, saved or
    // fresh, so "$ " and the catalogue price.
    std::string GetPriceString() const;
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
    static bool HasLoader();
    static void ResetForTests() { SetLoader({}); }

    // The catalogue in its JSON form: {"shopItems": [{"id", "productId", "price",
    // "rewards": [{"itemId", "count"}]}], "inventoryItems": [{"id", "unitPrice"}]}. Entries
    // that do not fit are logged and left out; text that is not such an object gives null.
    // A text read from a packaged file names it in the failure line (which then reaches stderr
    // at any log level).
    static std::shared_ptr<const CofferoScriptable> FromJson(const std::string& text,
                                                             const std::string& file = {});
    // Reads the packaged asset of the asked name once and keeps it (null when missing).
    static Loader PackagedLoader();
};

}  // namespace Store
