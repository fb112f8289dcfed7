#pragma once
// The "Economy" log of coin sources and sinks, over a replaceable port; silent until the
// flow subsystem installs its logger.
#include <cstdint>
#include <functional>
#include <string>

namespace Flow {

// The source of an economy entry; its member name is what gets logged.
enum class LOG_FROM : std::int32_t {
    TUTORIAL = 0,
    DAILY_REWARD = 1,
    USE_WASTE_BASKET = 2,
    CLEAR_REWARD = 3,
    USE_UNDO = 4,
    USE_HAMMER = 5,
    UNLOCK_3_BLOCKS_MODE = 6,
    UNLOCK_ROTATE_LOCK = 7,
    UX_FREE_ITEM = 8,
};

// The member name, or the number as text for a value outside the enumeration.
std::string ToString(LOG_FROM from);

enum class LOG_ITEM : std::int32_t { NONE = 0, COIN = 1 };

class EconomyLog {
  public:
    using Port = std::function<void(LOG_FROM from, const std::string& item, std::int32_t quantity)>;

    static void SendEconomyLog(LOG_FROM from, const std::string& item, std::int32_t quantity);
    // COIN when the lower-case id contains "coin", else NONE.
    static LOG_ITEM GetItem(const std::string& value);
    // The unit value of an item: 0.25 for a coin, 0 for anything else.
    static float Price(LOG_ITEM item) { return item == LOG_ITEM::COIN ? 0.25f : 0.0f; }
    // Empty restores the silent default.
    static void SetPort(Port port);
    static void ResetForTests() { SetPort({}); }
};

}  // namespace Flow
