// The play page's items (wastebasket, undo, hammer) bought with coins, and the free coins
// of a rewarded video.
#include <fmt/format.h>

#include "ads/AdManager.h"
#include "analytics/CofferoLogger.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/GameObject.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "flow/facades/EconomyLog.h"
#include "flow/logging/CofferoCustomLogger.h"
#include "flow/quality/QualitySettingHandler.h"
#include "flow/rewardvideo/RewardVideoAd.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "platform/data/ContextHolder.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "puzzle/game/Wastebasket.h"
#include "puzzle/game/Zentra.h"
#include "puzzle/view/BoardTile.h"
#include "screens/CommonPopupTexts.h"
#include "screens/PlaySceneHandler.h"
#include "screens/kit/KitPalette.h"
#include "store/Wallet.h"

namespace Screens {

using Puzzle::GAME_MODE;
using Puzzle::GameData;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;

namespace {

// Goes into the inventory log entries for spending and for the ad reward, so both are recorded
// under this one place name.
constexpr const char* kPlayScene = "playscene";
// Used twice: as the zone passed to ShowVideo and as the reason given to Wallet::Gain. Changing it
// changes both.
constexpr const char* kFreeCoinZone = "rewardad";

// At rest the hammer's plate has the kit's panel colour, like the other item plates.
const engine::Color kHammerRest{43 / 255.0f, 48 / 255.0f, 63 / 255.0f, 1.0f};
const engine::Color kHammerOn{0 / 255.0f, 191 / 255.0f, 175 / 255.0f, 1.0f};

CommonPopupTexts NoNetworkTexts() {
    return {"Try Again", "We have lost connection.\nPlease try again.", "OK"};
}
// The 40 is plain text, while the amount credited is PLAY_REWARD_AMOUNT in OnVideoClosed. Change
// the two together.
CommonPopupTexts FreeCoinNoticeTexts() {
    return {"Watch a video", "Watch a video to earn 40 coins!", "OK"};
}
CommonPopupTexts LowMemoryTexts() {
    return {"Low Memory", "Not enough memory to play ads.", "OK"};
}
CommonPopupTexts LoadFailTexts() {
    return {"Load Fail", "Rewarded ads are \ncurrently unavailable.\nTry again 10 seconds later.", "OK"};
}

// Tests only against NotReachable, so every other network status counts as online.
bool Reachable() {
    return engine::ApplicationInfo::internetReachability() != engine::NetworkReachability::NotReachable;
}

std::int64_t Coins() {
    return Store::Wallet::GetItemCount(Store::Wallet::Coin);
}

// With no data root or no game data this does nothing, and a flag just set then lives only in
// memory.
void SaveRecord() {
    auto root = Puzzle::Root::Data();
    if (root && root->gameData) root->gameData->SaveContext();
}

// Only opens the store. The caller must return afterwards, before charging or using the item.
void ShortOfCoins() {
    TivraModule::KVSoundHelper::Play("button_popup", false, 1.0f);
    Navlor::PopupManager::Queue("StorePopup");
}

}  // namespace

// Colours the plates and their texts for one state of the hammer and leaves the game's mode alone,
// so callers change the mode themselves.
void PlaySceneHandler::SetHammerTint(bool hammerMode) {
    using Kit::KitPalette;
    for (const auto& bg : hammerBgIcon) {
        if (!bg) continue;
        bg->SetColor(hammerMode ? kHammerOn : kHammerRest);
        // The plate is the whole button: on the teal plate its texts turn navy to stay readable.
        engine::Transform* plate = bg->transform()->parent();
        // A background without a parent still gets its own colour; only the texts are skipped.
        if (plate == nullptr) continue;
        for (engine::Text* text : plate->GetComponentsInChildren<engine::Text>(true)) {
            // The object name picks the resting colour: "Caption" gets Text, any other text such
            // as a price gets Gold. In hammer mode both get Ink. Renaming the caption object would
            // turn it gold at rest.
            const bool caption = text->gameObject()->GetName() == "Caption";
            text->SetColor(KitPalette::Of(hammerMode ? KitPalette::Ink : caption ? KitPalette::Text : KitPalette::Gold));
        }
    }
}

// Returns true when this press was spent on the item's help popup, and the click handler must then
// stop, so a first press costs nothing. Later presses return false.
bool PlaySceneHandler::FirstUse(bool* seen, const std::vector<engine::Ref<engine::GameObject>>& marks,
                                const char* popup) {
    // A missing record passes a null flag and counts as already seen, so the item goes on working
    // without its help.
    if (seen == nullptr || *seen) return false;
    *seen = true;
    SaveRecord();
    // The flag is already true here, so this hides the help marks.
    for (const auto& mark : marks)
        if (mark) mark->SetActive(!*seen);
    TivraModule::KVSoundHelper::Play("button_popup", false, 1.0f);
    Navlor::PopupManager::Queue(popup);
    return true;
}

// Takes the payment and writes both logs, but doesn't check the balance: callers compare Coins()
// with the cost first. inventoryFirst sets the order: true gives inventory log, wallet, economy
// log; false gives wallet, economy log, inventory log.
void PlaySceneHandler::PayCoins(std::int32_t cost, const char* reason, std::int32_t logFrom,
                                bool inventoryFirst) {
    const auto from = static_cast<Flow::LOG_FROM>(logFrom);
    // The negated cost as the economy quantity: INT32_MIN has no negation.
    const std::int32_t quantity = cost == INT32_MIN ? INT32_MAX : -cost;
    if (inventoryFirst)
        Flow::CofferoCustomLogger::InventoryLog(Analytics::CofferoStatus::USE, kPlayScene,
                                                Store::Wallet::Coin, cost);
    // A cost of 30 takes 30 coins and logs an economy quantity of -30. A cost of 0 leaves the
    // wallet alone, yet both log entries are still written.
    if (cost >= 1) Store::Wallet::Use(Store::Wallet::Coin, cost, reason);
    Flow::EconomyLog::SendEconomyLog(from, Store::Wallet::Coin, quantity);
    if (!inventoryFirst)
        Flow::CofferoCustomLogger::InventoryLog(Analytics::CofferoStatus::USE, kPlayScene,
                                                Store::Wallet::Coin, cost);
    OnUpdateCoin(false, false, true);
}

// The help popup comes before every other test, so it can open even without a game object. After
// that only NORMAL mode sells the wastebasket for coins.
void PlaySceneHandler::OnClickTrash() {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.OnClickTrash", [&] {
        auto record = GameData::Record();
        if (FirstUse(record ? &record->isSawWastebasketHelpPopup : nullptr, wastebasketHelpIcon,
                     "WastebasketHelpPopup"))
            return;
        if (!zentra) return;
        if (GameData::gameMode == GAME_MODE::NORMAL) {
            const std::int32_t cost = zentra->GetWastebasketCost();
            // Having exactly the price is enough: at a cost of 50, 50 coins pass and 49 open the
            // store.
            if (Coins() < cost) {
                ShortOfCoins();
                return;
            }
            PayCoins(cost, "wastebasket", static_cast<std::int32_t>(Flow::LOG_FROM::USE_WASTE_BASKET), true);
            zentra->ClickAnimationWastebasket();
            return;
        }
        // The three-block layouts throw by dragging onto the basket; the button explains.
        if (auto* basket = zentra->wastebasket()) basket->ShowMessage(!basket->IsShowMessage());
    });
}

// Pays inline because neither order offered by PayCoins matches the one needed here. A change to
// how items are paid for has to be made in both places.
void PlaySceneHandler::OnClickUndo() {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.OnClickUndo", [&] {
        auto record = GameData::Record();
        if (FirstUse(record ? &record->isSawUndoHelpPopup : nullptr, undoHelpIcon, "UndoHelpPopup")) return;
        // Tested before the price, so a press with nothing to undo neither charges nor opens the
        // store.
        if (!zentra || !zentra->IsAvailableUndo()) return;
        const std::int32_t cost = zentra->GetUndoCost();
        if (Coins() < cost) {
            ShortOfCoins();
            return;
        }
        TivraModule::KVSoundHelper::Play("undo", false, 1.0f);
        // Wallet, inventory log, economy log, in that order.
        if (cost >= 1) Store::Wallet::Use(Store::Wallet::Coin, cost, "undo");
        Flow::CofferoCustomLogger::InventoryLog(Analytics::CofferoStatus::USE, kPlayScene,
                                                Store::Wallet::Coin, cost);
        Flow::EconomyLog::SendEconomyLog(Flow::LOG_FROM::USE_UNDO, Store::Wallet::Coin,
                                         cost == INT32_MIN ? INT32_MAX : -cost);
        OnUpdateCoin(false, false, true);
        zentra->Undo();
    });
}

// Arms or disarms the hammer without taking coins. The charge falls in HammerTapTest, when a tile
// is actually hit.
void PlaySceneHandler::OnClickHammer() {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.OnClickHammer", [&] {
        auto record = GameData::Record();
        if (FirstUse(record ? &record->isSawHammerHelpPopup : nullptr, hammerHelpIcon, "HammerHelpPopup"))
            return;
        if (!zentra || !zentra->IsAvailableHammer()) return;
        if (Coins() < zentra->GetHammerCost()) {
            ShortOfCoins();
            return;
        }
        // Read before TurnHammerMode is called, so the tint is worked out from the mode as it was
        // before this press.
        const bool on = zentra->item_mode == Puzzle::ITEM_MODE::HAMMER;
        SetHammerTint(!on);
        zentra->TurnHammerMode();
    });
}

// Collects the objects under the pointer in raycast order, dropping those already gone, and leaves
// the decision to HammerTapTest. The order matters, as the first recognised name wins.
void PlaySceneHandler::CheckHammerItem() {
    const engine::Vector3 pointer = engine::Input::mousePosition();
    std::vector<engine::GameObject*> hits;
    for (const engine::RaycastResult& hit : engine::EventSystem::RaycastAll({pointer.x, pointer.y}))
        if (engine::GameObject* go = hit.gameObject.Get()) hits.push_back(go);
    HammerTapTest(hits);
}

void PlaySceneHandler::HammerTapTest(const std::vector<engine::GameObject*>& hits) {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.CheckHammerItem", [&] {
        for (engine::GameObject* go : hits) {
            if (go == nullptr) continue;
            const std::string name = go->GetName();
            // These must match the object names in the board's tiles. Other names are passed over,
            // so for hits "Glow", "bg_7" the second one decides.
            if (name == "ActualTile" || name == "bg_7" || name == "Bomb") {
                // The hit object is a part of the tile, so the BoardTile is looked up through its
                // parents.
                auto* tile = go->GetComponentInParent<Puzzle::View::BoardTile>(true);
                if (tile == nullptr || !zentra) {
                    ResetHammer(std::any());
                    return;
                }
                const std::int32_t cost = zentra->GetHammerCost();
                // The balance is tested again because arming the hammer reserved nothing. If it no
                // longer covers the cost, the mode ends without opening the store.
                if (Coins() < cost) {
                    ResetHammer(std::any());
                    return;
                }
                PayCoins(cost, "hammer", static_cast<std::int32_t>(Flow::LOG_FROM::USE_HAMMER), false);
                zentra->UseHammer(tile);
                return;
            }
            // The hammer button's own press decides.
            if (name == "HammerBg") return;
        }
        // Reached when no hit had a known name, including an empty list: a tap elsewhere cancels
        // the hammer.
        ResetHammer(std::any());
    });
}

// Accepts a raw BoardTile pointer or a Ref to one. An empty value, or any other type, leaves the
// tile null, and the tint and mode are still reset.
void PlaySceneHandler::ResetHammer(const std::any& obj) {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.ResetHammer", [&] {
        SetHammerTint(false);
        Puzzle::View::BoardTile* tile = nullptr;
        // The pointer form of any_cast gives null on a type mismatch instead of throwing, so both
        // forms can be tried in turn. The match is exact: a const pointer would not be recognised.
        if (const auto* p = std::any_cast<Puzzle::View::BoardTile*>(&obj)) tile = *p;
        if (const auto* r = std::any_cast<engine::Ref<Puzzle::View::BoardTile>>(&obj)) tile = r->Get();
        if (zentra) zentra->ResetHammer(tile);
    });
}

// --- free coins ----------------------------------------------------------------------------

void PlaySceneHandler::InvalidateFreeCoinActive() {
    // Looks only at whether the reward is available, not at the network or at a video being ready,
    // which ShowFreeCoinBtn waits for.
    GuardRun(GuardStyle::Game, "PlaySceneHandler.InvalidateFreeCoinActive", [&] {
        if (freeCoin)
            freeCoin->SetActive(Flow::RewardVideoAd::IsAvailableReward(Flow::RewardVideoAd::TYPE::PLAY));
    });
}

// Hides the button, then polls until a video can be shown. Offline or with no reward available, it
// stays hidden and no new poll starts.
void PlaySceneHandler::ShowFreeCoinBtn() {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.ShowFreeCoinBtn", [&] {
        if (freeCoin) freeCoin->SetActive(false);
        if (!Reachable() || !Flow::RewardVideoAd::IsAvailableReward(Flow::RewardVideoAd::TYPE::PLAY)) return;
        // Stops the earlier poll before its handle is overwritten, so repeated calls don't pile up
        // routines.
        engine::StopRoutine(freeCoinRoutine_);
        engine::Ref<engine::GameObject> button = freeCoin;
        // The button is passed as a parameter because a coroutine keeps its parameters in its own
        // frame. A capture would live in the temporary lambda, which is gone by the time the
        // routine resumes after a wait.
        freeCoinRoutine_ =
            engine::StartRoutine(engine::Ref<engine::Object>(this),
                                 [](engine::Ref<engine::GameObject> target) -> engine::RoutineGenerator {
                                     bool checking = true;
                                     while (checking) {
                                         if (Ads::AdManager::IsPossibleToShowVideo()) {
                                             if (target) target->SetActive(true);
                                             checking = false;
                                         }
                                         co_yield engine::WaitSeconds{1.0f};
                                     }
                                 }(button));
    });
}

bool PlaySceneHandler::CheckInternetConnectionAndShowPopup() {
    if (Reachable()) return true;
    Navlor::PopupManager::Queue("CommonPopup", NoNetworkTexts());
    return false;
}

void PlaySceneHandler::OnClickFreeCoin() {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.OnClickFreeCoin", [&] {
        if (!CheckInternetConnectionAndShowPopup()) return;
        if (Flow::RewardVideoAd::IsShowRewardAdAlertPopup()) {
            // The popup may outlive the page, so the callback holds a Ref and tests it instead of
            // capturing this.
            engine::Ref<PlaySceneHandler> self(this);
            Navlor::PopupManager::Queue("CommonPopup", FreeCoinNoticeTexts(), [self](const std::any& result) {
                if (self) self->OnCloseRewardAlertPopup(result);
            });
            return;
        }
        ShowVideoAd();
    });
}

void PlaySceneHandler::OnCloseRewardAlertPopup(const std::any& result) {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.OnCloseRewardAlertPopup", [&] {
        Flow::RewardVideoAd::SetShowRewardAdAlertPopup();
        // A result that isn't a bool gives null here and counts as a refusal.
        const bool* yes = std::any_cast<bool>(&result);
        // The connection is tested again, since it may have dropped while the notice was open.
        if (yes != nullptr && *yes && CheckInternetConnectionAndShowPopup()) ShowVideoAd();
    });
}

void PlaySceneHandler::ShowVideoAd() {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.ShowVideoAd", [&] {
        if (!Flow::QualitySettingHandler::IsAvailableMemory()) {
            Navlor::PopupManager::Queue("CommonPopup", LowMemoryTexts());
            return;
        }
        if (!Reachable() || Navlor::ScreenLock::IsLock()) {
            Navlor::PopupManager::Queue("CommonPopup", NoNetworkTexts());
            return;
        }
        // The flag and lock are set before ShowVideo, so an answer arriving during that call finds
        // them in place to be cleared.
        isShownVideoAd = true;
        Navlor::ScreenLock::Lock();
        // Numbers this show so its answer can be recognised. If show is 5 and the last answered is
        // 4, the first answer is handled and stores 5; a second finds 5 >= 5 and is dropped.
        const std::int32_t show = ++videoShow_;
        engine::Ref<PlaySceneHandler> self(this);
        Ads::AdManager::ShowVideo(kFreeCoinZone, [self, show](Ads::Video::Result result) {
            if (!self) {
                // The page went away while the video ran: the lock still goes.
                Navlor::ScreenLock::Unlock();
                return;
            }
            // Each show pays at most once: a repeated answer is ignored.
            if (self->videoShowAnswered_ >= show) {
                TivraModule::TivraLogger::LogWarning(fmt::format(
                    "PlaySceneHandler: a repeated video close ({}) ignored", Ads::ToString(result)));
                return;
            }
            // Stored before the answer is handled, so a repeat arriving during OnVideoClosed is
            // already refused.
            self->videoShowAnswered_ = show;
            self->OnVideoClosed(static_cast<std::int32_t>(result));
        });
    });
}

// Pays only for COMPLETE_SHOW and reports a load timeout. Any other result just releases the
// screen.
void PlaySceneHandler::OnVideoClosed(std::int32_t value) {
    GuardRun(GuardStyle::Game, "PlaySceneHandler.OnVideoClosed", [&] {
        const auto result = static_cast<Ads::Video::Result>(value);
        if (result == Ads::Video::Result::LOAD_TIMEOUT) {
            Navlor::PopupManager::Show("CommonPopup", std::any(LoadFailTexts()), Navlor::CloseCallback());
        } else if (result == Ads::Video::Result::COMPLETE_SHOW) {
            const std::int32_t amount = Flow::RewardVideoAd::PLAY_REWARD_AMOUNT;
            Flow::CofferoCustomLogger::InventoryLog(Analytics::CofferoStatus::EARN_AD, kPlayScene,
                                                    Store::Wallet::Coin, amount);
            Store::Wallet::Gain(Store::Wallet::Coin, amount, kFreeCoinZone);
            OnUpdateCoin(true, true, true);
            Flow::RewardVideoAd::IncreaseRewardCount(Flow::RewardVideoAd::TYPE::PLAY);
            // Comes after IncreaseRewardCount so that the button reflects the count including this
            // reward.
            InvalidateFreeCoinActive();
        }
    });
    // Stands outside the guarded body, so the lock taken in ShowVideoAd is released for every
    // result, paid or not.
    Navlor::ScreenLock::Unlock();
    isShownVideoAd = false;
}

}  // namespace Screens
