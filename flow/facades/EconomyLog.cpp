/*
 * Hands economy events to a replaceable callback and drops them while it is empty. Two helpers
 * stand beside that path: one names a source, the other sorts an item string into coin or none.
 */
#include "flow/facades/EconomyLog.h"

#include <utility>

#include "engine/core/TestResets.h"

namespace Flow {

namespace {
EconomyLog::Port& Current() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Flow::EconomyLog", &EconomyLog::ResetForTests);
    static EconomyLog::Port port;
    return port;
}
}  // namespace

std::string ToString(LOG_FROM from) {
    // Having no default lets compilers warn about an unlisted enumerator; a value outside the list
    // falls through to its number.
    switch (from) {
        case LOG_FROM::TUTORIAL:
            return "TUTORIAL";
        case LOG_FROM::DAILY_REWARD:
            return "DAILY_REWARD";
        case LOG_FROM::USE_WASTE_BASKET:
            return "USE_WASTE_BASKET";
        case LOG_FROM::CLEAR_REWARD:
            return "CLEAR_REWARD";
        case LOG_FROM::USE_UNDO:
            return "USE_UNDO";
        case LOG_FROM::USE_HAMMER:
            return "USE_HAMMER";
        case LOG_FROM::UNLOCK_3_BLOCKS_MODE:
            return "UNLOCK_3_BLOCKS_MODE";
        case LOG_FROM::UNLOCK_ROTATE_LOCK:
            return "UNLOCK_ROTATE_LOCK";
        case LOG_FROM::UX_FREE_ITEM:
            return "UX_FREE_ITEM";
    }
    return std::to_string(static_cast<std::int32_t>(from));
}

void EconomyLog::SendEconomyLog(LOG_FROM from, const std::string& item, std::int32_t quantity) {
    // The copy outlives a SetPort made from inside the callback.
    Port port = Current();
    if (port) port(from, item, quantity);
}

LOG_ITEM EconomyLog::GetItem(const std::string& value) {
    std::string lower = value;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');  // invariant: ASCII only
    // A substring match: "GoldCoins" is lowered to "goldcoins" and gives COIN, while an empty
    // string gives NONE.
    return lower.find("coin") != std::string::npos ? LOG_ITEM::COIN : LOG_ITEM::NONE;
}

void EconomyLog::SetPort(Port port) {
    Current() = std::move(port);
}

}  // namespace Flow
