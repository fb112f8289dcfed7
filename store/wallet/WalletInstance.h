#pragma once
// One wallet: the balance of every catalogue item the player holds, saved as one preference
// entry, "wallet_inventory" (see StoreCryptoUtility for its form). Every change raises the
// facade's change events and, by the reason given, logs item analytics and feeds the coin
// value counters ("AEO_GETC", "AEO_USEC"). Main thread only.
//
// Counts are 32-bit. A finite balance stays within 0..2147483646, so no gain or use ever
// overflows, goes negative or turns into the infinite marker; an infinite entry (2147483647
// or negative) keeps its balance unless an infinite reward sets it.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/CofferoInstance.h"
#include "store/Wallet.h"

namespace Store {

class WalletInstance final : public IWalletPort {
  public:
    static constexpr const char* PrefsKey = "wallet_inventory";
    // Where a stored text that could not be read is kept (the first such text only).
    static constexpr const char* CorruptKey = "wallet_inventory.corrupt";
    // Set once the older single balance was moved into the wallet.
    static constexpr const char* MigratedKey = "wallet_balance_migrated";
    static constexpr std::int32_t MaxBalance = 2147483646;

    // Unloaded, holding the consumable catalogue items at their starting balances.
    explicit WalletInstance(const CofferoInstance& cntx);

    bool loaded() const override { return loaded_; }
    bool RaisesOwnEvents() const override { return true; }

    std::optional<InventoryItem> Get(const std::string& id) override;
    // 0 for an item not held, and after a caught failure.
    std::int64_t GetItemCount(const std::string& id) override;
    // A count outside 32 bits is refused with a warning; otherwise Success (true).
    bool Gain(const std::string& inventoryItemId, std::int64_t count, const std::string& where) override;
    bool Gain(const ShopItem& newItem, const std::string& where) override;
    // False for an item not held, a zero balance or a count outside 0..2^31-1; a use of more
    // than the balance empties it and answers true (callers check the balance first).
    bool Use(const std::string& id, std::int64_t count, const std::string& where) override;
    bool Refund(const ShopItem& newItem) override;
    bool Save(bool ignorePrefsSave) override;
    // Reads "wallet_inventory"; true.
    bool Load();
    bool LoadFromJson(const std::string& json, bool ignoreChangedEvent) override;
    std::optional<std::string> ToJson() override;
    std::vector<InventoryItem> inventory() override;
    bool hasNonConsumable() override;
    // Once for good: adds "wallet_balance" to the item while it is empty, sets the mark and
    // saves both together; later calls change nothing.
    std::optional<bool> MigrationFromBalanceToInventory(const std::string& inventoryItemId) override;

    // Runs inside every Save right before the wallet text is written, so what it writes to
    // the preferences reaches the disk in the same commit (the store's granted transactions).
    static void SetBeforeSave(std::function<void()> hook);

  private:
    InventoryItem* Find(const std::string& id);
    void WarnUnloaded() const;
    // Applies id/count pairs; false when some pair could not be applied.
    void Apply(const std::optional<std::vector<nlohmann::ordered_json>>& list, bool raiseEvents);
    void KeepUnreadable(const std::string& stored);
    enum class Analytics { None, Buy, Earn, Use };
    static void LogItem(Analytics kind, const InventoryItem& entry, std::int32_t amount,
                        const std::string& where);

    const CofferoInstance* cntx_;
    std::vector<InventoryItem> items_;
    bool loaded_ = false;
};

}  // namespace Store
