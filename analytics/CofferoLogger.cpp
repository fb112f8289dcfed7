/*
 * Builds the text rows of the store-economy log and hands them to LogHelper. Each static logging
 * call opens its own transaction object, notes one journal entry under that object's id, then
 * sends its rows through InventoryRow or SendBuyLog, which both end in SendLog. Unit values and
 * aliases are looked up when a row is sent, so they have to be set beforehand; an item without
 * them is logged with price 0 and its own id. Those two maps and the journal live in memory, while
 * the purchase count is kept in the preferences and outlasts the run.
 */
#include "analytics/CofferoLogger.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "analytics/commonlog/CommonLogFormat.h"
#include "analytics/commonlog/LogHelper.h"
#include "analytics/hub/AnalyticsConstants.h"
#include "engine/core/TestResets.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/KorvaneDebugger.h"
#include "platform/util/Guid.h"
#include "store/CofferoInstance.h"
#include "store/Wallet.h"

namespace Analytics {

namespace {

constexpr std::size_t JournalLimit = 1000;

struct State {
    std::deque<CofferoRecord> journal;
    std::map<std::string, float> inventoryValues;
    std::map<std::string, std::string> inventoryAliases;
};
// The first call also registers ResetForTests with the engine's test resets, so a run that never
// touches this state registers nothing.
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::CofferoLogger", &CofferoLogger::ResetForTests);
    static State state;
    return state;
}

// Changes ASCII letters only and ignores the locale, so "EVENT_UNLOCK" becomes "event_unlock" on
// every device and the bytes of UTF-8 text stay as they are.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A float in the invariant form: blanks around, a sign, a point, an exponent; nothing else.
std::optional<float> ParsePrice(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    bool negative = false;
    // The sign is taken off by hand because from_chars does not accept a leading '+'.
    if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
        negative = text[begin] == '-';
        ++begin;
    }
    // Once the sign is gone, the number must start with a digit or a point. This turns away a
    // second sign ("+-5") and the words "inf" and "nan", which from_chars would otherwise read.
    // The cast matters because isdigit is undefined for a negative char.
    if (begin == end || !(std::isdigit(static_cast<unsigned char>(text[begin])) || text[begin] == '.'))
        return std::nullopt;
    float value = 0;
    auto [ptr, ec] = std::from_chars(text.data() + begin, text.data() + end, value, std::chars_format::general);
    // Reading must end exactly at the trimmed end: " +4.99 " gives 4.99, but "1,000" stops at the
    // comma and "4.99 USD" at the blank, so both are refused. A number outside the float range
    // comes back as an error code and is refused too.
    if (ec != std::errc() || ptr != text.data() + end || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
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
    // Reached only by a number cast to the enum that matches none of its names.
    return "Unknown";
}

// --- the static logger ---

std::int32_t CofferoLogger::PurchasingCount() {
    return engine::PlayerPrefs::GetInt(PurchasingCountKey, 0);
}

void CofferoLogger::SetPurchasingCount(std::int32_t count) {
    engine::PlayerPrefs::SetInt(PurchasingCountKey, count);
    // Flushed at once, so the count is not left waiting for a later save.
    engine::PlayerPrefs::Save();
}

void CofferoLogger::InventoryLog(CofferoStatus status, const std::string& where, const std::string& itemId,
                                 std::int32_t count) {
    CofferoTransactionLogger transaction;
    Record(transaction.transactionId(),
           fmt::format("InventoryLog({}, {}, {}, {})", ToString(status), where, itemId, count));
    transaction.InventoryRow(status, where, itemId, count);
}

void CofferoLogger::ExchangeLog(const std::string& where, const std::string& useItemId, std::int32_t useCount,
                                const std::string& earnItemId, std::int32_t earnCount) {
    CofferoTransactionLogger transaction;
    Record(transaction.transactionId(),
           fmt::format("ExchangeLog({}, {}, {}, {}, {})", where, useItemId, useCount, earnItemId, earnCount));
    // Both rows come from the same transaction object and therefore carry the same id.
    transaction.InventoryRow(CofferoStatus::USE, where, useItemId, useCount);
    transaction.InventoryRow(CofferoStatus::EARN, where, earnItemId, earnCount);
}

void CofferoLogger::ExchangeLogByAd(const std::string& where, const std::string& itemId, std::int32_t count) {
    CofferoTransactionLogger transaction;
    Record(transaction.transactionId(), fmt::format("ExchangeLogByAd({}, {}, {})", where, itemId, count));
    transaction.InventoryRow(CofferoStatus::EARN_AD, where, itemId, count);
    transaction.InventoryRow(CofferoStatus::USE, where, itemId, count);
}

void CofferoLogger::SendIapLog(const std::string& where, const std::string& shopItemId) {
    CofferoTransactionLogger transaction;
    Record(transaction.transactionId(), fmt::format("SendIapLog({}, {})", where, shopItemId));
    const std::optional<Store::ShopItem> shopItem = Store::CofferoInstance::Instance().GetShopItemByID(shopItemId);
    // An id the shop does not know stays in the journal but sends no row and leaves the purchase
    // count alone.
    if (!shopItem) return;
    const std::int32_t count = PurchasingCount();
    // Raised before any row goes out, because SendLog reads the count back for each purchase row:
    // with 4 stored, the Buy row and all its Earn_iap rows carry 5. At the largest int32 it stays
    // put instead of overflowing.
    SetPurchasingCount(count < std::numeric_limits<std::int32_t>::max() ? count + 1 : count);
    transaction.SendBuyLog(where, shopItemId, shopItem->price);
    for (const Store::ShopItem::Package& reward : shopItem->rewards)
        transaction.InventoryRow(CofferoStatus::EARN_IAP, where, reward.itemId, reward.count);
}

void CofferoLogger::SetValue(const std::string& itemId, float value) {
    S().inventoryValues[itemId] = value;
    // Belongs to no transaction, hence the empty id.
    Record("", fmt::format("SetValue({}, {})", itemId, value));
}

std::map<std::string, float> CofferoLogger::Values() {
    return S().inventoryValues;
}

void CofferoLogger::SetAlias(const std::string& itemId, const std::string& alias) {
    S().inventoryAliases[itemId] = alias;
}

std::string CofferoLogger::GetAlias(const std::string& itemId) {
    auto it = S().inventoryAliases.find(itemId);
    return it == S().inventoryAliases.end() ? itemId : it->second;
}

float CofferoLogger::GetTotalPrice(const std::string& itemId, std::int32_t count) {
    auto it = S().inventoryValues.find(itemId);
    // Looked up by the item's own id, not its alias. A unit value of 0.5 with a count of 3 gives
    // 1.5, which the row shows as "1.50".
    return it == S().inventoryValues.end() ? 0.0f : it->second * static_cast<float>(count);
}

std::vector<CofferoRecord> CofferoLogger::Journal() {
    return {S().journal.begin(), S().journal.end()};
}

void CofferoLogger::ResetForTests() {
    // The purchase count is a preference and is not cleared here.
    S() = State{};
}

void CofferoLogger::Record(std::string transactionId, std::string call) {
    auto& journal = S().journal;
    journal.push_back({std::move(transactionId), std::move(call)});
    // One entry goes in per call, so dropping a single one is enough to hold the limit: the
    // 1,001st pushes out the oldest.
    if (journal.size() > JournalLimit) journal.pop_front();
}

// --- one transaction ---

CofferoTransactionLogger::CofferoTransactionLogger() : transactionId_(TivraPlatform::Guid::NewGuidText()) {}

void CofferoTransactionLogger::SendInventoryLog(CofferoStatus status, const std::string& where,
                                                const std::string& itemId, std::int32_t count) {
    // The journal entry is made here and not in InventoryRow, so an exchange that sends two rows
    // through InventoryRow still leaves one entry.
    CofferoLogger::Record(transactionId_, fmt::format("SendInventoryLog({}, {}, {}, {})", ToString(status), where,
                                                      itemId, count));
    InventoryRow(status, where, itemId, count);
}

void CofferoTransactionLogger::InventoryRow(CofferoStatus status, const std::string& where,
                                            const std::string& itemId, std::int32_t count) {
    // The wallet is read at this moment, so the row shows the count held when the log call is
    // made, whether or not the change has been applied by then.
    SendLog(status, where, itemId, count, CofferoLogger::GetTotalPrice(itemId, count),
            Store::Wallet::GetItemCount(itemId));
}

void CofferoTransactionLogger::SendBuyLog(const std::string& where, const std::string& shopItemId,
                                          const std::string& shopItemPriceString) {
    const std::optional<float> price = ParsePrice(shopItemPriceString);
    if (!price) {
        Korvane::Diagnostics::Debugger::Error("Cannot Parse shopItemPriceString: " + where + ", " + shopItemId +
                                              ", " + shopItemPriceString);
        return;
    }
    // A shop item has no wallet count; the smallest int32 stands in for it and SendLog turns it
    // into "0".
    SendLog(CofferoStatus::BUY, where, shopItemId, 1, *price, std::numeric_limits<std::int32_t>::min());
}

void CofferoTransactionLogger::SendLog(CofferoStatus status, const std::string& where, const std::string& itemId,
                                       std::int32_t count, float totalPrice, std::int64_t totalCount) {
    // Only Buy and Earn_iap rows carry the purchase count; the others send 0 in that place.
    const bool purchase = status == CofferoStatus::BUY || status == CofferoStatus::EARN_IAP;
    // The order of these values is the layout of the row. The alias replaces the id only here,
    // after price and wallet count were found by the real id, and a negative total count is sent
    // as 0.
    LogHelper::Log(Constants::CofferoInfoEventName,
                   {transactionId_, ToString(status), Lower(where), CofferoStage::StageName(),
                    CofferoLogger::GetAlias(itemId), fmt::format("{}", count),
                    CommonLogFormat::InvariantFixed2(totalPrice), fmt::format("{}", std::max<std::int64_t>(totalCount, 0)),
                    fmt::format("{}", purchase ? CofferoLogger::PurchasingCount() : 0)});
}

}  // namespace Analytics
