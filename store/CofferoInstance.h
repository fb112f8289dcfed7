#pragma once
// The store's module context (catalogue, wallet, store connection). Stand-in: making it
// marks the store connection as not yet initialised; its Initialize, run by the platform's
// start-up, marks it initialised. Its catalogue lookups read the "CofferoScriptable" asset
// through the catalogue's loader (no catalogue by default, so nothing is found).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/IModuleContext.h"
#include "store/CofferoScriptable.h"

namespace Store {

class CofferoInstance final : public TivraPlatform::IModuleContext {
  public:
    CofferoInstance();
    std::int32_t Initialize() override;

    // The context the game's lookups go through; using it changes no connection state.
    static CofferoInstance& Instance();
    // The first shop item of the catalogue with that id, or none.
    std::optional<ShopItem> GetShopItemByID(const std::string& id) const;

  private:
    struct LookupOnly {};
    explicit CofferoInstance(LookupOnly) {}
};

}  // namespace Store
