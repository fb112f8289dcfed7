#pragma once
// The store's module context: the catalogue lookups the whole application goes through, and
// (installed at start-up) the catalogue, wallet and store connection. Until a catalogue is
// given to it, its lookups read the "CofferoScriptable" asset through the catalogue's loader
// each time (no loader: no catalogue, so nothing is found).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/IModuleContext.h"
#include "store/CofferoScriptable.h"

namespace Store {

class CofferoInstance final : public TivraPlatform::IModuleContext {
  public:
    // What Initialize runs: the store context's start-up (store/connection installs it).
    using Starter = std::function<std::int32_t(CofferoInstance&)>;
    static void SetStarter(Starter starter);

    // Does no work beyond marking the store as not connected yet.
    CofferoInstance();
    std::int32_t Initialize() override;

    // The live context once one initialised, else a lookup context reading the catalogue
    // through its loader; using it changes no connection state.
    static CofferoInstance& Instance();
    static bool HasLiveInstance();
    // Makes this context the live one (its start-up does).
    void MakeLive();
    // Loads the "CofferoScriptable" asset into this context; Success also when it is missing
    // (after the assertion line).
    std::int32_t LoadScriptable();

    // The loaded catalogue's arrays (empty without a catalogue). Setting one replaces that
    // array for the rest of the run.
    std::vector<InventoryItem> inventoryItems() const;
    std::vector<ShopItem> shopItems() const;
    void SetInventoryItems(std::vector<InventoryItem> items);
    void SetShopItems(std::vector<ShopItem> items);
    // Whether a catalogue is there to look up.
    bool HasCatalogue() const;

    // The first match in asset order, or none; an empty id is reported and still looked up.
    std::optional<ShopItem> GetShopItemByID(const std::string& id) const;
    std::optional<ShopItem> GetShopItemByProductID(const std::string& id) const;
    std::optional<ShopItem> GetShopItemByPriceID(const std::string& id) const;
    std::optional<InventoryItem> GetInventoryItemByID(const std::string& id) const;
    // The product ids of the shop items whose parentId is the parent's shop item id; none
    // (after an error line) when no shop item has that product id.
    std::optional<std::vector<std::string>> GetChildProductIDs(const std::string& parentProductId) const;

    // Forgets the live context, the starter and the arrays set on the lookup context (tests).
    static void ResetForTests();

    struct LookupOnlyTag {};
    explicit CofferoInstance(LookupOnlyTag) {}

  private:
    std::shared_ptr<const CofferoScriptable> Catalogue() const;

    // Set once an array was replaced: from then on the lookups read this copy.
    std::shared_ptr<CofferoScriptable> own_;
    bool missing_ = false;
};

}  // namespace Store
