/*
 * Loads the player's inbox, claims entries through replaceable ports and pays them into the
 * wallet. A claim is first written to the preferences under its account, and it stays there until
 * it is refused or until the wallet saves after the entries were gained. The next load compares
 * that record with the inbox and pays what was claimed but never saved. The expected order is
 * therefore claim, then ItemInfo::Gain for each entry, then Wallet::Save, with the set of granted
 * ids linking the last two steps.
 */
#include "store/YulenHelper.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <utility>

#include "engine/core/Console.h"
#include "engine/core/TestResets.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "store/CofferoInstance.h"
#include "store/Wallet.h"

namespace Store {

using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {

constexpr const char* ParticipantName = "YulenHelper.PendingClaim";

struct Ports {
    YulenHelper::LoadPort load;
    YulenHelper::ReceivePort receive;
    YulenHelper::ClaimPort claim;
    YulenHelper::AccountPort account;
};
Ports& Current() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Store::YulenHelper", &YulenHelper::ResetForTests);
    static Ports ports;
    return ports;
}

// Entries granted since the wallet's last save; they leave the record in its next save.
std::set<std::string>& Granted() {
    static std::set<std::string> granted;
    return granted;
}

// The pending claims: account id -> entries, in claim order.
using Pending = std::vector<std::pair<std::string, YulenHelper::Items>>;

Pending ReadPending() {
    Pending pending;
    if (!engine::PlayerPrefs::HasKey(YulenHelper::PendingClaimKey)) return pending;
    const std::string text = engine::PlayerPrefs::GetStringChecked(YulenHelper::PendingClaimKey, "");
    try {
        const nlohmann::ordered_json tree = nlohmann::ordered_json::parse(text);
        for (const auto& account : tree.at("accounts"))
            pending.emplace_back(account.at("accountId").get<std::string>(),
                                 account.at("entries").get<YulenHelper::Items>());
    } catch (const std::exception& failure) {
        engine::Console::LogDataFailure(std::string("YulenHelper: the pending claim under ") +
                                        YulenHelper::PendingClaimKey + " does not read: " + failure.what());
        // Drops the accounts read before the failure too, so the caller gets the whole record or
        // an empty one.
        pending.clear();
    }
    return pending;
}

// Written, not flushed.
void WritePending(const Pending& pending) {
    nlohmann::ordered_json accounts = nlohmann::ordered_json::array();
    for (const auto& [accountId, entries] : pending)
        if (!entries.empty()) accounts.push_back({{"accountId", accountId}, {"entries", entries}});
    // With nothing left to write the key itself goes, and ReadPending then returns early.
    if (accounts.empty())
        engine::PlayerPrefs::DeleteKey(YulenHelper::PendingClaimKey);
    else
        engine::PlayerPrefs::SetString(YulenHelper::PendingClaimKey,
                                       nlohmann::ordered_json{{"accounts", accounts}}.dump());
}

// Looks through all accounts, since the granted ids carry no account. A list left empty here is
// skipped by WritePending.
void RemoveEntries(Pending& pending, const std::set<std::string>& ids) {
    for (auto& [accountId, entries] : pending)
        std::erase_if(entries, [&](const ItemInfo& entry) { return ids.count(entry._id) > 0; });
}

void AddEntries(const std::string& accountId, const YulenHelper::Items& items) {
    Pending pending = ReadPending();
    auto it = std::find_if(pending.begin(), pending.end(), [&](const auto& p) { return p.first == accountId; });
    // Takes the iterator that insert returns, because growing the vector invalidates the old one.
    if (it == pending.end()) it = pending.insert(pending.end(), {accountId, {}});
    for (const ItemInfo& item : items) {
        // An id already on record keeps its first entry: claiming a and b when a is recorded adds
        // only b. A repeated claim is therefore owed once.
        const bool known = std::any_of(it->second.begin(), it->second.end(),
                                       [&](const ItemInfo& e) { return e._id == item._id; });
        if (!known) it->second.push_back(item);
    }
    WritePending(pending);
    engine::PlayerPrefs::Save();  // on the disk before the claim leaves
}

void DropEntries(const std::set<std::string>& ids, bool flush) {
    Pending pending = ReadPending();
    RemoveEntries(pending, ids);
    WritePending(pending);
    if (flush) engine::PlayerPrefs::Save();
}

// Runs inside Wallet::Save, before the port writes, and leaves the flush to that save. Flushing
// here would open a gap in which a killed run has neither the record nor the saved payment.
void ApplyGranted() {
    if (Granted().empty()) return;
    DropEntries(Granted(), false);
    Granted().clear();
}

bool InCatalogue(const ItemInfo& entry) {
    if (entry.type == "shop") return CofferoInstance::Instance().GetShopItemByID(entry.itemId).has_value();
    if (entry.type == "inventory") return CofferoInstance::Instance().GetInventoryItemByID(entry.itemId).has_value();
    return false;
}

// Pays what a killed run claimed but did not save; drops what the inbox still offers.
void Settle(const std::string& accountId, const YulenHelper::Items& inbox) {
    Pending pending = ReadPending();
    auto it = std::find_if(pending.begin(), pending.end(), [&](const auto& p) { return p.first == accountId; });
    if (it == pending.end() || it->second.empty()) return;
    std::set<std::string> offered;
    for (const ItemInfo& item : inbox) offered.insert(item._id);
    std::set<std::string> dropped;
    YulenHelper::Items owed;
    for (const ItemInfo& entry : it->second) {
        // An entry still offered can be claimed again, so paying it here could pay it twice. With
        // a and b on record and only a in the inbox, a is dropped, and b is paid if the catalogue
        // knows it.
        if (offered.count(entry._id) > 0 || !InCatalogue(entry))
            dropped.insert(entry._id);
        else
            owed.push_back(entry);
    }
    TivraLogger::Log(fmt::format("YulenHelper: settling a pending claim: {} to pay, {} dropped", owed.size(),
                                 dropped.size()));
    // Flushes only when nothing is owed; otherwise the wallet save below is left to commit the
    // change.
    DropEntries(dropped, owed.empty());
    if (owed.empty()) return;
    // Gain marks each id as granted, and the save below then takes it off the record.
    for (const ItemInfo& entry : owed) entry.Gain();
    Wallet::Save(false);
}

// One claim: the record first, then the request; a refusal clears the record.
engine::Task<bool> Claim(YulenHelper::Items entries, bool single) {
    std::vector<std::string> ids;
    for (const ItemInfo& entry : entries) ids.push_back(entry._id);
    const Ports ports = Current();
    const std::optional<std::string> account = ports.account ? ports.account() : std::nullopt;
    if (account) AddEntries(*account, entries);
    ClaimAnswer answer = ClaimAnswer::NoAnswer;
    // The claim port wins when both are set. The receive port answers only yes or no, so its false
    // counts as a refusal and clears the record. With neither port the answer stays NoAnswer and
    // the result is false.
    if (ports.claim) {
        engine::Task<ClaimAnswer> claim = ports.claim(ids, single);
        answer = co_await claim;
    } else if (ports.receive) {
        engine::Task<bool> receive = ports.receive(entries);
        const bool taken = co_await receive;
        answer = taken ? ClaimAnswer::Accepted : ClaimAnswer::Refused;
    }
    // With no answer the server may have taken it: the record stays for the next load.
    if (account && answer == ClaimAnswer::Refused) DropEntries(std::set<std::string>(ids.begin(), ids.end()), true);
    // An accepted claim keeps its record here; it leaves only after the entries are gained and the
    // wallet is saved.
    co_return answer == ClaimAnswer::Accepted;
}

}  // namespace

std::int32_t ItemInfo::Gain() const {
    return TivraModule::GuardRun(GuardStyle::Game, "ItemInfo.Gain", TivraConstants::Fail, [this] {
        // Handled, paid or not: the entry leaves the pending claim with the wallet's save.
        Granted().insert(_id);
        // Without this registration a paid entry would stay on record, and a later load could pay
        // it again. Repeating it adds no second participant, because the name replaces the earlier
        // one.
        Wallet::SetSaveParticipant(ParticipantName, &ApplyGranted);
        TivraLogger::Log("------- ItemInfo.Gain : type : " + type);
        // A negative count would make Wallet::Gain take items away.
        if (itemCount < 0) {
            TivraLogger::LogWarning("ItemInfo.Gain: negative itemCount, skipped : " + ToString());
            return TivraConstants::Success;
        }
        if (type == "shop") {
            std::optional<ShopItem> shopItem = CofferoInstance::Instance().GetShopItemByID(itemId);
            if (!shopItem) {
                TivraLogger::LogWarning("wrong itemId (shop item) : " + itemId);
                return TivraConstants::Success;
            }
            // Grants the whole shop item once per count: an itemCount of 3 for an item that
            // rewards 100 coins adds 100 three times.
            for (std::int32_t i = 0; i < itemCount; ++i) Wallet::Gain(*shopItem, GainReason);
        } else if (type == "inventory") {
            Wallet::Gain(itemId, itemCount, GainReason);
        } else {
            TivraLogger::LogWarning("not support type : " + type);
        }
        return TivraConstants::Success;
    });
}

std::string ItemInfo::ToString() const {
    return fmt::format("{} / {} / {} / {} / {} / {}", _id, type, itemId, itemCount, inGameNotiTitle, inGameNotiMsg);
}

engine::Task<std::optional<YulenHelper::Items>> YulenHelper::LoadItems() {
    // A copy: the ports may be replaced while the answer is pending.
    const Ports ports = Current();
    if (!ports.load) co_return std::nullopt;
    engine::Task<std::optional<Items>> answer = ports.load();
    std::optional<Items> items = co_await answer;
    // No list skips settling, but an empty list does not: an empty inbox offers nothing, so each
    // entry recorded for the account is owed if the catalogue knows it.
    if (items && ports.account) {
        const std::optional<std::string> account = ports.account();
        if (account) {
            const Items inbox = *items;
            TivraModule::GuardRun(GuardStyle::Game, "YulenHelper.Settle", [&] { Settle(*account, inbox); });
        }
    }
    co_return items;
}

engine::Task<bool> YulenHelper::ReceiveMultipleItems(Items items) {
    return Claim(std::move(items), false);
}

engine::Task<bool> YulenHelper::ReceiveMultipleItemsById(std::vector<std::string> itemIds) {
    Items entries;
    for (std::string& id : itemIds) {
        ItemInfo entry;
        entry._id = std::move(id);
        entries.push_back(std::move(entry));
    }
    return Claim(std::move(entries), false);
}

engine::Task<bool> YulenHelper::ReceiveItem(std::string itemId) {
    // Runs during the call itself, not when the task is awaited, since this is a plain function
    // that returns the task of Claim. It must come before the id is moved away.
    TivraModule::Assertion::Check(!itemId.empty(), "YulenHelper :: ReceiveItem :: itemId is null or empty");
    ItemInfo entry;
    entry._id = std::move(itemId);
    return Claim(Items{std::move(entry)}, true);
}

engine::Task<bool> YulenHelper::ReceiveItem(ItemInfo itemInfo) {
    TivraModule::Assertion::Check(!itemInfo._id.empty(), "YulenHelper :: ReceiveItem :: itemId is null or empty");
    return Claim(Items{std::move(itemInfo)}, true);
}

std::optional<std::string> YulenHelper::GetTitle(const Items& items) {
    return TivraModule::GuardRun(GuardStyle::Game, "YulenHelper.GetTitle", std::optional<std::string>{}, [&] {
        // Checked first because front() on an empty vector is undefined.
        if (items.empty()) throw TivraModule::ArgumentException("YulenHelper.GetTitle: no items", "items");
        const std::string& title = items.front().inGameNotiTitle;
        return std::optional<std::string>(title.empty() ? GetDefaultTitle() : title);
    });
}

// Puts the first item's message above the list of all items: the message "Hi" with 2 of a shop
// item named Pack gives "Hi", a line break and "- [shop] Pack : 2".
std::optional<std::string> YulenHelper::GetDescription(const Items& items) {
    return TivraModule::GuardRun(GuardStyle::Game, "YulenHelper.GetDescription", std::optional<std::string>{}, [&] {
        if (items.empty()) throw TivraModule::ArgumentException("YulenHelper.GetDescription: no items", "items");
        const std::string& message = items.front().inGameNotiMsg;
        return std::optional<std::string>((message.empty() ? std::string() : message + "\n") +
                                          GetDefaultDescription(items));
    });
}

std::string YulenHelper::GetDefaultDescription(const Items& items) {
    std::string text;
    for (const ItemInfo& item : items)
        text += fmt::format("- [{}] {} : {}\n", item.type, item.itemName, item.itemCount);
    return text;
}

// A running load or claim keeps the ports it copied at its start, so a new port serves later calls
// only.
void YulenHelper::SetLoadPort(LoadPort port) {
    Current().load = std::move(port);
}

void YulenHelper::SetReceivePort(ReceivePort port) {
    Current().receive = std::move(port);
}

void YulenHelper::SetClaimPort(ClaimPort port) {
    Current().claim = std::move(port);
}

void YulenHelper::SetAccountPort(AccountPort port) {
    Current().account = std::move(port);
}

void YulenHelper::ResetForTests() {
    Current() = Ports{};
    Granted().clear();
    // Removes the callback as well, or later wallet saves would still run ApplyGranted. The record
    // in the preferences is left alone.
    Wallet::SetSaveParticipant(ParticipantName, {});
}

}  // namespace Store
