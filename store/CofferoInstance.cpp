#include "store/CofferoInstance.h"

#include "foundation/diagnostics/TivraConstants.h"
#include "store/Coffero.h"

namespace Store {

CofferoInstance::CofferoInstance() {
    Coffero::SetInitialized(false);
}

std::int32_t CofferoInstance::Initialize() {
    Coffero::SetInitialized(true);
    return TivraModule::TivraConstants::Success;
}

CofferoInstance& CofferoInstance::Instance() {
    static CofferoInstance instance{LookupOnly{}};
    return instance;
}

std::optional<ShopItem> CofferoInstance::GetShopItemByID(const std::string& id) const {
    auto catalogue = CofferoScriptable::Load();
    if (!catalogue) return std::nullopt;
    for (const ShopItem& item : catalogue->shopItems)
        if (item.id == id) return item;
    return std::nullopt;
}

}  // namespace Store
