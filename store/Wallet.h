#pragma once
// The player's inventory as the whole application reaches it ("coin", "coin2x"): the facade
// over the current wallet, a replaceable port. The store's WalletInstance (store/wallet) is the
// real one; the default is an in-memory wallet starting empty, which keeps nothing between
// runs (tests and the game until the store context installs its own). The in-memory wallet's
// counts never go below 0 and saturate instead of overflowing.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "store/CofferoScriptable.h"

namespace Store {

class IWalletPort {
  public:
    virtual ~IWalletPort() = default;
    virtual std::int64_t GetItemCount(const std::string& id) = 0;
    // Adds count (negative takes away); false when refused.
    virtual bool Gain(const std::string& id, std::int64_t count, const std::string& where) = 0;
    // Takes count away when the balance covers it; false otherwise.
    virtual bool Use(const std::string& id, std::int64_t count, const std::string& where) = 0;
    // Writes the counts; with false the preference store is flushed too; true only when they
    // were written. A port that keeps nothing answers false.
    virtual bool Save(bool ignorePrefsSave) {
        (void)ignorePrefsSave;
        return false;
    }

    // What a port without entries of its own answers (the in-memory wallet and test doubles):
    // the facade raises the change events for those after each change that went through.
    virtual bool RaisesOwnEvents() const { return false; }
    // Whether the port's counts were loaded from a save (replacing a loaded wallet saves it).
    virtual bool loaded() const { return false; }
    virtual std::optional<InventoryItem> Get(const std::string& id) {
        const std::int64_t count = GetItemCount(id);
        if (count == 0) return std::nullopt;
        InventoryItem item;
        item.id = id;
        item.count = count > InfiniteCount ? InfiniteCount : static_cast<std::int32_t>(count);
        return item;
    }
    // Grants each reward in order.
    virtual bool Gain(const ShopItem& newItem, const std::string& where) {
        for (const ShopItem::Package& reward : newItem.rewards) Gain(reward.itemId, reward.count, where);
        return true;
    }
    virtual bool Refund(const ShopItem& newItem) {
        for (const ShopItem::Package& reward : newItem.rewards) {
            const std::int64_t balance = GetItemCount(reward.itemId);
            if (reward.count > 0)
                Gain(reward.itemId, -std::min<std::int64_t>(balance, reward.count), "refund");
        }
        return true;
    }
    virtual std::vector<InventoryItem> inventory() { return {}; }
    virtual bool hasNonConsumable() { return false; }
    virtual bool LoadFromJson(const std::string& json, bool ignoreChangedEvent) {
        (void)json;
        (void)ignoreChangedEvent;
        return false;
    }
    virtual std::optional<std::string> ToJson() { return std::nullopt; }
    // None: the facade's own migration over GetItemCount and Gain.
    virtual std::optional<bool> MigrationFromBalanceToInventory(const std::string& inventoryItemId) {
        (void)inventoryItemId;
        return std::nullopt;
    }
};

// Refusals are logged as warnings and change nothing. It keeps nothing between runs: Save
// answers false with a warning naming the counts that were not saved.
class MemoryWallet : public IWalletPort {
  public:
    std::int64_t GetItemCount(const std::string& id) override;
    bool Gain(const std::string& id, std::int64_t count, const std::string& where) override;
    bool Use(const std::string& id, std::int64_t count, const std::string& where) override;
    bool Save(bool ignorePrefsSave) override;
    using IWalletPort::Gain;

  private:
    std::map<std::string, std::int64_t, std::less<>> counts_;
};

class Wallet {
  public:
    static constexpr const char* Coin = "coin";
    static constexpr const char* Coin2x = "coin2x";

    // The current wallet, or null (after the console error "Wallet.current is null").
    static std::shared_ptr<IWalletPort> current();
    // A current wallet exists and is loaded.
    static bool IsValid();

    static std::int64_t GetItemCount(const std::string& id);
    // The current wallet's entry, or none.
    static std::optional<InventoryItem> Get(const std::string& id);
    static bool Gain(const std::string& inventoryItemId, std::int64_t count, const std::string& where);
    // Grants every reward of the shop item.
    static bool Gain(const ShopItem& newItem, const std::string& where);
    // True when it paid.
    static bool Use(const std::string& inventoryItemId, std::int64_t count, const std::string& where);
    // Takes a shop item's rewards back.
    static bool Refund(const ShopItem& newItem);
    static std::vector<InventoryItem> inventory();
    // Some non-consumable entry has a balance above 0.
    static bool hasNonConsumable();
    static bool LoadFromJson(const std::string& json, bool ignoreChangedEvent);
    static std::optional<std::string> ToJson();

    // Raised after a change that went through: the item and its new count.
    static engine::Event<const std::string&, std::int64_t>& OnItemChanged();
    // Raised right after OnItemChanged: the item and the change of its count (for a load, the
    // loaded balance).
    static engine::Event<const std::string&, std::int64_t>& itemChangedCallback();
    // Raised at the end of a load that applied its whole list.
    static engine::Event<>& loadingDoneCallback();
    // Both change events for the entry; nothing without a current wallet.
    static std::int32_t FireItemChangedEvent(const InventoryItem& item, std::int64_t count);
    static std::int32_t FireLoadingDoneEvent();

    // Key of the coin balance older versions kept outside the wallet.
    static constexpr const char* WalletBalanceKey = "wallet_balance";
    // Moves that balance into the item. The in-memory wallet adds it while the item's count is
    // still 0 and leaves the preference (true when something was added); the store's wallet
    // does it once for good (see WalletInstance).
    static bool MigrationFromBalanceToInventory(const std::string& inventoryItemId);

    // Writes the wallet (with false also flushing the preference store); true when written.
    // Every call is recorded with its argument, in order.
    static bool Save(bool ignorePrefsSave = false);
    static const std::vector<bool>& SaveCalls();
    // Runs inside every Save, right before the wallet is written, so what it writes to the
    // preferences reaches the disk in the wallet's own commit (one per name; empty removes).
    static void SetSaveParticipant(const std::string& name, std::function<void()> participant);

    // Replaces the current wallet, first saving the previous one when it is loaded. Null
    // restores a fresh in-memory wallet.
    static void SetPort(std::shared_ptr<IWalletPort> port);
    // No current wallet at all (what the facade answers then is tested).
    static void ClearCurrent();
    // A fresh in-memory wallet, no listeners and no recorded saves.
    static void ResetForTests();
};

}  // namespace Store
