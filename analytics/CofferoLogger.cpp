#include "analytics/CofferoLogger.h"

#include <fmt/format.h>

#include "engine/core/TestResets.h"
#include "engine/prefs/PlayerPrefs.h"
#include "platform/util/Guid.h"

namespace Analytics {

namespace {
struct State {
    std::vector<CofferoRecord> journal;
    std::map<std::string, float> values;
};
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::CofferoLogger", &CofferoLogger::ResetForTests);
    static State state;
    return state;
}
}  // namespace

const char* ToString(CofferoStatus status) {
    switch (status) {
        case CofferoStatus::USE:
            return "Use";
        case CofferoStatus::EARN:
            return "Earn";
        case CofferoStatus::EARN_AD:
            return "Earn_ad";
        case CofferoStatus::EARN_IAP:
            return "Earn_iap";
        case CofferoStatus::BUY:
            return "Buy";
    }
    return "Unknown";
}

void CofferoLogger::InventoryLog(CofferoStatus status, const std::string& where, const std::string& itemId,
                                 std::int32_t count) {
    Record(TivraPlatform::Guid::NewGuidText(),
           fmt::format("InventoryLog({}, {}, {}, {})", ToString(status), where, itemId, count));
}

void CofferoLogger::ExchangeLog(const std::string& where, const std::string& useItemId, std::int32_t useCount,
                                const std::string& earnItemId, std::int32_t earnCount) {
    Record(TivraPlatform::Guid::NewGuidText(),
           fmt::format("ExchangeLog({}, {}, {}, {}, {})", where, useItemId, useCount, earnItemId, earnCount));
}

void CofferoLogger::SendIapLog(const std::string& where, const std::string& shopItemId) {
    Record(TivraPlatform::Guid::NewGuidText(), fmt::format("SendIapLog({}, {})", where, shopItemId));
}

void CofferoLogger::SetValue(const std::string& itemId, float value) {
    S().values[itemId] = value;
    Record("", fmt::format("SetValue({}, {})", itemId, value));
}

std::map<std::string, float> CofferoLogger::Values() {
    return S().values;
}

std::vector<CofferoRecord> CofferoLogger::Journal() {
    return S().journal;
}

void CofferoLogger::ResetForTests() {
    S() = State{};
}

void CofferoLogger::Record(std::string transactionId, std::string call) {
    S().journal.push_back({std::move(transactionId), std::move(call)});
}

CofferoTransactionLogger::CofferoTransactionLogger() : transactionId_(TivraPlatform::Guid::NewGuidText()) {}

void CofferoTransactionLogger::SendInventoryLog(CofferoStatus status, const std::string& where,
                                                const std::string& itemId, std::int32_t count) {
    CofferoLogger::Record(transactionId_, fmt::format("SendInventoryLog({}, {}, {}, {})", ToString(status),
                                                      where, itemId, count));
}

void CofferoStage::SetStageName(const std::string& stageName) {
    engine::PlayerPrefs::SetString(Key, stageName);
    engine::PlayerPrefs::Save();
}

std::string CofferoStage::GetStageName() {
    return engine::PlayerPrefs::GetString(Key);
}

}  // namespace Analytics
