/*
 * Passes store-economy records on to the analytics loggers when a switch allows it, and answers
 * with a status code. The record methods share Forward, which tests the switch inside the guard.
 * InitLogItemValues and SetFirstStage bypass it, so prices and the stage name are set even while
 * logging is off. The switch and the loaded catalogue live together in one State reached through
 * S.
 */
#include "flow/logging/CofferoCustomLogger.h"

#include "engine/core/TestResets.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace Flow {

using Analytics::CofferoLogger;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

namespace {
struct State {
    bool isLogEnable = true;
    std::shared_ptr<const Store::CofferoScriptable> catalogue;
};
// Built on first use, which also adds the test reset once.
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Flow::CofferoCustomLogger", &CofferoCustomLogger::ResetForTests);
    static State state;
    return state;
}

// Runs one record call behind the switch. A record held back by the switch still answers Success,
// so a caller cannot tell it from one that was sent. The callers' lambdas may capture their
// arguments by reference because the call finishes before the status is returned.
template <typename F>
std::int32_t Forward(const char* name, F&& call) {
    return GuardRun(GuardStyle::Game, name, TivraConstants::Fail, [&] {
        if (S().isLogEnable) call();
        return TivraConstants::Success;
    });
}
}  // namespace

bool CofferoCustomLogger::IsLogEnable() {
    return S().isLogEnable;
}

void CofferoCustomLogger::SetLogEnable(bool enable) {
    S().isLogEnable = enable;
}

std::int32_t CofferoCustomLogger::InitLogItemValues() {
    return GuardRun(GuardStyle::Game, "InitLogItemValues", TivraConstants::Fail, [&] {
        // A failed load leaves the pointer null, so the next call tries again; a successful one is
        // kept and not repeated.
        if (!S().catalogue)
            S().catalogue = Store::CofferoScriptable::Load(Store::CofferoScriptable::AssetName);
        if (!S().catalogue)
            throw TivraModule::TivraException(
                std::string("CofferoCustomLogger.InitLogItemValues: no asset ") +
                Store::CofferoScriptable::AssetName);
        // Runs on each successful call, also when the catalogue was already held, so calling again
        // sets the prices anew.
        for (const Store::InventoryItem& item : S().catalogue->inventoryItems)
            CofferoLogger::SetValue(item.id, item.unitPrice);
        return TivraConstants::Success;
    });
}

std::int32_t CofferoCustomLogger::InventoryLog(Analytics::CofferoStatus status, const std::string& where,
                                               const std::string& itemId, std::int32_t count) {
    return Forward("InventoryLog", [&] { CofferoLogger::InventoryLog(status, where, itemId, count); });
}

std::int32_t CofferoCustomLogger::SendIapLog(const std::string& where, const std::string& shopItemId) {
    return Forward("SendIapLog", [&] { CofferoLogger::SendIapLog(where, shopItemId); });
}

std::int32_t CofferoCustomLogger::ExchangeLog(const std::string& where, const std::string& useItemId,
                                              std::int32_t useCount, const std::string& earnItemId,
                                              std::int32_t earnCount) {
    return Forward("ExchangeLog",
                   [&] { CofferoLogger::ExchangeLog(where, useItemId, useCount, earnItemId, earnCount); });
}

std::int32_t CofferoCustomLogger::AdExchangeLog(const std::string& where, const std::string& useItemId,
                                                std::int32_t useCount, const std::string& earnItemId,
                                                std::int32_t earnCount) {
    return Forward("AdExchangeLog", [&] {
        // Created inside the forwarded call, so no transaction is opened while the switch is off.
        // The use is sent before the reward; if the first record throws, the second is not sent.
        Analytics::CofferoTransactionLogger transaction;
        transaction.SendInventoryLog(Analytics::CofferoStatus::USE, where, useItemId, useCount);
        transaction.SendInventoryLog(Analytics::CofferoStatus::EARN_AD, where, earnItemId, earnCount);
    });
}

std::int32_t CofferoCustomLogger::SetFirstStage(const std::string& currentLevel) {
    // Calls the guard directly, since Forward would skip the stage name while the switch is off.
    return GuardRun(GuardStyle::Game, "SetFirstStage", TivraConstants::Fail, [&] {
        Analytics::CofferoStage::SetStageName(currentLevel);
        return TivraConstants::Success;
    });
}

// The returned pointer shares ownership, so a caller's catalogue stays alive after ResetForTests
// lets go of it.
std::shared_ptr<const Store::CofferoScriptable> CofferoCustomLogger::Catalogue() {
    return S().catalogue;
}

void CofferoCustomLogger::ResetForTests() {
    // A fresh State brings back the defaults, and the next InitLogItemValues has to load the
    // catalogue again.
    S() = State{};
}

}  // namespace Flow
