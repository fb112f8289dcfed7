/*
 * Turns one item movement into an "Economy" event with a source name, a direction and a signed
 * value. The developer-cheat setting decides whether it is printed to the console or sent to
 * analytics, and both ways answer Success.
 */
#include "flow/logging/EconomyLogService.h"

#include <fmt/format.h>

#include "analytics/AnalyticsHelper.h"
#include "engine/core/Console.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "platform/profile/Profile.h"

namespace Flow {

using TivraModule::TivraConstants;

std::int32_t EconomyLogService::SendEconomyLog(LOG_FROM from, const std::string& item,
                                               std::int32_t quantity) {
    return TivraModule::GuardRun(TivraModule::GuardStyle::Game, "SendEconomyLog", TivraConstants::Fail, [&] {
        // Zero counts as incoming. Coins keep their sign and are multiplied by the price, while
        // other items are negated: at 0.25 a coin, -8 coins give direction 0 and value -2, and 3
        // of another item give direction 1 and value -3.
        const std::int32_t direction = quantity >= 0 ? 1 : 0;
        // Negated as a float: the lowest integer has no positive counterpart.
        const float value = EconomyLog::GetItem(item) == LOG_ITEM::COIN
                                ? EconomyLog::Price(LOG_ITEM::COIN) * static_cast<float>(quantity)
                                : -static_cast<float>(quantity);
        const std::string name = ToString(from);
        if (TivraPlatform::Profile::IsEnableCheat()) {
            // The parentheses matter: braces would build a two-character string instead of 49
            // dashes.
            const std::string rule(49, '-');
            engine::Console::Log(rule);
            engine::Console::Log(
                fmt::format("==== Economy : {} / {} / {} / {}", name, item, direction, value));
            engine::Console::Log(rule);
            return TivraConstants::Success;
        }
        Analytics::AnalyticsHelper::LogEvent("Economy", name, item, direction, value);
        return TivraConstants::Success;
    });
}

}  // namespace Flow
