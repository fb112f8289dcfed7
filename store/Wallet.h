#pragma once
// The player's inventory as the puzzle reaches it ("coin", "coin2x"), over a replaceable
// port. The default is an in-memory wallet starting empty, which keeps nothing between runs;
// the store subsystem installs the real one. Counts never go below 0 and saturate instead of overflowing.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"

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
};

// Refusals are logged as warnings and change nothing. It keeps nothing between runs: Save
// answers false with a warning naming the counts that were not saved.
class MemoryWallet : public IWalletPort {
  public:
    std::int64_t GetItemCount(const std::string& id) override;
    bool Gain(const std::string& id, std::int64_t count, const std::string& where) override;
    bool Use(const std::string& id, std::int64_t count, const std::string& where) override;
    bool Save(bool ignorePrefsSave) override;

  private:
    std::map<std::string, std::int64_t, std::less<>> counts_;
};

class Wallet {
  public:
    static constexpr const char* Coin = "coin";
    static constexpr const char* Coin2x = "coin2x";

    static std::int64_t GetItemCount(const std::string& id);
    static bool Gain(const std::string& inventoryItemId, std::int64_t count, const std::string& where);
    // True when it paid.
    static bool Use(const std::string& inventoryItemId, std::int64_t count, const std::string& where);

    // Raised after a change that went through: the item and its new count.
    static engine::Event<const std::string&, std::int64_t>& OnItemChanged();
    // Raised right after OnItemChanged: the item and the change of its count.
    static engine::Event<const std::string&, std::int64_t>& itemChangedCallback();

    // Key of the coin balance older versions kept outside the wallet.
    static constexpr const char* WalletBalanceKey = "wallet_balance";
    // Adds that balance to the item while the item's count is still 0; the preference stays
    // (the caller deletes it). True when something was added.
    static bool MigrationFromBalanceToInventory(const std::string& inventoryItemId);

    // Writes the wallet (with false also flushing the preference store); true when written.
    // Every call is recorded with its argument, in order.
    static bool Save(bool ignorePrefsSave = false);
    static const std::vector<bool>& SaveCalls();

    // Null restores a fresh in-memory wallet.
    static void SetPort(std::shared_ptr<IWalletPort> port);
    // A fresh in-memory wallet, no listeners and no recorded saves.
    static void ResetForTests();
};

}  // namespace Store
