#pragma once
// Stand-ins of the store-economy log: the records it would send are kept in one journal,
// each under the transaction id it was sent with, with the unit values set for pricing.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Analytics {

enum class CofferoStatus : std::int32_t { USE = 1, EARN = 2, EARN_AD = 3, EARN_IAP = 4, BUY = 5 };
// "Use", "Earn", "Earn_ad", "Earn_iap", "Buy".
const char* ToString(CofferoStatus status);

struct CofferoRecord {
    std::string transactionId;
    std::string call;  // e.g. "InventoryLog(Use, playscene, coin, 100)"
};

class CofferoLogger {
  public:
    static void InventoryLog(CofferoStatus status, const std::string& where, const std::string& itemId,
                             std::int32_t count);
    static void ExchangeLog(const std::string& where, const std::string& useItemId, std::int32_t useCount,
                            const std::string& earnItemId, std::int32_t earnCount);
    static void SendIapLog(const std::string& where, const std::string& shopItemId);
    // Adds or replaces an item's unit value.
    static void SetValue(const std::string& itemId, float value);
    static std::map<std::string, float> Values();

    static std::vector<CofferoRecord> Journal();
    static void ResetForTests();

  private:
    friend class CofferoTransactionLogger;
    static void Record(std::string transactionId, std::string call);
};

// One economy transaction: the records it sends share its id.
class CofferoTransactionLogger {
  public:
    // Takes a new GUID text as its id.
    CofferoTransactionLogger();
    const std::string& transactionId() const { return transactionId_; }
    void SendInventoryLog(CofferoStatus status, const std::string& where, const std::string& itemId,
                          std::int32_t count);

  private:
    std::string transactionId_;
};

class CofferoStage {
  public:
    static constexpr const char* Key = "COFFERO_STAGE_NAME_KEY";
    // Writes the name and saves the preference store.
    static void SetStageName(const std::string& stageName);
    static std::string GetStageName();
};

}  // namespace Analytics
