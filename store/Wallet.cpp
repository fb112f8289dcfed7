/*
 * Answers inventory calls through one replaceable port and tells listeners what changed. For a
 * port that raises no events of its own, a gain or use reads the count, lets the port act, reads
 * the count again and raises both change events from the two readings. The port, the events, the
 * save participants and the record of saves form one process-wide state that the static calls
 * share. A save runs the participants first and the port last.
 */
#include "store/Wallet.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/core/Console.h"
#include "engine/core/TestResets.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace Store {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// saves takes an entry for each Wallet::Save call, even one made without a port. The save
// participants belong to the facade, not to the port, so they survive a change of port.
struct State {
    std::shared_ptr<IWalletPort> port = std::make_shared<MemoryWallet>();
    engine::Event<const std::string&, std::int64_t> itemChanged;
    engine::Event<const std::string&, std::int64_t> itemChangedBy;
    engine::Event<> loadingDone;
    std::vector<bool> saves;
    std::vector<std::pair<std::string, std::function<void()>>> saveParticipants;
};

// The function-local statics are built on first use, so callers do not depend on static
// initialisation order.
State& Current() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Store::Wallet", &Wallet::ResetForTests);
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

// A negative count takes away, down to exactly 0: with a balance of 3, -3 leaves 0 and -5 is
// refused because -5 < -3.
bool MemoryWallet::Gain(const std::string& id, std::int64_t count, const std::string& where) {
    if (id.empty()) return Refuse("Wallet.Gain : empty item id from " + where);
    std::int64_t balance = GetItemCount(id);
    // balance is never negative, so -balance cannot overflow.
    if (count < -balance) {
        return Refuse(fmt::format("Wallet.Gain : {} {} from {} is more than the balance {}", id, count, where,
                                  balance));
    }
    // Compares by subtraction because balance + count could overflow. With a balance of kMax - 5,
    // a gain of 10 exceeds the room of 5, so the count becomes kMax and the call still succeeds.
    if (count > kMax - balance) {
        TivraModule::Debugger::Warning(fmt::format("Wallet.Gain : {} saturates at {} ({})", id, kMax, where));
        counts_[id] = kMax;
        return true;
    }
    counts_[id] = balance + count;
    return true;
}

// Checks the sign first, since negating a negative count would turn the payment into a gain. A
// balance that is too small is an ordinary false without a warning.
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

// Hands out a shared pointer, so the port stays alive for its caller even if a listener replaces
// the wallet during the call.
std::shared_ptr<IWalletPort> Wallet::current() {
    std::shared_ptr<IWalletPort> port = Current().port;
    if (!port) engine::Console::LogError("Wallet.current is null");
    return port;
}

// Reads the state directly, because current() would log an error when there is no port. The
// in-memory wallet does not override loaded(), so it answers false here.
bool Wallet::IsValid() {
    std::shared_ptr<IWalletPort> port = Current().port;
    return port && port->loaded();
}

std::int64_t Wallet::GetItemCount(const std::string& id) {
    std::shared_ptr<IWalletPort> port = current();
    return port ? port->GetItemCount(id) : 0;
}

std::optional<InventoryItem> Wallet::Get(const std::string& id) {
    std::shared_ptr<IWalletPort> port = current();
    return port ? port->Get(id) : std::nullopt;
}

// Without a port a gain answers true and adds nothing, whereas Use answers false. A port with its
// own events is only called, otherwise listeners would hear the change twice.
bool Wallet::Gain(const std::string& inventoryItemId, std::int64_t count, const std::string& where) {
    std::shared_ptr<IWalletPort> port = current();
    if (!port) return true;
    if (port->RaisesOwnEvents()) return port->Gain(inventoryItemId, count, where);
    const std::int64_t before = port->GetItemCount(inventoryItemId);
    if (!port->Gain(inventoryItemId, count, where)) return false;
    // The count is read again instead of computed from the request, so a gain of 10 that saturates
    // after 5 is announced as 5.
    if (count != 0) RaiseChanged(inventoryItemId, before, port->GetItemCount(inventoryItemId));
    return true;
}

bool Wallet::Gain(const ShopItem& newItem, const std::string& where) {
    std::shared_ptr<IWalletPort> port = current();
    if (!port) return true;
    if (port->RaisesOwnEvents()) return port->Gain(newItem, where);
    // Each reward goes through the overload above and so raises its own events. A refused reward
    // neither stops the rest nor changes the answer.
    for (const ShopItem::Package& reward : newItem.rewards) Gain(reward.itemId, reward.count, where);
    return true;
}

bool Wallet::Use(const std::string& inventoryItemId, std::int64_t count, const std::string& where) {
    std::shared_ptr<IWalletPort> port = current();
    if (!port) return false;
    if (port->RaisesOwnEvents()) return port->Use(inventoryItemId, count, where);
    const std::int64_t before = port->GetItemCount(inventoryItemId);
    if (!port->Use(inventoryItemId, count, where)) return false;
    if (count != 0) RaiseChanged(inventoryItemId, before, port->GetItemCount(inventoryItemId));
    return true;
}

bool Wallet::Refund(const ShopItem& newItem) {
    std::shared_ptr<IWalletPort> port = current();
    if (!port) return true;
    if (port->RaisesOwnEvents()) return port->Refund(newItem);
    for (const ShopItem::Package& reward : newItem.rewards) {
        const std::int64_t balance = port->GetItemCount(reward.itemId);
        // Takes back at most what is left: with 3 of 5 rewarded coins remaining, it takes 3. The
        // balance is read inside the loop, so a second package of the same item sees what the
        // first one left.
        if (reward.count > 0) Gain(reward.itemId, -std::min<std::int64_t>(balance, reward.count), "refund");
    }
    return true;
}

std::vector<InventoryItem> Wallet::inventory() {
    std::shared_ptr<IWalletPort> port = current();
    return port ? port->inventory() : std::vector<InventoryItem>{};
}

bool Wallet::hasNonConsumable() {
    std::shared_ptr<IWalletPort> port = Current().port;
    return port && port->hasNonConsumable();
}

bool Wallet::LoadFromJson(const std::string& json, bool ignoreChangedEvent) {
    std::shared_ptr<IWalletPort> port = current();
    return port && port->LoadFromJson(json, ignoreChangedEvent);
}

std::optional<std::string> Wallet::ToJson() {
    std::shared_ptr<IWalletPort> port = current();
    return port ? port->ToJson() : std::nullopt;
}

engine::Event<const std::string&, std::int64_t>& Wallet::OnItemChanged() {
    return Current().itemChanged;
}

engine::Event<const std::string&, std::int64_t>& Wallet::itemChangedCallback() {
    return Current().itemChangedBy;
}

engine::Event<>& Wallet::loadingDoneCallback() {
    return Current().loadingDone;
}

std::int32_t Wallet::FireItemChangedEvent(const InventoryItem& item, std::int64_t count) {
    if (!Current().port) return TivraModule::TivraConstants::Success;
    Current().itemChanged.Raise(item.id, item.count);
    Current().itemChangedBy.Raise(item.id, count);
    return TivraModule::TivraConstants::Success;
}

std::int32_t Wallet::FireLoadingDoneEvent() {
    if (Current().port) Current().loadingDone.Raise();
    return TivraModule::TivraConstants::Success;
}

bool Wallet::MigrationFromBalanceToInventory(const std::string& inventoryItemId) {
    std::shared_ptr<IWalletPort> port = current();
    if (!port) return true;
    // A port that gives an answer, even false, has handled the migration; only none leads to the
    // steps below.
    if (std::optional<bool> own = port->MigrationFromBalanceToInventory(inventoryItemId)) return *own;
    if (!engine::PlayerPrefs::HasKey(WalletBalanceKey)) return false;
    // While the item holds something, a repeated call adds nothing: after 50 has moved into it,
    // the next call finds 50 and answers false.
    if (port->GetItemCount(inventoryItemId) != 0) return false;
    const int balance = engine::PlayerPrefs::GetInt(WalletBalanceKey, 0);
    if (balance <= 0) return false;
    return Gain(inventoryItemId, balance, "MigrationFromBalanceToInventory");
}

bool Wallet::Save(bool ignorePrefsSave) {
    Current().saves.push_back(ignorePrefsSave);
    std::shared_ptr<IWalletPort> port = current();
    if (!port) return false;
    // A copy: a participant may not change the list under the walk.
    const auto participants = Current().saveParticipants;
    for (const auto& [name, participant] : participants) participant();
    return port->Save(ignorePrefsSave);
}

void Wallet::SetSaveParticipant(const std::string& name, std::function<void()> participant) {
    auto& participants = Current().saveParticipants;
    // Registering a name again replaces its function and moves it to the end of the running order.
    std::erase_if(participants, [&](const auto& entry) { return entry.first == name; });
    if (participant) participants.emplace_back(name, std::move(participant));
}

const std::vector<bool>& Wallet::SaveCalls() {
    return Current().saves;
}

void Wallet::SetPort(std::shared_ptr<IWalletPort> port) {
    std::shared_ptr<IWalletPort> previous = Current().port;
    // Calls the port directly, so this save is neither recorded nor preceded by the participants.
    // Setting the same port again saves nothing.
    if (previous && previous != port && previous->loaded()) previous->Save(false);
    Current().port = port ? std::move(port) : std::make_shared<MemoryWallet>();
}

void Wallet::ClearCurrent() {
    Current().port.reset();
}

void Wallet::ResetForTests() {
    // Assigned directly, because SetPort would first save a loaded wallet.
    Current().port = std::make_shared<MemoryWallet>();
    Current().itemChanged.Clear();
    Current().itemChangedBy.Clear();
    Current().loadingDone.Clear();
    Current().saves.clear();
}

}  // namespace Store
