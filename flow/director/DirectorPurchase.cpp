// The director's purchase and restore for the store popup: the network check, the busy
// screen around the store call, the rewards paid into the wallet, the notice for minors.
#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analytics/AnalyticsHelper.h"
#include "engine/core/ApplicationInfo.h"
#include "flow/facades/Director.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/AwaitableGuard.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "platform/native/NativeInterface.h"
#include "screens/CommonPopupTexts.h"
#include "store/Coffero.h"
#include "store/CofferoInstance.h"
#include "store/Wallet.h"

namespace Flow {

using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {

constexpr const char* kCommonPopup = "CommonPopup";
constexpr const char* kLoadingText = "Loading...";

// Purchases are blocked for minors in Brazil; the notice is the law's own wording.
constexpr const char* kAgeNoticeTitle = "Aviso: Lei nº 15.211/2025";
constexpr const char* kAgeNoticeText =
    "Em conformidade com a Lei nº 15.211/2025, as compras no jogo estão desativadas para menores de 18 anos "
    "no Brasil. Priorizamos sua proteção e o seu melhor interesse.";
constexpr const char* kAgeNoticeButton = "Entendi";

bool Offline() {
    return engine::ApplicationInfo::internetReachability() == engine::NetworkReachability::NotReachable;
}

void ShowLostConnection() {
    Navlor::PopupManager::Show(
        kCommonPopup,
        Screens::CommonPopupTexts("Try Again", "We have lost connection.\nPlease try again.", "OK"));
}

// What a purchase has done so far, so that a failure part-way releases and answers once.
struct PurchaseRun {
    bool locked = false;
    bool answered = false;
    std::function<void(bool)> onAction;

    void Lock() {
        Navlor::ScreenLock::Lock(std::string(kLoadingText));
        locked = true;
    }
    void Unlock() {
        locked = false;
        Navlor::ScreenLock::Unlock();
    }
    void Answer(bool ok) {
        answered = true;
        if (onAction) onAction(ok);
    }
};

}  // namespace

engine::Task<void> Director::Purchase(std::string bundleName, std::function<void(bool)> OnAction) {
    auto run = std::make_shared<PurchaseRun>();
    run->onAction = std::move(OnAction);
    engine::Task<bool> flow = TivraModule::GuardAsync(
        GuardStyle::Game, "Director.Purchase", false, [bundleName, run]() -> engine::Task<bool> {
            if (Offline()) {
                ShowLostConnection();
                run->Answer(false);
                co_return true;
            }
            std::optional<Store::ShopItem> bundle =
                Store::CofferoInstance::Instance().GetShopItemByID(bundleName);
            if (!bundle) {
                // Found before the lock, so nothing is left locked and the caller hears back.
                TivraLogger::LogError(
                    fmt::format("Director.Purchase: no shop item \"{}\" in the catalogue", bundleName));
                run->Answer(false);
                co_return true;
            }
            run->Lock();
            engine::Task<Store::PurchaseOutput> purchase = Store::Coffero::Purchase(bundle->GetProductID());
            Store::PurchaseOutput output = co_await purchase;
            bool ok = output.ok;
            // The ad-free bundle is already owned: the store popup hides it once it is held, so
            // a second purchase restores an entitlement the wallet lost.
            if (!ok && output.reason == Store::Reason::DuplicateTransaction && bundleName == AdFreeBundle)
                ok = true;
            run->Unlock();
            if (ok) {
                // Saved after each reward, so a crash part-way keeps what was already paid.
                for (const Store::ShopItem::Package& reward : bundle->rewards) {
                    Store::Wallet::Gain(reward.itemId, reward.count, PurchaseReason);
                    Store::Wallet::Save();
                }
            } else if (output.reason == Store::Reason::AgeRestricted) {
                TivraPlatform::NativeInterface::ShowAlert(
                    kAgeNoticeTitle, kAgeNoticeText, kAgeNoticeButton, [](bool) {
                        TivraModule::GuardRun(GuardStyle::Game, "Director.Purchase.AgeNoticeClosed", [] {
                            Analytics::AnalyticsHelper::LogEvent(AgeRestrictionConfirmEvent,
                                                                 std::vector<std::string>{});
                        });
                    });
            }
            run->Answer(ok);
            co_return true;
        });
    const bool finished = co_await flow;
    if (finished) co_return;
    // The guard has logged the failure's full text.
    TivraModule::Debugger::Critical("purchase", "Director", "Purchase", "Fail to Buy");
    TivraModule::GuardRun(GuardStyle::Game, "Director.Purchase.AfterFailure", [run] {
        if (run->locked) run->Unlock();
        if (!run->answered) run->Answer(false);
    });
}

engine::Task<std::int32_t> Director::Restore(std::function<void()> OnAction) {
    auto locked = std::make_shared<bool>(false);
    engine::Task<std::int32_t> flow =
        TivraModule::GuardAsync(GuardStyle::Game, "Director.Restore", TivraConstants::Fail,
                                [OnAction = std::move(OnAction), locked]() -> engine::Task<std::int32_t> {
                                    if (Offline()) {
                                        ShowLostConnection();
                                        co_return TivraConstants::Success;
                                    }
                                    Navlor::ScreenLock::Lock(std::string(kLoadingText));
                                    *locked = true;
                                    // The store's own restore grants what it restores; its outcome changes
                                    // nothing here.
                                    engine::Task<Store::RestoreOutput> restore = Store::Coffero::Restore();
                                    co_await restore;
                                    *locked = false;
                                    Navlor::ScreenLock::Unlock();
                                    if (OnAction) OnAction();
                                    co_return TivraConstants::Success;
                                });
    const std::int32_t status = co_await flow;
    if (*locked) {
        TivraModule::GuardRun(GuardStyle::Game, "Director.Restore.AfterFailure",
                              [] { Navlor::ScreenLock::Unlock(); });
    }
    co_return status;
}

}  // namespace Flow
