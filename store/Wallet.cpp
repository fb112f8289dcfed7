#include "store/Wallet.h"

#include <fmt/format.h>

#include <limits>
#include <utility>

#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Debugger.h"

namespace Store {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

struct State {
    std::shared_ptr<IWalletPort> port = std::make_shared<MemoryWallet>();
    engine::Event<const std::string&, std::int64_t> itemChanged;
    engine::Event<const std::string&, std::int64_t> itemChangedBy;
    std::vector<bool> saves;
};

State& Current() {
    static State state;
    return state;
}

bool Refuse(const std::string& message) {
    TivraModule::Debugger::Warning(message);
    return false;
}

// Both events for one count change; the change is what the count actually moved (a
// saturated gain moves less than asked).
void RaiseChanged(const std::string& id, std::int64_t before, std::int64_t after) {
    Current().itemChanged.Raise(id, after);
    Current().itemChangedBy.Raise(id, after - before);
}

}  // namespace

std::int64_t MemoryWallet::GetItemCount(const std::string& id) {
    auto it = counts_.find(id);
    return it == counts_.end() ? 0 : it->second;
}

bool MemoryWallet::Gain(const std::string& id, std::int64_t count, const std::string& where) {
    if (id.empty()) return Refuse("Wallet.Gain : empty item id from " + where);
    std::int64_t balance = GetItemCount(id);
    // balance is never negative, so -balance cannot overflow.
    if (count < -balance) {
        return Refuse(fmt::format("Wallet.Gain : {} {} from {} is more than the balance {}", id, count, where,
                                  balance));
    }
    if (count > kMax - balance) {
        TivraModule::Debugger::Warning(fmt::format("Wallet.Gain : {} saturates at {} ({})", id, kMax, where));
        counts_[id] = kMax;
        return true;
    }
    counts_[id] = balance + count;
    return true;
}

bool MemoryWallet::Use(const std::string& id, std::int64_t count, const std::string& where) {
    if (count < 0)
        return Refuse(fmt::format("Wallet.Use : negative count {} of {} from {}", count, id, where));
    if (count > GetItemCount(id)) return false;
    return Gain(id, -count, where);
}

bool MemoryWallet::Save(bool ignorePrefsSave) {
    (void)ignorePrefsSave;
    std::string counts;
    for (const auto& [id, count] : counts_)
        counts += fmt::format("{}{} {}", counts.empty() ? "" : ", ", id, count);
    TivraModule::Debugger::Warning(
        fmt::format("Wallet.Save : the in-memory wallet keeps nothing between runs; not saved: {}",
                    counts.empty() ? "no items" : counts));
    return false;
}

std::int64_t Wallet::GetItemCount(const std::string& id) {
    std::shared_ptr<IWalletPort> port = Current().port;
    return port->GetItemCount(id);
}

bool Wallet::Gain(const std::string& inventoryItemId, std::int64_t count, const std::string& where) {
    std::shared_ptr<IWalletPort> port = Current().port;
    const std::int64_t before = port->GetItemCount(inventoryItemId);
    if (!port->Gain(inventoryItemId, count, where)) return false;
    if (count != 0) RaiseChanged(inventoryItemId, before, port->GetItemCount(inventoryItemId));
    return true;
}

bool Wallet::Use(const std::string& inventoryItemId, std::int64_t count, const std::string& where) {
    std::shared_ptr<IWalletPort> port = Current().port;
    const std::int64_t before = port->GetItemCount(inventoryItemId);
    if (!port->Use(inventoryItemId, count, where)) return false;
    if (count != 0) RaiseChanged(inventoryItemId, before, port->GetItemCount(inventoryItemId));
    return true;
}

engine::Event<const std::string&, std::int64_t>& Wallet::OnItemChanged() {
    return Current().itemChanged;
}

engine::Event<const std::string&, std::int64_t>& Wallet::itemChangedCallback() {
    return Current().itemChangedBy;
}

bool Wallet::MigrationFromBalanceToInventory(const std::string& inventoryItemId) {
    if (!engine::PlayerPrefs::HasKey(WalletBalanceKey)) return false;
    if (GetItemCount(inventoryItemId) != 0) return false;
    const int balance = engine::PlayerPrefs::GetInt(WalletBalanceKey, 0);
    if (balance <= 0) return false;
    return Gain(inventoryItemId, balance, "MigrationFromBalanceToInventory");
}

bool Wallet::Save(bool ignorePrefsSave) {
    Current().saves.push_back(ignorePrefsSave);
    std::shared_ptr<IWalletPort> port = Current().port;
    return port->Save(ignorePrefsSave);
}

const std::vector<bool>& Wallet::SaveCalls() {
    return Current().saves;
}

void Wallet::SetPort(std::shared_ptr<IWalletPort> port) {
    Current().port = port ? std::move(port) : std::make_shared<MemoryWallet>();
}

void Wallet::ResetForTests() {
    Current().port = std::make_shared<MemoryWallet>();
    Current().itemChanged.Clear();
    Current().itemChangedBy.Clear();
    Current().saves.clear();
}

}  // namespace Store
