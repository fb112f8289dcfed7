#pragma once
// Obsolete conveniences kept for games that buy through them (this one does not): a purchase
// that grants and saves itself, and a restore behind a question to the player.
#include <cstdint>
#include <functional>

#include "store/Coffero.h"
#include "store/CofferoScriptable.h"

namespace Store {

class [[deprecated("buy with Coffero::Purchase and grant the rewards yourself")]] StoreService {
  public:
    static constexpr const char* RestoredKey = "KorvanePlatform.Coffero.Restored";
    // Success at once; the purchase finishes later (granted with "iap" and saved when ok).
    static std::int32_t ProcessBuyItem(const ShopItem* item, std::function<void(PurchaseOutput)> callback);
    static std::int32_t ProcessRestoreAllPurchases(std::function<void(RestoreOutput)> callback);
    // Asks "restore" with the string table's "restore_message"; declined answers UserCancelled
    // one frame later.
    static std::int32_t ProcessRestoreAllPurchasesDetail(std::function<void(RestoreOutput)> callback);
};

}  // namespace Store
