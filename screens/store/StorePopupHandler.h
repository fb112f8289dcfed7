#pragma once
// "StorePopup": the in-game shop. Rows for remove ads, double coins, coin packs, free coins
// for a rewarded video and a coin bundle, each purchase row with a live price label; the
// coin balance on its pill, whose width follows the count; "NEW" badges on two rows until
// the day after the first visit. Purchases and restores go through the director's flows;
// the popup hides the rows that no longer apply, pays the video reward and tells the play
// page when coins changed. It closes with no result.
#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/tasks/Routine.h"
#include "engine/tasks/RoutineGenerator.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "navigation/core/PopupHandler.h"
#include "store/CofferoScriptable.h"

namespace Screens {

// The price label of one purchase row; its object is named after the row's shop item id.
class StorePirceTextHandler : public engine::Behaviour {
  public:
    static constexpr double FirstRefreshSeconds = 0.1;
    static constexpr double RefreshSeconds = 0.5;

    engine::Ref<engine::Text> priceText;

    // The shop item named by the label's object, looked up on first use and kept (none
    // when the catalogue has no such item; not looked up again).
    const std::optional<Store::ShopItem>& ShopInfo();
    // The label becomes the item's display price, white space trimmed.
    void SetUpPriceText();

    // "priceText": a reference to the label (default: the Text on this object).
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    engine::RoutineGenerator Refresh();

    bool looked_ = false;
    std::optional<Store::ShopItem> shopInfo_;
    engine::RoutineHandle refresh_;
};

class StorePopupHandler : public Navlor::CanvasPopupHandler {
  public:
    static constexpr const char* Name = "StorePopup";
    static constexpr const char* STORE_COIN2X_NEW_ICON_KEY = "store_coin2x_new_icon_key";
    static constexpr const char* STORE_COIN10000_NEW_ICON_KEY = "store_coin10000_new_icon_key";
    static constexpr const char* VideoRewardDateKey = "videoRewardDate";
    static constexpr const char* RestoredKey = "KorvanePlatform.Coffero.Restored";
    static constexpr const char* None = "none";
    static constexpr const char* BadgeDatePattern = "yyyy/MM/dd";
    static constexpr const char* VideoDatePattern = "yyyy/MM/dd HH:mm:ss";
    static constexpr const char* VideoZone = "rvzone";
    static constexpr const char* RecoverPoint = "videoad";
    static constexpr std::int32_t FreeCoins = 50;
    static constexpr float CoinCountSeconds = 1.3f;
    static constexpr float BlinkLegSeconds = 0.5f;
    // The coin pill: 83 wide for one digit, 21 more per digit, at most 230.
    static constexpr float CoinBgBase = 83.0f;
    static constexpr float CoinBgPerDigit = 21.0f;
    static constexpr float CoinBgMax = 230.0f;

    engine::Ref<engine::GameObject> coin2xNewIcon;
    engine::Ref<engine::GameObject> coin10000NewIcon;
    std::vector<engine::Ref<engine::GameObject>> items;
    engine::Ref<engine::Text> coinText;
    engine::Ref<engine::RectTransform> coinbg;
    engine::Ref<engine::GameObject> restoreButton;

    // The parameter is ignored.
    void OnWillEnter(const std::any& param) override;
    void OnEscape() override;

    void OnClickBuyItem(const std::string& shopItemId);
    void OnClickFreeCoins();
    void OnClickRestore();
    void OnClickClose();

    // Whether the free-coins video may be offered now.
    static bool IsAvailableVideoAd();
    // The coin pill's width for a count (0 takes the width of 1).
    static float CoinBgWidth(std::int64_t count);

    void CheckVideoAd();
    void ReArrangeItem();
    void UpdateNewIcon();
    void UpdateCoin(bool animate);

    // "coin2xNewIcon", "coin10000NewIcon", "items" (array), "coinText", "coinbg",
    // "restoreButton".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;

  private:
    engine::GameObject* Item(std::size_t index) const;
    void Hide(std::size_t index);
    // One badge; false when its stored date does not parse (stored anew, shown).
    void UpdateBadge(const char* key, const engine::Ref<engine::GameObject>& badge);
    void BlinkCoin();
    void OnPurchased(const std::string& shopItemId, bool ok);
    void OnRestored();
    void OnVideoClosed(std::int32_t show, Ads::Video::Result result);
    static void TellPlayPage();

    std::int32_t videoShow_ = 0;
    std::int32_t videoShowAnswered_ = 0;
};

}  // namespace Screens
