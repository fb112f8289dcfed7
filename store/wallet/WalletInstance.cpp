/*
 * Keeps the player's item balances in items_ and moves them between memory, the saved preference
 * text, event subscribers and analytics. The constructor makes entries for the catalogue's
 * consumables, Load or LoadFromJson sets their counts through Apply, and Save writes them back
 * encrypted. Gain, Use and Refund update an entry, copy it and fire the changed event with the
 * copy; Gain and Use may then log analytics. Load or LoadFromJson has to come before Save, which
 * refuses while loaded_ is false, whereas WarnUnloaded only logs. A negative count means an
 * infinite supply, which ordinary gains and uses leave alone.
 */
#include "store/wallet/WalletInstance.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "analytics/ActionEventManager.h"
#include "analytics/AnalyticsHelper.h"
#include "analytics/actionevents/PriceEvents.h"
#include "engine/core/Console.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/util/JsonExtensions.h"
#include "store/wallet/StoreCryptoUtility.h"

namespace Store {

using engine::PlayerPrefs;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraLogger;

namespace {

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Callers widen to 64 bits before they add, so the sum cannot overflow, and the result is then
// brought into range: 5 - 8 gives 0. An infinite count must not come through here, as -1 would
// turn into 0.
std::int32_t ClampBalance(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, WalletInstance::MaxBalance));
}

// Integer text with optional blanks around it and a sign.
std::optional<std::int32_t> ParseIntText(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    // from_chars accepts a minus but no plus, so the plus is stepped over first: " +12 " reads as
    // 12.
    if (begin < end && text[begin] == '+') ++begin;
    std::int32_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data() + begin, text.data() + end, value);
    // The text has to be used up completely: "12x" stops at the x and gives none. Empty text and
    // "3000000000", which overflows, give none as well.
    if (ec != std::errc() || ptr != text.data() + end || begin == end) return std::nullopt;
    return value;
}

// A saved count: integers in range, numeric text, true/false, null as 0, fractions rounded
// half to even; none for anything else.
std::optional<std::int32_t> ToCount(const nlohmann::ordered_json& value) {
    if (value.is_null()) return 0;
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    // Tested before the signed branch because is_number_integer is also true for unsigned values.
    // Read as signed, 18446744073709551615 would become -1 and pass the range check.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(kInt32Max)) return std::nullopt;
        return static_cast<std::int32_t>(n);
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n < kInt32Min || n > kInt32Max) return std::nullopt;
        return static_cast<std::int32_t>(n);
    }
    if (value.is_number_float()) {
        // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. Rounding comes before the
        // range test, so 2147483647.4 still fits.
        const double rounded = std::nearbyint(value.get<double>());
        if (!std::isfinite(rounded) || rounded < static_cast<double>(kInt32Min) ||
            rounded > static_cast<double>(kInt32Max))
            return std::nullopt;
        return static_cast<std::int32_t>(rounded);
    }
    if (value.is_string()) return ParseIntText(value.get<std::string>());
    return std::nullopt;
}

// One hook for the whole process: SetBeforeSave assigns through this reference, and Save on
// whichever wallet runs it.
std::function<void()>& BeforeSave() {
    static std::function<void()> hook;
    return hook;
}

bool OutsideInt32(std::int64_t count) {
    return count < kInt32Min || count > kInt32Max;
}

}  // namespace

// Only the address of the context is kept, so it must outlive the wallet. Each entry is built from
// the id alone, so the catalogue's own count is not copied.
WalletInstance::WalletInstance(const CofferoInstance& cntx) : cntx_(&cntx) {
    for (const InventoryItem& item : cntx.inventoryItems())
        if (item.consumable) items_.push_back(InventoryItem(item.id));
}

// Gives a pointer into items_, or null. An append can move the elements, so the pointer must not
// be held across a push_back; callers that append take the address from back() afterwards.
InventoryItem* WalletInstance::Find(const std::string& id) {
    for (InventoryItem& item : items_)
        if (item.id == id) return &item;
    return nullptr;
}

void WalletInstance::WarnUnloaded() const {
    if (!loaded_) engine::Console::LogError("Accessing Unloaded Wallet");
}

std::optional<InventoryItem> WalletInstance::Get(const std::string& id) {
    return GuardRun(GuardStyle::ProfiledPlatform, "WalletInstance.Get",
                    [&]() -> std::optional<InventoryItem> {
                        WarnUnloaded();
                        InventoryItem* entry = Find(id);
                        if (!entry) return std::nullopt;
                        // A copy, so the caller cannot change the balance through it.
                        return *entry;
                    });
}

std::int64_t WalletInstance::GetItemCount(const std::string& id) {
    // 0 after a failure: a negative count would read as infinite.
    return GuardRun(GuardStyle::ProfiledPlatform, "WalletInstance.GetItemCount", std::int64_t{0},
                    [&]() -> std::int64_t {
                        WarnUnloaded();
                        InventoryItem* entry = Find(id);
                        return entry ? entry->count : 0;
                    });
}

void WalletInstance::LogItem(Analytics kind, const InventoryItem& entry, std::int32_t amount,
                             const std::string& where) {
    if (kind == Analytics::None) return;
    // Rounds to four decimals: 1.23456 becomes 12345.6, then 12346, then 1.2346.
    const float unitPrice = std::nearbyint(entry.unitPrice * 10000.0f) / 10000.0f;
    switch (kind) {
        case Analytics::Buy:
            ::Analytics::AnalyticsHelper::LogItemBuy(entry.id, amount, entry.count, where, unitPrice);
            break;
        case Analytics::Earn:
            ::Analytics::AnalyticsHelper::LogItemEarn(entry.id, amount, entry.count, where, unitPrice);
            break;
        case Analytics::Use:
            ::Analytics::AnalyticsHelper::LogItemUse(entry.id, amount, entry.count, where, unitPrice);
            break;
        case Analytics::None:
            break;
    }
    // Only the coin item feeds the price counters below; other items are done once their event is
    // logged.
    if (entry.id != ::Analytics::ActionEventManager::CoinInventoryId()) return;
    // A missing counter is logged and leaves the balance as changed.
    GuardRun(GuardStyle::ProfiledPlatform, "WalletInstance.AddCoinPrice", [&] {
        // Bought and earned coins share one counter, spent ones have the other.
        const char* key = kind == Analytics::Use ? "AEO_USEC" : "AEO_GETC";
        auto counter = ::Analytics::ActionEventManager::GetActionEventAs<::Analytics::CoinPriceEvent>(key);
        if (!counter)
            throw TivraModule::TivraException(std::string("WalletInstance: no coin price counter ") + key);
        // Adds the worth of the whole amount: 200 coins at 0.0025 add 0.5.
        counter->AddPrice(unitPrice * static_cast<float>(amount));
    });
}

bool WalletInstance::Gain(const std::string& inventoryItemId, std::int64_t count, const std::string& where) {
    // Refused up front because the amount is cast to 32 bits for analytics below. A negative count
    // within range passes and lowers the balance, at most down to 0.
    if (OutsideInt32(count)) {
        TivraLogger::LogWarning(fmt::format(
            "WalletInstance.Gain : the count {} of {} is outside 32 bits; refused", count, inventoryItemId));
        return false;
    }
    GuardRun(GuardStyle::ProfiledPlatform, "WalletInstance.Gain", [&] {
        WarnUnloaded();
        engine::Console::Log(fmt::format("wallet.Gain : {}  count:{}", inventoryItemId, count));
        InventoryItem* entry = Find(inventoryItemId);
        // An unknown id gets an entry of its own here, without a look at the catalogue; Apply, in
        // contrast, checks the catalogue first.
        if (!entry) {
            items_.push_back(InventoryItem(inventoryItemId));
            entry = &items_.back();
        }
        if (!entry->IsInfinite()) entry->count = ClampBalance(std::int64_t{entry->count} + count);
        // A copy: subscribers may change the list.
        const InventoryItem changed = *entry;
        // Subscribers get the count that was asked for, even when the clamp or an infinite entry
        // made the real change smaller. The resulting balance is in the copy.
        Wallet::FireItemChangedEvent(changed, count);
        // The origin text decides the kind: "iap" is a purchase, "restore" is not logged, and
        // everything else counts as earned.
        const Analytics kind = where == "iap"       ? Analytics::Buy
                               : where == "restore" ? Analytics::None
                                                    : Analytics::Earn;
        LogItem(kind, changed, static_cast<std::int32_t>(count), where);
    });
    return true;
}

bool WalletInstance::Gain(const ShopItem& newItem, const std::string& where) {
    GuardRun(GuardStyle::ProfiledPlatform, "WalletInstance.Gain", [&] {
        WarnUnloaded();
        engine::Console::Log("wallet.Gain : " + newItem.id);
        for (const ShopItem::Package& package : newItem.rewards) {
            // Looked up anew for each package, since an append or a subscriber in the previous
            // round may have moved the entries. Two packages of the same item therefore add up.
            InventoryItem* entry = Find(package.itemId);
            if (!entry) {
                items_.push_back(InventoryItem(package.itemId));
                entry = &items_.back();
            }
            // An infinite package replaces whatever balance there is with its negative count.
            // Adding it instead would take from the balance: 10 and -1 would give 9.
            if (package.IsInfinite())
                entry->count = package.count;
            else if (!entry->IsInfinite())
                entry->count = ClampBalance(std::int64_t{entry->count} + package.count);
            const InventoryItem changed = *entry;
            Wallet::FireItemChangedEvent(changed, package.count);
            // Here "recovery" counts as a purchase too, while Gain by id logs it as earned.
            const Analytics kind = (where == "iap" || where == "recovery") ? Analytics::Buy
                                   : where == "restore"                    ? Analytics::None
                                                                           : Analytics::Earn;
            LogItem(kind, changed, package.count, where);
        }
    });
    return true;
}

bool WalletInstance::Use(const std::string& id, std::int64_t count, const std::string& where) {
    // A negative count would raise the balance when subtracted, and one above 32 bits would not
    // survive the cast for analytics.
    if (count < 0 || count > kInt32Max) {
        TivraLogger::LogWarning(fmt::format(
            "WalletInstance.Use : the count {} of {} is not a count to take; refused", count, id));
        return false;
    }
    return GuardRun(GuardStyle::ProfiledPlatform, "WalletInstance.Use", false, [&] {
        WarnUnloaded();
        InventoryItem* entry = Find(id);
        if (!entry) {
            engine::Console::LogError("Wallet Error : Use of non-existing item [" + id + "]");
            return false;
        }
        if (entry->count == 0) return false;
        // An infinite supply is granted without a change, so neither the event nor analytics is
        // reached.
        if (entry->IsInfinite()) return true;
        entry->count = ClampBalance(std::int64_t{entry->count} - count);
        const InventoryItem changed = *entry;
        Wallet::FireItemChangedEvent(changed, -count);
        if (where == "iap") TivraModule::Assertion::Check(false, "WalletInstance.Use where is iap!!");
        // Subscribers have heard of the change by now; only the analytics entry is left out for
        // expired restores.
        if (where == "restore_expired") return true;
        LogItem(Analytics::Use, changed, static_cast<std::int32_t>(count), where);
        return true;
    });
}

bool WalletInstance::Refund(const ShopItem& newItem) {
    GuardRun(GuardStyle::ProfiledPlatform, "WalletInstance.Refund", [&] {
        WarnUnloaded();
        engine::Console::Log("wallet.Refund : " + newItem.id);
        for (const ShopItem::Package& package : newItem.rewards) {
            InventoryItem* entry = Find(package.itemId);
            // Nothing to take back for an item the wallet never held, so no entry is made and no
            // event is fired.
            if (!entry) continue;
            // A finite package is subtracted, down to 0 at most, and an infinite entry keeps its
            // supply. An infinite package cannot be subtracted, so the count goes back to the
            // catalogue's; without a catalogue record it stays as it is.
            if (!package.IsInfinite()) {
                if (!entry->IsInfinite())
                    entry->count = ClampBalance(std::int64_t{entry->count} - package.count);
            } else if (std::optional<InventoryItem> record = cntx_->GetInventoryItemByID(package.itemId)) {
                // As the catalogue holds it, a negative count included.
                entry->count = record->count;
            }
            const InventoryItem changed = *entry;
            // Widened before the sign is turned, so that even the lowest 32-bit count can be
            // negated without overflow.
            Wallet::FireItemChangedEvent(changed, -std::int64_t{package.count});
        }
    });
    return true;
}

std::optional<std::string> WalletInstance::ToJson() {
    return GuardRun(GuardStyle::ProfiledPlatform, "WalletInstance.ToJson",
                    [&]() -> std::optional<std::string> {
                        WarnUnloaded();
                        // One flat array in which ids and counts alternate, such as
                        // ["a",120,"b",3]. Apply reads it back in steps of two, so the two must
                        // change together.
                        nlohmann::ordered_json list = nlohmann::ordered_json::array();
                        for (const InventoryItem& item : items_) {
                            list.push_back(item.id);
                            list.push_back(item.count);
                        }
                        return list.dump();
                    });
}

bool WalletInstance::Save(bool ignorePrefsSave) {
    return GuardRun(GuardStyle::ProfiledPlatform, "WalletInstance.Save", false, [&] {
        // Before a load the entries hold only their starting values, and saving those would
        // overwrite the stored wallet.
        if (!loaded_) {
            engine::Console::LogError("Can't Save non initialized Wallet");
            return false;
        }
        std::optional<std::string> json = ToJson();
        if (!json) return false;
        std::optional<std::string> text = StoreCryptoUtility::Encrypt(json);
        if (!text || text->empty()) {
            TivraLogger::LogWarning(
                "WalletInstance.Save: Encryption failed. Saving as plain text as fallback.");
            // Plain JSON starts with "[", by which Load recognises it after Decrypt has given
            // nothing.
            text = json;
        }
        // The first call fetches the hook and the second runs it. The text is already built, so
        // balances the hook changes are not part of this save.
        if (BeforeSave()) BeforeSave()();
        PlayerPrefs::SetString(PrefsKey, *text);
        // A flush that did not reach the disk is not a save.
        if (!ignorePrefsSave) return PlayerPrefs::Save();
        // The text is only set in the preferences at this point; the caller has to flush them.
        return true;
    });
}

void WalletInstance::SetBeforeSave(std::function<void()> hook) {
    BeforeSave() = std::move(hook);
}

void WalletInstance::KeepUnreadable(const std::string& stored) {
    // The first unreadable copy wins. A later failure is logged but must not replace it, since the
    // earlier text may be the one holding the player's items.
    if (PlayerPrefs::HasKey(CorruptKey)) {
        TivraLogger::LogDataFailure(std::string("Wallet: the saved \"") + PrefsKey +
                                    "\" cannot be read; an earlier unreadable copy stays under \"" +
                                    CorruptKey + "\"; starting from the starting balances");
        return;
    }
    PlayerPrefs::SetString(CorruptKey, stored);
    TivraLogger::LogDataFailure(std::string("Wallet: the saved \"") + PrefsKey +
                                "\" cannot be read; kept under \"" + CorruptKey +
                                "\"; starting from the starting balances");
}

bool WalletInstance::Load() {
    return GuardRun(GuardStyle::ProfiledPlatform, "WalletInstance.Load", false, [&] {
        // Set before the balances are applied, so subscribers that read or save the wallet during
        // the events do not meet an unloaded one.
        loaded_ = true;
        const std::string stored = PlayerPrefs::GetStringChecked(PrefsKey, "");
        std::optional<std::string> text = StoreCryptoUtility::Decrypt(stored);
        bool unreadable = false;
        if (!text || text->empty()) {
            // Finds the first character that is not a blank, which tells a plain JSON save from
            // damaged ciphertext: "[" is not in the Base64 alphabet.
            const auto first = std::find_if_not(stored.begin(), stored.end(),
                                                [](unsigned char c) { return std::isspace(c) != 0; });
            if (stored.empty()) {
                TivraLogger::LogWarning(
                    "Data is corrupted or encrypted with a different key. Resetting inventory.");
                // Nothing is stored, so there is nothing to keep aside and unreadable stays false.
                text = "[]";
            } else if (first != stored.end() && *first == '[') {
                text = stored;
            } else {
                TivraLogger::LogWarning(
                    "Data is corrupted or encrypted with a different key. Resetting inventory.");
                text = "[]";
                unreadable = true;
            }
        }
        std::optional<std::vector<nlohmann::ordered_json>> list =
            TivraPlatform::JsonExtensions::arrayListFromJson(*text);
        if (!list) {
            list.emplace();
            // Covers text that was deciphered or plain but is still no list. The empty list put in
            // its place lets Apply finish normally and fire the loading-done event.
            unreadable = unreadable || !stored.empty();
        }
        // Kept before anything else is saved, so the next save cannot drop the player's items.
        if (unreadable) KeepUnreadable(stored);
        Apply(list, true);
        return true;
    });
}

bool WalletInstance::LoadFromJson(const std::string& json, bool ignoreChangedEvent) {
    return GuardRun(GuardStyle::ProfiledPlatform, "WalletInstance.LoadFromJson", false, [&] {
        loaded_ = true;
        // Text that gives no list leaves the balances untouched: Apply then warns and fires only
        // the loading-done event. Unlike Load, this keeps no copy of the text.
        Apply(TivraPlatform::JsonExtensions::arrayListFromJson(json), !ignoreChangedEvent);
        return true;
    });
}

void WalletInstance::Apply(const std::optional<std::vector<nlohmann::ordered_json>>& list, bool raiseEvents) {
    if (!list) {
        engine::Console::LogWarning("Error loading wallet_inventory");
        Wallet::FireLoadingDoneEvent();
        return;
    }
    // Cleared by a missing or unreadable count, and the final loading-done event is then not
    // fired. An id the catalogue does not know leaves it set.
    bool whole = true;
    for (std::size_t i = 0; i < list->size(); i += 2) {
        const nlohmann::ordered_json& idValue = (*list)[i];
        const std::string id = idValue.is_string() ? idValue.get<std::string>() : std::string();
        // With ["a",5,"b"] the first round sets a to 5, and the second, at index 2, finds no count
        // and ends the loop.
        if (i + 1 >= list->size()) {
            TivraLogger::LogError("Wallet.Load : the item " + idValue.dump() + " has no count");
            whole = false;
            break;
        }
        std::optional<std::int32_t> count = ToCount((*list)[i + 1]);
        if (!count) {
            // Skipped alone: the later pairs still apply.
            TivraLogger::LogError("Wallet.Load : the count " + (*list)[i + 1].dump() + " of " +
                                  idValue.dump() + " cannot be read; the pair is skipped");
            whole = false;
            continue;
        }
        // An id that is not a string skips the search and goes to the catalogue check below as
        // empty text.
        InventoryItem* entry = idValue.is_string() ? Find(id) : nullptr;
        if (!entry) {
            // An id without an entry is added only if the catalogue knows it; otherwise the pair
            // is dropped and the next one is read.
            if (!cntx_->GetInventoryItemByID(id)) {
                engine::Console::LogWarning("Wallet.Load ItemID Not Found : " + id);
                continue;
            }
            items_.push_back(InventoryItem(id));
            entry = &items_.back();
        }
        // Set as read and not clamped, so that a saved negative count stays infinite. If an id
        // comes twice, the later pair wins.
        entry->count = *count;
        const InventoryItem changed = *entry;
        // The amount reported is the full loaded count, not the difference from the earlier
        // balance.
        if (raiseEvents) Wallet::FireItemChangedEvent(changed, *count);
    }
    if (whole) Wallet::FireLoadingDoneEvent();
}

std::vector<InventoryItem> WalletInstance::inventory() {
    WarnUnloaded();
    // Returned by value, so the caller's list does not follow later changes.
    return items_;
}

bool WalletInstance::hasNonConsumable() {
    return std::any_of(items_.begin(), items_.end(),
                       [](const InventoryItem& item) { return !item.consumable && item.count > 0; });
}

std::optional<bool> WalletInstance::MigrationFromBalanceToInventory(const std::string& inventoryItemId) {
    GuardRun(GuardStyle::ProfiledPlatform, "WalletInstance.MigrationFromBalanceToInventory", [&] {
        // The mark makes the move happen once; without it, an old balance would be added again
        // whenever the new one had dropped to 0.
        if (PlayerPrefs::GetInt(MigratedKey, 0) != 0) {
            TivraLogger::Log("MigrationFromBalanceToInventory : already migrated");
            return;
        }
        // The entry must already exist. When it does not, the exception leaves before the mark is
        // set, so a later call can still migrate.
        InventoryItem* entry = Find(inventoryItemId);
        if (!entry) {
            TivraModule::Assertion::Check(
                false,
                "MigrationFromBalanceToInventory : you must prepare Inventory Item at Context _ Id : " +
                    inventoryItemId);
            throw TivraModule::TivraException("MigrationFromBalanceToInventory : no entry " +
                                              inventoryItemId);
        }
        // A balance already in the wallet is kept and the old one is not added, yet the mark is
        // still set below.
        if (entry->count != 0) {
            TivraLogger::Log(
                "MigrationFromBalanceToInventory : inventoryItemId Already exist _ now count is : " +
                std::to_string(entry->count));
        } else {
            if (!entry->consumable)
                TivraModule::Assertion::Check(
                    false, "MigrationFromBalaceToInventory : plz set GameMoney's consumable to true ");
            entry->count =
                ClampBalance(std::int64_t{entry->count} + PlayerPrefs::GetInt(Wallet::WalletBalanceKey, 0));
        }
        // The mark and the balance reach the disk in one commit: the old balance moves once.
        PlayerPrefs::SetInt(MigratedKey, 1);
        // The wallet must be loaded by now, since Save writes nothing for an unloaded one.
        Save(false);
    });
    return true;
}

}  // namespace Store
