/*
 * Drives the store popup and the price labels on its rows. Awake wires the buttons, and each buy
 * button takes its shop item id from the name of the price label beneath it. OnWillEnter then sets
 * the rows, badges and balance from the wallet, the saved preferences and the ad manager.
 * Purchases, restores and rewarded videos answer later through callbacks that hold a Ref to the
 * popup and test it before touching it. Their results go back through ReArrangeItem, TellPlayPage
 * and UpdateCoin, so the rows, the play page and the balance follow the wallet.
 */
#include "screens/store/StorePopupHandler.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/TemplateProperties.h"
#include "engine/core/Transform.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/widgets/Button.h"
#include "flow/facades/Director.h"
#include "flow/logging/CofferoCustomLogger.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/time/DateTime.h"
#include "navigation/core/PopupManager.h"
#include "navigation/pages/PageManager.h"
#include "platform/core/Platform.h"
#include "presentation/effects/CountAnimation.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "screens/CommonPopupTexts.h"
#include "screens/kit/NumberFormat.h"
#include "screens/kit/ScreenKit.h"
#include "screens/popups/CommonPopupHandler.h"
#include "store/Coffero.h"
#include "store/CofferoInstance.h"
#include "store/Wallet.h"

namespace Screens {

namespace {

using TivraModule::DateTime;
using TivraModule::GuardStyle;

constexpr const char* kPlayScene = "PlayScene";
// Serves both as a wallet item id in ReArrangeItem and as a reward's item id in OnPurchased, so
// the two must stay the same string.
constexpr const char* kAdFree = "adfree";
// Covers indexes 0 to 7; 7 is the highest row index that ReArrangeItem names outright.
constexpr std::size_t kCheckedItems = 8;

// Cuts ASCII white space at both ends: for "  $0.99\n" first is 2 and last is 6, so 5 characters
// remain. A non-breaking space is not in the list and stays.
std::string Trim(const std::string& text) {
    const char* space = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(space);
    // Text of white space alone has no first character to keep; without this return, substr would
    // throw on npos.
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

// Limits instead of wrapping: a balance of 3,000,000,000 becomes 2,147,483,647, where a bare cast
// would give a negative number.
std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// False as well while there is no current page.
bool OnPlayPage() {
    Navlor::IPageHandler* page = Navlor::PageManager::CurrentPage();
    return page != nullptr && page->GetName() == kPlayScene;
}

void StopAds() {
    if (Ads::IAdManager* manager = Ads::AdManager::Instance()) manager->Stop();
}

// The instance id keeps the tween id apart for each popup object, so a Kill by this id does not
// stop another one's blink.
std::string BlinkId(const engine::Object* owner) {
    return fmt::format("{}_COIN_BLINK", owner->GetInstanceID());
}

}  // namespace

// --- price labels ----------------------------------------------------------------------------

void StorePirceTextHandler::ReadProperties(const engine::TemplateProperties& properties) {
    priceText = properties.GetReference<engine::Text>("priceText");
}

// The lookup runs once, and a miss is kept like a hit. The object's name and the catalogue must
// therefore be in place before the first call.
const std::optional<Store::ShopItem>& StorePirceTextHandler::ShopInfo() {
    if (!looked_) {
        looked_ = true;
        shopInfo_ = Store::CofferoInstance::Instance().GetShopItemByID(gameObject()->GetName());
    }
    return shopInfo_;
}

void StorePirceTextHandler::SetUpPriceText() {
    TivraModule::GuardRun(GuardStyle::Game, "StorePirceTextHandler.SetUpPriceText", [&] {
        // A label without a "priceText" reference falls back to the Text on its own object, and
        // the find is kept for later passes.
        if (!priceText) priceText = engine::Ref<engine::Text>(gameObject()->GetComponent<engine::Text>());
        if (!priceText) throw TivraModule::NullReferenceException("StorePirceTextHandler.priceText");
        const auto& item = ShopInfo();
        if (!item) throw TivraModule::NullReferenceException("shop item " + gameObject()->GetName());
        Kit::ScreenKit::SetCodeText(priceText.Get(), Trim(item->GetPriceString()));
    });
}

void StorePirceTextHandler::OnEnable() {
    // Stopping the old routine first keeps a single refresh loop per label, even if enabling
    // happens twice in a row.
    engine::StopRoutine(refresh_);
    refresh_ = engine::StartRoutine(engine::Ref<engine::Object>(this), Refresh());
}

void StorePirceTextHandler::OnDisable() {
    engine::StopRoutine(refresh_);
    refresh_ = {};
}

// Waits once before the first price, then writes it again at each interval. The loop has no end of
// its own, so OnDisable has to stop it.
engine::RoutineGenerator StorePirceTextHandler::Refresh() {
    co_yield engine::WaitSeconds{FirstRefreshSeconds};
    for (;;) {
        SetUpPriceText();
        co_yield engine::WaitSeconds{RefreshSeconds};
    }
}

// --- the popup -------------------------------------------------------------------------------

void StorePopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    coin2xNewIcon = properties.GetReference<engine::GameObject>("coin2xNewIcon");
    coin10000NewIcon = properties.GetReference<engine::GameObject>("coin10000NewIcon");
    // Emptied first so that a second read replaces the rows. Their order matters: other methods
    // address rows 0, 1, 7 and the last but one by position.
    items.clear();
    for (engine::GameObject* item : properties.GetReferences<engine::GameObject>("items"))
        items.emplace_back(item);
    coinText = properties.GetReference<engine::Text>("coinText");
    coinbg = properties.GetReference<engine::RectTransform>("coinbg");
    restoreButton = properties.GetReference<engine::GameObject>("restoreButton");
}

void StorePopupHandler::Awake() {
    CanvasPopupHandler::Awake();
    for (std::size_t i = 0; i < kCheckedItems; ++i)
        TivraModule::Assertion::Check(i < items.size() && static_cast<bool>(items[i]),
                                      fmt::format("StorePopupHandler.items[{}]", i));
    using Kit::ScreenKit;
    ScreenKit::BindClick(gameObject(), "StorePopupHandler", "CloseButton", [this] { OnClickClose(); });
    ScreenKit::BindClick(gameObject(), "StorePopupHandler", "RestoreButton", [this] { OnClickRestore(); });
    ScreenKit::BindClick(gameObject(), "StorePopupHandler", "FreeCoinsButton",
                         [this] { OnClickFreeCoins(); });
    // Each buy button carries its row's price label, named after the shop item it buys.
    for (auto* label : gameObject()->GetComponentsInChildren<StorePirceTextHandler>(true)) {
        // The button is looked for on the label's direct parent, so an extra layer between the two
        // in the template would leave the row without a click.
        engine::Transform* parent = label->transform()->parent();
        auto* button = parent != nullptr ? parent->gameObject()->GetComponent<engine::Button>() : nullptr;
        const std::string id = label->gameObject()->GetName();
        TivraModule::Assertion::Check(button != nullptr, "StorePopupHandler.BuyButton " + id);
        // The id is captured by value because the click comes long after this loop's string is
        // gone.
        if (button != nullptr) button->onClick.Add([this, id] { OnClickBuyItem(id); });
    }
}

void StorePopupHandler::OnWillEnter(const std::any& param) {
    CanvasPopupHandler::OnWillEnter(param);
    TivraModule::GuardRun(GuardStyle::Game, "StorePopupHandler.OnWillEnter", [&] {
        // This step can show the free-coins row again after an earlier visit hid it. It runs
        // before ReArrangeItem, which only hides rows, so that the later hiding has the last word.
        CheckVideoAd();
        ReArrangeItem();
        UpdateNewIcon();
        UpdateCoin(false);
        if (restoreButton) restoreButton->SetActive(false);
    });
}

bool StorePopupHandler::IsAvailableVideoAd() {
    return TivraModule::GuardRun(GuardStyle::Game, "StorePopupHandler.IsAvailableVideoAd", false, [] {
        // With no reward date stored, only the ad manager decides. A date that can't be read
        // counts as no offer.
        const std::string last = engine::PlayerPrefs::GetString(VideoRewardDateKey, None);
        if (last == None) return Ads::AdManager::IsPossibleToShowVideo();
        const auto when = DateTime::TryParseExact(last, VideoDatePattern);
        if (!when) return false;
        // The hours part of the span, whole days dropped: so the offer comes back 4 hours
        // after a reward, and again each day after.
        if ((DateTime::Now() - *when).Hours() > 3) return Ads::AdManager::IsPossibleToShowVideo();
        return false;
    });
}

float StorePopupHandler::CoinBgWidth(std::int64_t count) {
    // log10 has no finite value at 0: an empty balance takes the width of 1.
    if (count < 1) return CoinBgBase;
    // Grows with the logarithm of the balance: 1,000 adds three times CoinBgPerDigit to the base,
    // 1,000,000 six times. CoinBgMax caps the result.
    const double width = CoinBgPerDigit * std::log10(static_cast<double>(count)) + CoinBgBase;
    return static_cast<float>(std::min<double>(width, CoinBgMax));
}

// Gives null for an index past the end, so Hide passes over rows that a shorter list does not
// have.
engine::GameObject* StorePopupHandler::Item(std::size_t index) const {
    return index < items.size() ? items[index].Get() : nullptr;
}

void StorePopupHandler::Hide(std::size_t index) {
    if (engine::GameObject* item = Item(index)) item->SetActive(false);
}

void StorePopupHandler::CheckVideoAd() {
    TivraModule::GuardRun(GuardStyle::Game, "StorePopupHandler.CheckVideoAd", [&] {
        const bool available = IsAvailableVideoAd();
        TivraModule::Debugger::Log(std::string("StorePopupHandler.OnEnterPopup vadAvail : ") +
                                   (available ? "True" : "False"));
        // The size is unsigned, so with fewer than two rows the subtraction below would wrap round
        // to a huge index.
        if (items.size() < 2) throw TivraModule::ArgumentOutOfRangeException("items", "no free-coins row");
        if (engine::GameObject* row = Item(items.size() - 2)) row->SetActive(available);
    });
}

// Hides rows that no longer apply and never shows one. It reads the wallet and the stored reward
// date afresh, so callers must update those first.
void StorePopupHandler::ReArrangeItem() {
    TivraModule::GuardRun(GuardStyle::Game, "StorePopupHandler.ReArrangeItem", [&] {
        if (Store::Wallet::GetItemCount(kAdFree) >= 1 || Store::Coffero::IsRich()) Hide(0);
        if (Store::Wallet::GetItemCount(Store::Wallet::Coin2x) >= 1) Hide(1);
        if (!IsAvailableVideoAd()) Hide(7);
    });
}

void StorePopupHandler::UpdateNewIcon() {
    TivraModule::GuardRun(GuardStyle::Game, "StorePopupHandler.UpdateNewIcon", [&] {
        UpdateBadge(STORE_COIN2X_NEW_ICON_KEY, coin2xNewIcon);
        UpdateBadge(STORE_COIN10000_NEW_ICON_KEY, coin10000NewIcon);
    });
}

// Shows a badge on the day of the first visit and hides it from the next day on. That day is
// stored under the key on the first call.
void StorePopupHandler::UpdateBadge(const char* key, const engine::Ref<engine::GameObject>& badge) {
    const DateTime today = DateTime::Now().Date();
    const std::string stored = engine::PlayerPrefs::GetString(key, "");
    std::optional<DateTime> first;
    if (!stored.empty()) {
        first = DateTime::TryParseExact(stored, BadgeDatePattern);
        // Unreadable: as on a first visit, so one bad value does not fail every visit.
        if (!first)
            TivraModule::TivraLogger::LogError(fmt::format(
                "StorePopupHandler.UpdateNewIcon: \"{}\" of {} is not a date; stored anew", stored, key));
    }
    if (!first) {
        if (badge) badge->SetActive(true);
        engine::PlayerPrefs::SetString(key, today.ToString(BadgeDatePattern));
        engine::PlayerPrefs::Save();
        return;
    }
    // Both values are midnights, so the difference is in whole days: 0 on the first day shows the
    // badge, 1 on the next hides it. A device date set back gives a negative number and shows it
    // too.
    if (badge) badge->SetActive((today - *first).Days() < 1);
}

// Brings the text, the counter and the background width to the wallet's balance. With animate the
// number counts up and blinks; without it, the counter is only set to the balance as its next
// starting point.
void StorePopupHandler::UpdateCoin(bool animate) {
    TivraModule::GuardRun(GuardStyle::Game, "StorePopupHandler.UpdateCoin", [&] {
        const std::int32_t coins = Clamp32(Store::Wallet::GetItemCount(Store::Wallet::Coin));
        if (!coinText) throw TivraModule::NullReferenceException("StorePopupHandler.coinText");
        auto* count = coinText->gameObject()->GetComponent<CountAnimation>();
        if (animate) {
            if (count != nullptr) count->Do(coins, CoinCountSeconds, false, "", "N0");
            BlinkCoin();
        } else if (count != nullptr) {
            // Later counts run from the balance shown, not from 0.
            engine::Tweens::Kill(count->SequenceId());
            count->num = coins;
        }
        // Written in both cases, so a text without a CountAnimation still gets the new balance.
        Kit::ScreenKit::SetCodeText(coinText.Get(), Kit::NumberFormat::Grouped(coins));
        if (coinbg) {
            engine::Vector2 size = coinbg->sizeDelta();
            size.x = CoinBgWidth(coins);
            coinbg->SetSizeDelta(size);
        }
    });
}

void StorePopupHandler::BlinkCoin() {
    if (!coinText) return;
    const std::string id = BlinkId(this);
    // Ends a blink still running from an earlier change, so two fades don't work on the same text.
    engine::Tweens::Kill(id);
    engine::Ref<engine::Text> text = coinText;
    engine::Tweens::Fade(coinText.Get(), 0.0f, BlinkLegSeconds)
        .SetLoops(3, engine::LoopType::Yoyo)
        .SetId(id)
        .OnComplete([text] {
            if (text) text->SetColor(engine::Color{1, 1, 1, 1});
        });
}

// Sends nothing unless the play page is the current one, since the store can be open over other
// pages.
void StorePopupHandler::TellPlayPage() {
    if (!OnPlayPage()) return;
    Flow::MessageManager::Send(Flow::MessageKey::UpdateCoin, true);
    Flow::MessageManager::Send(Flow::MessageKey::RefreshBoardPosition);
}

// --- buttons ---------------------------------------------------------------------------------

void StorePopupHandler::OnClickBuyItem(const std::string& shopItemId) {
    TivraModule::GuardRun(GuardStyle::Game, "StorePopupHandler.OnClickBuyItem", [&] {
        TivraModule::KVSoundHelper::Play("button", false, 1.0f);
        const auto item = Store::CofferoInstance::Instance().GetShopItemByID(shopItemId);
        TivraModule::Assertion::Check(item.has_value(), "shopitem not found : " + shopItemId);
        if (!item) return;
        engine::Ref<StorePopupHandler> self(this);
        // Copied out because the purchase callback runs after this local item is gone.
        const std::string id = item->id;
        engine::Forget(Flow::Director::Purchase(id, [self, id](bool ok) {
            if (!ok) return;
            // The purchase can finish after the popup is destroyed, in which case the Ref tests
            // false and only a warning is logged.
            if (self)
                self->OnPurchased(id, ok);
            else
                TivraModule::TivraLogger::LogWarning("StorePopupHandler: bought " + id +
                                                     " after the store closed");
        }));
    });
}

void StorePopupHandler::OnPurchased(const std::string& shopItemId, bool ok) {
    if (!ok) return;
    TivraModule::GuardRun(GuardStyle::Game, "StorePopupHandler.OnPurchased", [&] {
        Flow::CofferoCustomLogger::SendIapLog("STOREPOPUP", shopItemId);
        const auto item = Store::CofferoInstance::Instance().GetShopItemByID(shopItemId);
        // The emptiness test must come first, as front() on an empty list is undefined. Ad-free
        // and double coins have rows that disappear once owned, hence the new arrangement.
        if (item && !item->rewards.empty()) {
            const std::string& first = item->rewards.front().itemId;
            if (first == kAdFree || first == Store::Wallet::Coin2x) ReArrangeItem();
        }
        TellPlayPage();
        UpdateCoin(true);
    });
    // Runs after any successful purchase, whichever item was bought.
    StopAds();
}

void StorePopupHandler::OnClickRestore() {
    TivraModule::GuardRun(GuardStyle::Game, "StorePopupHandler.OnClickRestore", [&] {
        TivraModule::KVSoundHelper::Play("button", false, 1.0f);
        engine::Ref<StorePopupHandler> self(this);
        engine::Forget(Flow::Director::Restore([self] {
            engine::PlayerPrefs::SetInt(RestoredKey, 1);
            TivraPlatform::Platform::SafeCallback([self] {
                // Only this step needs the popup; the ads and the play page are handled even if it
                // has closed in the meantime.
                if (self) self->ReArrangeItem();
                if (Store::Coffero::IsRich()) {
                    StopAds();
                    TellPlayPage();
                }
            });
        }));
    });
}

void StorePopupHandler::OnClickFreeCoins() {
    TivraModule::GuardRun(GuardStyle::Game, "StorePopupHandler.OnClickFreeCoins", [&] {
        TivraModule::KVSoundHelper::Play("button", false, 1.0f);
        // Asked again at the click, because the answer may have changed since the row was shown on
        // entry.
        if (!IsAvailableVideoAd()) return;
        TivraPlatform::Platform::SetRecoverPoint(std::string(RecoverPoint));
        // Numbers each show, and the callback carries its own number, so OnVideoClosed can tell a
        // repeated answer from a new one.
        const std::int32_t show = ++videoShow_;
        engine::Ref<StorePopupHandler> self(this);
        Ads::AdManager::ShowVideo(VideoZone, [self, show](Ads::Video::Result result) {
            if (self) self->OnVideoClosed(show, result);
        });
    });
}

void StorePopupHandler::OnVideoClosed(std::int32_t show, Ads::Video::Result result) {
    TivraModule::GuardRun(GuardStyle::Game, "StorePopupHandler.OnVideoClosed", [&] {
        // Each show pays at most once: a repeated answer is ignored.
        if (show <= videoShowAnswered_) {
            TivraModule::TivraLogger::LogWarning(
                fmt::format("StorePopupHandler: a repeated video close ({}) ignored", Ads::ToString(result)));
            return;
        }
        // Marked before the result is looked at, so a timeout uses up its show as well. After show
        // 1 is answered, a second close of show 1 fails the test 1 <= 1 and pays nothing, while
        // show 2 passes.
        videoShowAnswered_ = show;
        if (result == Ads::Video::Result::LOAD_TIMEOUT) {
            Navlor::PopupManager::Show(
                "CommonPopup",
                std::any(CommonPopupTexts(
                    "Load Fail", "Rewarded ads are \ncurrently unavailable.\nTry again 10 seconds later.",
                    "OK")),
                Navlor::CloseCallback());
            return;
        }
        // Any other result pays nothing and stores no date, so the offer stays open for another
        // try.
        if (result != Ads::Video::Result::COMPLETE_SHOW) return;
        Flow::CofferoCustomLogger::InventoryLog(Analytics::CofferoStatus::EARN_AD, "shop",
                                                Store::Wallet::Coin, FreeCoins);
        Store::Wallet::Gain(Store::Wallet::Coin, FreeCoins, "rewardad");
        // The size test keeps the unsigned subtraction from wrapping on a short list.
        if (!items.empty() && items.size() >= 2) Hide(items.size() - 2);
        // Starts the waiting time. It must be stored before ReArrangeItem, which reads this date
        // through IsAvailableVideoAd, and in the same pattern that method parses.
        engine::PlayerPrefs::SetString(VideoRewardDateKey, DateTime::Now().ToString(VideoDatePattern));
        engine::PlayerPrefs::Save();
        ReArrangeItem();
        TellPlayPage();
        UpdateCoin(true);
    });
}

// Closes with an empty value, just as escape does, so the opener can't tell the two apart.
void StorePopupHandler::OnClickClose() {
    ClosePopupWith(Name, std::any());
}

void StorePopupHandler::OnEscape() {
    ClosePopupWith(Name, std::any());
}

}  // namespace Screens
