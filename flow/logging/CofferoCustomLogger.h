#pragma once
// The game's switchable gate in front of the store-economy log, and the loader of the
// catalogue's unit prices into it. Every operation answers a status and never throws.
#include <cstdint>
#include <memory>
#include <string>

#include "analytics/CofferoLogger.h"
#include "store/CofferoScriptable.h"

namespace Flow {

class CofferoCustomLogger {
  public:
    // On from the start; nothing in the game turns it off.
    static bool IsLogEnable();
    static void SetLogEnable(bool enable);

    // Loads the catalogue once and sets each inventory item's unit value, in order; fails
    // (no values set) when there is no catalogue.
    static std::int32_t InitLogItemValues();
    static std::int32_t InventoryLog(Analytics::CofferoStatus status, const std::string& where,
                                     const std::string& itemId, std::int32_t count);
    static std::int32_t SendIapLog(const std::string& where, const std::string& shopItemId);
    static std::int32_t ExchangeLog(const std::string& where, const std::string& useItemId,
                                    std::int32_t useCount, const std::string& earnItemId,
                                    std::int32_t earnCount);
    // A Use and an Earn_ad record under one transaction.
    static std::int32_t AdExchangeLog(const std::string& where, const std::string& useItemId,
                                      std::int32_t useCount, const std::string& earnItemId,
                                      std::int32_t earnCount);
    // Sets the economy stage name whatever the switch says.
    static std::int32_t SetFirstStage(const std::string& currentLevel);

    // The catalogue held since the first successful load, or null.
    static std::shared_ptr<const Store::CofferoScriptable> Catalogue();
    // Switch on, catalogue forgotten.
    static void ResetForTests();
};

}  // namespace Flow
