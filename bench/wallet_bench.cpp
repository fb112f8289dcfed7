// Cost of the wallet's Save(false) (JSON, AES-256-CBC, the flush) and Load() (decipher, parse,
// apply with events) for a wallet of 100 entries on the in-memory preference store, in µs each.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/Console.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "store/CofferoInstance.h"
#include "store/CofferoScriptable.h"
#include "store/Wallet.h"
#include "store/wallet/StoreCryptoUtility.h"
#include "store/wallet/WalletInstance.h"

namespace {

// The preference store, catalogue loader and key provider are put in place before the wallet is
// made, so its first Load already finds them.
std::shared_ptr<Store::WalletInstance> HundredEntryWallet() {
    engine::Console::SetEnabled(false);
    engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
    auto catalogue = std::make_shared<Store::CofferoScriptable>();
    for (int i = 0; i < 100; ++i) {
        Store::InventoryItem item;
        // Entry 7, for example, is "item_7" with a count of 1007.
        item.id = "item_" + std::to_string(i);
        item.count = 1000 + i;
        item.consumable = true;
        item.unitPrice = 0.01f;
        catalogue->inventoryItems.push_back(item);
    }
    // The loader ignores the name it is asked for, and its captured pointer keeps the catalogue
    // alive after this function returns.
    Store::CofferoScriptable::SetLoader([catalogue](const std::string&) { return catalogue; });
    Store::StoreCryptoUtility::SetKeyProvider([] {
        return Store::StoreCryptoUtility::KeyMaterial{"bench-key", "bench-vendor"};
    });
    auto wallet = std::make_shared<Store::WalletInstance>(Store::CofferoInstance::Instance());
    Store::Wallet::SetPort(wallet);
    wallet->Load();
    return wallet;
}

void BM_WalletSave(benchmark::State& state) {
    auto wallet = HundredEntryWallet();
    for (auto _ : state) {
        if (!wallet->Save(false)) state.SkipWithError("save failed");
    }
    // The setup registered this wallet as the global port, so the reset waits until the timed loop
    // is over.
    Store::Wallet::ResetForTests();
}
BENCHMARK(BM_WalletSave)->Unit(benchmark::kMicrosecond);

void BM_WalletLoad(benchmark::State& state) {
    auto wallet = HundredEntryWallet();
    // Saved once outside the timed loop, so that each Load has stored text to decipher and parse.
    wallet->Save(false);
    for (auto _ : state) {
        if (!wallet->Load()) state.SkipWithError("load failed");
    }
    Store::Wallet::ResetForTests();
}
BENCHMARK(BM_WalletLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
