#pragma once
// The store-economy log: every change of coins and items and every real-money purchase as a
// "Coffero" row of nine values; the rows of one operation (an exchange, a purchase and what it
// grants) share one transaction id. The public calls are also kept in a short journal, each
// under the transaction id it was sent with, so what the game called can be read back.
// Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "analytics/commonlog/CofferoStage.h"

namespace Analytics {

enum class CofferoStatus : std::int32_t { USE = 1, EARN = 2, EARN_AD = 3, EARN_IAP = 4, BUY = 5 };
// "Use", "Earn", "Earn_ad", "Earn_iap", "Buy".
const char* ToString(CofferoStatus status);

// The standard places of a change (callers may pass their own); logged in lower case.
struct CofferoWhere {
    static constexpr const char* SHOP = "shop";
    static constexpr const char* MAINSCENE = "mainscene";
    static constexpr const char* PACKAGESCENE = "packagescene";
    static constexpr const char* LEVELSCENE = "levelscene";
    static constexpr const char* PLAYSCENE = "playscene";
    static constexpr const char* TEAMSCENE = "teamscene";
    static constexpr const char* READY = "ready";
    static constexpr const char* CLEAR = "clear";
    static constexpr const char* FAIL = "fail";
    static constexpr const char* LIFE = "life";
    static constexpr const char* SYNC = "sync";
    static constexpr const char* QUEST = "quest";
    static constexpr const char* DAILY_REWARD = "daily_reward";
    static constexpr const char* CONTINUE_1 = "continue_1";
    static constexpr const char* CONTINUE_2 = "continue_2";
    static constexpr const char* CONTINUE_3 = "continue_3";
    static constexpr const char* EVENT_UNLOCK = "EVENT_UNLOCK";
    static constexpr const char* EVENT_SURPRISE = "EVENT_SURPRISE";
    static constexpr const char* IAP_BEGINNER = "IAP_BEGINNER";
    static constexpr const char* IAP_WEEKEND = "IAP_WEEKEND";
    static constexpr const char* IAP_DONTGIVEUP1 = "IAP_DONTGIVEUP1";
    static constexpr const char* IAP_DONTGIVEUP2 = "IAP_DONTGIVEUP2";
    static constexpr const char* SEASON_SUMMER_CHALLENGEREWARD = "SEASON_SUMMER_CHALLENGEREWARD";
    static constexpr const char* SEASON_SUMMER_NIGHT = "SEASON_SUMMER_NIGHT";
    static constexpr const char* SEASON_SUMMER_SERIA = "SEASON_SUMMER_SERIA";
    static constexpr const char* NOTIFICATION = "notification";
    static constexpr const char* DAILY = "daily";
    static constexpr const char* CONTINUE = "continue";
    static constexpr const char* IAP = "iap";
    static constexpr const char* BANK = "bank";
    static constexpr const char* PREMIUMPASS = "premiumpass";
    static constexpr const char* SEASON = "season";
    static constexpr const char* EVENT = "event";
    static constexpr const char* WELCOME = "welcome";
    static constexpr const char* ETC = "etc";
    static constexpr const char* EVENT_DAILYFREE7 = "EVENT_DAILYFREE7";
    static constexpr const char* EVENT_FREEBOOSTER = "EVENT_FREEBOOSTER";
};

struct CofferoRecord {
    std::string transactionId;
    std::string call;  // e.g. "InventoryLog(Use, playscene, coin, 100)"
};

class CofferoLogger {
  public:
    // Purchases logged on this device (a preference; setting it flushes the store).
    static constexpr const char* PurchasingCountKey = "COFFEROLOG.V9";
    static std::int32_t PurchasingCount();
    static void SetPurchasingCount(std::int32_t count);

    // One change as its own transaction.
    static void InventoryLog(CofferoStatus status, const std::string& where, const std::string& itemId,
                             std::int32_t count);
    // USE of the first item, then EARN of the second, as one transaction.
    static void ExchangeLog(const std::string& where, const std::string& useItemId, std::int32_t useCount,
                            const std::string& earnItemId, std::int32_t earnCount);
    // EARN_AD, then USE, of the same item and count, as one transaction.
    static void ExchangeLogByAd(const std::string& where, const std::string& itemId, std::int32_t count);
    // A completed purchase of a catalogue shop item: "Buy", then one "Earn_iap" per reward.
    static void SendIapLog(const std::string& where, const std::string& shopItemId);

    // Adds or replaces an item's unit value.
    static void SetValue(const std::string& itemId, float value);
    static std::map<std::string, float> Values();
    static void SetAlias(const std::string& itemId, const std::string& alias);
    // The alias, or the id itself.
    static std::string GetAlias(const std::string& itemId);
    // Unit value times count; 0 without a value.
    static float GetTotalPrice(const std::string& itemId, std::int32_t count);

    // The last public calls, oldest first (at most 1,000).
    static std::vector<CofferoRecord> Journal();
    static void ResetForTests();

  private:
    friend class CofferoTransactionLogger;
    static void Record(std::string transactionId, std::string call);
};

// One economy transaction: the rows it sends share its id.
class CofferoTransactionLogger {
  public:
    // Takes a new GUID text as its id.
    CofferoTransactionLogger();
    const std::string& transactionId() const { return transactionId_; }
    // Total price from the unit value, count held from the wallet.
    void SendInventoryLog(CofferoStatus status, const std::string& where, const std::string& itemId,
                          std::int32_t count);
    // Parses the price text (invariant); an unparsable one sends nothing (error line).
    void SendBuyLog(const std::string& where, const std::string& shopItemId, const std::string& shopItemPriceString);
    void SendLog(CofferoStatus status, const std::string& where, const std::string& itemId, std::int32_t count,
                 float totalPrice, std::int64_t totalCount);

  private:
    friend class CofferoLogger;
    void InventoryRow(CofferoStatus status, const std::string& where, const std::string& itemId, std::int32_t count);
    std::string transactionId_;
};

}  // namespace Analytics
