#pragma once
// The store catalogue asset "CofferoScriptable": every inventory item a wallet can hold, then
// every shop item on offer, in asset order (every lookup takes the first match). It is read
// through a replaceable loader; the game installs the packaged JSON asset of the same name.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Store {

// 2147483647 or any negative count means infinite.
constexpr std::int32_t InfiniteCount = 2147483647;
inline bool IsInfiniteCount(std::int32_t count) {
    return static_cast<std::uint32_t>(count) > 2147483646u;
}

// A catalogue item, and also one wallet entry (then `count` is the balance).
struct InventoryItem {
    std::string id;
    std::string name;
    // In the catalogue the starting balance of a consumable, in a wallet the balance.
    std::int32_t count = 0;
    bool consumable = false;
    bool hidden = true;
    float unitPrice = 0;

    InventoryItem() = default;
    // A copy of the catalogue's record (CofferoInstance::Instance()), a negative count held as
    // InfiniteCount; an id the catalogue lacks keeps only the id, after an assertion line.
    explicit InventoryItem(const std::string& itemId);

    bool IsInfinite() const { return IsInfiniteCount(count); }
};

enum class ItemType : std::int32_t { Cash2Item = 0, Action2Item = 1 };
enum class PriceType : std::int32_t { Cash = 0, Action = 1 };
// The purchasing service's product types.
enum class ProductType : std::int32_t { Consumable = 0, NonConsumable = 1, Subscription = 2 };

struct ShopItem {
    struct Package {
        std::string itemId;
        // Negative or InfiniteCount: an infinite grant.
        std::int32_t count = 0;
        bool IsInfinite() const { return IsInfiniteCount(count); }
        // The current wallet's entry for the item, or none.
        std::optional<InventoryItem> GetItem() const;
    };

    std::string id;
    ItemType type = ItemType::Cash2Item;
    // A sprite name; only screens read it.
    std::string icon;
    ProductType productType = ProductType::Consumable;
    std::string name;
    std::string description;
    bool enabled = true;
    // What one purchase grants; the first reward decides IsInfinite and IsSellable.
    std::vector<Package> rewards;
    // The catalogue price, a decimal number of dollars without a currency sign.
    std::string price;
    // For a Cash2Item the store's product id (also the price id); for an Action2Item
    // "[ButtonName]@[Target].[MessageToSend]".
    std::string productId;
    std::string parentId;

    bool consumable() const { return productType == ProductType::Consumable; }
    // The preference key of the store's display price between runs.
    std::string ServerPriceKey() const { return "Tivra_SISP_" + id; }

    bool IsCashPrice() const;
    bool IsActionPrice() const;
    bool IsTangibleItem() const;
    PriceType GetPriceType() const;
    std::string GetPrice() const;
    std::string GetPriceID() const;
    std::string GetProductID() const;
    std::string GetParentID() const;
    // The store's price when known (fetched this run, or saved by an earlier one), else
    // "$ " and the catalogue price.
    std::string GetPriceString() const;
    // Keeps the store's display price and writes it to the preference store unflushed.
    std::int32_t SetServerPrice(const std::string& sPrice);
    // The parts of an action text; "buy" for a cash item, empty text (and a console error)
    // for a malformed one.
    std::string GetBuyButtonName() const;
    std::string GetActionTarget() const;
    std::string GetActionMethod() const;
    bool IsInfinite() const;
    // Enabled, and the current wallet's entry of the first reward is missing, or finite and
    // consumable or empty.
    bool IsSellable() const;

  private:
    // Filled lazily by GetPriceString, which is why it is mutable.
    mutable std::string serverPrice_;
    void MalformedActionText() const;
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

    // The catalogue in its JSON form: {"inventoryItems": [{"id", "name", "count", "consumable",
    // "hidden", "unitPrice"}], "shopItems": [{"id", "type" ("Cash2Item" | "Action2Item"), "icon",
    // "productType" ("Consumable" | "NonConsumable" | "Subscription"), "name", "description",
    // "enabled", "rewards": [{"itemId", "count"}], "price" (decimal text or number), "productId",
    // "parentId"}]}. Entries that do not fit are logged and left out; text that is not such an
    // object gives null. A text read from a packaged file names it in the failure line (which
    // then reaches stderr at any log level).
    static std::shared_ptr<const CofferoScriptable> FromJson(const std::string& text,
                                                             const std::string& file = {});
    // Reads the packaged asset of the asked name once and keeps it (null when missing).
    static Loader PackagedLoader();
};

}  // namespace Store
