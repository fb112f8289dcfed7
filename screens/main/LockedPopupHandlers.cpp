// The mode-unlock popups and the board-size popup.
#include "screens/main/LockedPopupHandlers.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/ui/Text.h"
#include "flow/facades/EconomyLog.h"
#include "flow/logging/CofferoCustomLogger.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/core/PopupManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "screens/kit/NumberFormat.h"
#include "screens/kit/ScreenKit.h"
#include "store/Wallet.h"

namespace Screens {

using Kit::ScreenKit;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;

namespace {

void PlayButton() {
    TivraModule::KVSoundHelper::Play("button", false, 1.0f);
}

std::int64_t Coins() {
    return Store::Wallet::GetItemCount(Store::Wallet::Coin);
}

}  // namespace

// The traits are built on the first call and live for the rest of the program, so callers may keep
// the reference. The two booleans at the end are inventoryLogFirst and bombMode: this popup logs
// before it pays and sets isUnLock3Block.
const LockedModeTraits& Block3LockedPopupHandler::Traits() const {
    static const LockedModeTraits traits{Name,
                                         "3blockmode",
                                         "event_block3locked",
                                         static_cast<std::int32_t>(Flow::LOG_FROM::UNLOCK_3_BLOCKS_MODE),
                                         true,
                                         false};
    return traits;
}

// The reverse of the three-block popup: the payment comes before the inventory log, and the flag
// set is isUnLockBomb.
const LockedModeTraits& BombRotateLockedPopupHandler::Traits() const {
    static const LockedModeTraits traits{Name,
                                         "bombrotationmode",
                                         "event_bombrotatelocked",
                                         static_cast<std::int32_t>(Flow::LOG_FROM::UNLOCK_ROTATE_LOCK),
                                         false,
                                         true};
    return traits;
}

void LockedPopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    PopupHandler::ReadProperties(properties);
    // The current Cost is the fallback, so a template that leaves it out keeps the constructor's
    // value: 2000 for Block3LockedPopupHandler, 0 for BombRotateLockedPopupHandler.
    Cost = properties.Get<std::int32_t>("Cost", Cost);
    txtCost = properties.GetReference<engine::Text>("txtCost");
    txtCoin = properties.GetReference<engine::Text>("txtCoin");
}

void LockedPopupHandler::Awake() {
    PopupHandler::Awake();
    // Traits() is virtual and is called here, not in the constructor, where the derived override
    // could not be reached yet.
    const std::string handler = std::string(Traits().name) + "Handler";
    ScreenKit::BindClick(gameObject(), handler, "UnlockButton", [this] { OnClickUnlock(); });
    ScreenKit::BindClick(gameObject(), handler, "CloseButton", [this] { OnClickClose(); });
}

void LockedPopupHandler::OnWillEnter(const std::any& param) {
    GuardRun(GuardStyle::Game, fmt::format("{}Handler.OnWillEnter", Traits().name), [&] {
        PopupHandler::OnWillEnter(param);
        TivraModule::Assertion::Check(static_cast<bool>(txtCost), "");
        TivraModule::Assertion::Check(static_cast<bool>(txtCoin), "");
        // The cast picks the integer overload of N0; a plain 32-bit argument would be ambiguous
        // between the 64-bit and the double one.
        if (txtCost) ScreenKit::SetCodeText(txtCost.Get(), Kit::NumberFormat::N0(static_cast<std::int64_t>(Cost)));
        UpdateCoin();
    });
}

// Reads the balance afresh on each call, so it serves both on entering and after the store popup
// closes over this one.
void LockedPopupHandler::UpdateCoin() {
    GuardRun(GuardStyle::Game, fmt::format("{}Handler.UpdateCoin", Traits().name), [&] {
        if (!txtCoin) throw TivraModule::NullReferenceException("txtCoin");
        ScreenKit::SetCodeText(txtCoin.Get(), Kit::NumberFormat::Grouped(Coins()));
    });
}

// Pays and unlocks in one go, or sends the player to the store when the coins fall short. After
// the store closes only the balance is refreshed; the player has to press unlock again.
void LockedPopupHandler::OnClickUnlock() {
    GuardRun(GuardStyle::Game, fmt::format("{}Handler.OnClickUnlock", Traits().name), [&] {
        PlayButton();
        const LockedModeTraits& t = Traits();
        // Having exactly the cost is enough: at a cost of 2000, 1999 coins open the store and 2000
        // go on to pay.
        if (Coins() < Cost) {
            // The store may outlive this popup, so the callback holds a Ref and tests it instead
            // of capturing this.
            engine::Ref<LockedPopupHandler> self(this);
            Navlor::PopupManager::Show("StorePopup", std::any(), [self](const std::any&) {
                if (self) self->UpdateCoin();
            });
            return;
        }
        // The inventory log takes the cost as a positive amount, while the wallet and the economy
        // log below take it negative: 2000 here, -2000 there.
        auto log = [&] {
            Flow::CofferoCustomLogger::InventoryLog(Analytics::CofferoStatus::USE, t.inventoryPlace,
                                                    Store::Wallet::Coin, Cost);
        };
        if (t.inventoryLogFirst) log();
        Store::Wallet::Gain(Store::Wallet::Coin, -static_cast<std::int64_t>(Cost), t.walletPlace);
        if (!t.inventoryLogFirst) log();
        Flow::EconomyLog::SendEconomyLog(static_cast<Flow::LOG_FROM>(t.economyFrom), Store::Wallet::Coin,
                                         -Cost);
        auto root = Puzzle::Root::Data();
        auto record = Puzzle::GameData::Record();
        if (!root || !root->gameData || !record) throw TivraModule::NullReferenceException("SaveData");
        if (t.bombMode)
            record->isUnLockBomb = true;
        else
            record->isUnLock3Block = true;
        // The flag must be set before this call for the unlock to be part of what is saved.
        // Closing comes last, so the opener's callback finds the flag already changed.
        root->gameData->SaveContext();
        Navlor::PopupManager::CloseByName(t.name, std::any(), true);
    });
}

void LockedPopupHandler::OnClickClose() {
    GuardRun(GuardStyle::Game, fmt::format("{}Handler.OnClickClose", Traits().name), [&] {
        PlayButton();
        Navlor::PopupManager::CloseByName(Traits().name, std::any(), true);
    });
}

// Escape takes the same path as the close button, sound included.
void LockedPopupHandler::OnEscape() {
    OnClickClose();
}

// --- BoardSizePopup ------------------------------------------------------------------------

void BoardSizePopupHandler::Awake() {
    PopupHandler::Awake();
    // The sizes make up the button names, Size3Button to Size5Button, so a new size needs a
    // matching button in the template. Each callback captures its own copy of the size.
    for (std::int32_t size : {3, 4, 5})
        ScreenKit::BindClick(gameObject(), "BoardSizePopupHandler", fmt::format("Size{}Button", size),
                             [this, size] { OnClickSize(size); });
}

void BoardSizePopupHandler::OnClickSize(std::int32_t size) {
    // The chosen size travels back as the popup's result. The std::any holds a std::int32_t, and
    // the opener must cast to exactly that type to read it.
    GuardRun(GuardStyle::Game, "BoardSizePopupHandler.OnClickSize",
             [&] { Navlor::PopupManager::CloseByName(Name, std::any(size), true); });
}

}  // namespace Screens
