/*
 * Runs a purchase or a restore in the background and reports the outcome through a callback. The
 * public calls check their arguments and return at once; coroutines then wait for Coffero and do
 * the follow-up work before calling back. A purchase that succeeds is added to the wallet and
 * saved, and a restore starts only after the player agrees in a system alert.
 */
#include "store/connection/StoreService.h"

#include <memory>
#include <string>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Task.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/TaskManager.h"
#include "platform/core/Platform.h"
#include "presentation/locale/Locale.h"
#include "store/Wallet.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace Store {

using TivraModule::Assertion;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {

// The item and callback are taken by value because the caller returns while the purchase is still
// pending. The copies live in the coroutine, so the caller's ShopItem need only last for the call
// to ProcessBuyItem.
engine::Task<void> Buy(ShopItem item, std::function<void(PurchaseOutput)> callback) {
    engine::Task<PurchaseOutput> purchase = Coffero::Purchase(item.GetPriceID());
    PurchaseOutput output = co_await purchase;
    if (output.ok) {
        // Gain and Save come before the callback, so the callback finds the reward already in the
        // wallet. After a failed purchase both are skipped, but the callback still runs with ok
        // false.
        Wallet::Gain(item, "iap");
        Wallet::Save(false);
    }
    TivraLogger::Log(std::string("StoreService.ProcessBuyItem <<< : ") + (output.ok ? "S" : "F") + " :" +
                     item.id);
    if (callback) callback(output);
}

engine::Task<void> RestoreAfterYes(std::function<void(RestoreOutput)> callback) {
    engine::Task<RestoreOutput> restore = Coffero::Restore();
    RestoreOutput output = co_await restore;
    // The mark is set only by a successful restore; a failed one leaves any earlier value as it
    // was.
    if (output.ok) engine::PlayerPrefs::SetInt(StoreService::RestoredKey, 1);
    TivraLogger::Log("StoreService.ProcessRestoreAllPurchasesDetail <<< ");
    if (callback) callback(output);
}

}  // namespace

std::int32_t StoreService::ProcessBuyItem(const ShopItem* item,
                                          std::function<void(PurchaseOutput)> callback) {
    if (Assertion::Check(item != nullptr, "item is null") == TivraConstants::Fail)
        return TivraConstants::Fail;
    Assertion::Check(item->IsSellable(), "item is not sellable :" + item->id);
    TivraLogger::Log("StoreService.ProcessBuyItem >>> " + item->id);
    // Only a cash price starts a purchase. The other two branches raise an assertion and never use
    // the callback.
    if (item->IsCashPrice()) {
        engine::Forget(Buy(*item, std::move(callback)));
    } else if (item->IsActionPrice()) {
        Assertion::Check(false, "Action Price item buy : " + item->id);
    } else {
        Assertion::Check(false, "StoreService::ProcessBuyItem - Plz Don't use CoinPrice at ProcessBuyItem!!");
    }
    return TivraConstants::Success;
}

std::int32_t StoreService::ProcessRestoreAllPurchases(std::function<void(RestoreOutput)> callback) {
    Assertion::Check(static_cast<bool>(callback), "");
    return ProcessRestoreAllPurchasesDetail(std::move(callback));
}

std::int32_t StoreService::ProcessRestoreAllPurchasesDetail(std::function<void(RestoreOutput)> callback) {
    Assertion::Check(static_cast<bool>(callback), "");
    TivraLogger::Log("StoreService.ProcessRestoreAllPurchasesDetail >>>");
    // The alert handler and the next-frame task both need the callback after this function has
    // returned, so they share ownership of one function object.
    auto shared = std::make_shared<std::function<void(RestoreOutput)>>(std::move(callback));
    // The value returned is the alert's own result; the restore's outcome arrives only through the
    // callback.
    return TivraPlatform::Platform::SystemAlert(
        "restore", TivraModule::Locale::GetString(std::string("restore_message")), "ok", "cancel",
        [shared](bool yes) {
            if (yes) {
                // The callback is copied into the coroutine's parameter, so the restore does not
                // depend on the alert handler staying alive.
                engine::Forget(RestoreAfterYes(*shared));
                return;
            }
            // Declining is answered from a later frame, so the callback does not run inside the
            // alert's own handler.
            TivraModule::TaskManager::DoNextFrame(
                [shared] {
                    RestoreOutput declined;
                    declined.ok = false;
                    declined.reason = Reason::UserCancelled;
                    if (*shared) (*shared)(declined);
                },
                1);
        });
}

}  // namespace Store
