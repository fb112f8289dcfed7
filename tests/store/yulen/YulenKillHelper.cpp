// One run of the gift inbox over "prefs|assets[|again]": signs in as u-1, loads the inbox,
// claims everything, grants it and saves the wallet, then says "coin=N ready" and waits to
// be killed; with "again" it only loads and reports "coin=N offered=M ready".
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "backend/VarnokHelper.h"
#include "engine/core/Resources.h"
#include "engine/keystore/Keystore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/SqlitePrefsStore.h"
#include "store/CofferoInstance.h"
#include "store/CofferoScriptable.h"
#include "store/Wallet.h"
#include "store/YulenHelper.h"
#include "store/wallet/StoreCryptoUtility.h"
#include "store/wallet/WalletInstance.h"
#include "store/yulen/YulenModule.h"
#include "tests/support/http/NetworkFrames.h"

namespace {

// Stays empty until the load has brought a list. A failed load also leaves it empty, so main()
// then gives up with code 4 instead of going on.
std::optional<Store::YulenHelper::Items> items;
std::optional<bool> claimed;

engine::Task<void> Load() {
    // The task is kept in a local variable, so it lives in this coroutine's frame until the await
    // is over.
    engine::Task<std::optional<Store::YulenHelper::Items>> load = Store::YulenHelper::LoadItems();
    items = co_await load;
}

engine::Task<void> Claim() {
    // Reads the list without a check, so it may start only after Load() has filled it.
    engine::Task<bool> claim = Store::YulenHelper::ReceiveMultipleItems(*items);
    claimed = co_await claim;
}

}  // namespace

// The exit codes tell the failures apart: 2 for a bad argument, 4 for a load without a list, 5 for
// a claim that was not accepted.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string argument = argv[1];
    const std::size_t first = argument.find('|');
    if (first == std::string::npos) return 2;
    const std::string prefs = argument.substr(0, first);
    std::string assets = argument.substr(first + 1);
    // The suffix is six characters long, and the size check also asks for something in front of
    // it. "p.db|/a|again" gives prefs "p.db" and assets "/a".
    const bool again = assets.size() > 6 && assets.compare(assets.size() - 6, 6, "|again") == 0;
    if (again) assets.resize(assets.size() - 6);

    // Store, key, asset root and catalogue are set up before wallet->Load(), which reads the save
    // through them.
    engine::PlayerPrefs::Install(engine::SqlitePrefsStore::Open(prefs));
    engine::Keystore::SetFolder(std::filesystem::path(prefs).parent_path() / "helper-keys");
    engine::Resources::SetRoot(assets);
    auto catalogue = Store::CofferoScriptable::FromJson(R"({
        "inventoryItems": [{"id": "coin", "count": 0, "consumable": true},
                           {"id": "hammer", "count": 0, "consumable": true}],
        "shopItems": [{"id": "gold", "productId": "gold", "type": "Cash2Item", "productType": "Consumable",
                       "price": "0.99", "rewards": [{"itemId": "coin", "count": 100}, {"itemId": "hammer", "count": 2}]}]})");
    Store::CofferoScriptable::SetLoader([catalogue](const std::string&) { return catalogue; });
    // A fixed key, so that a later run can decipher what a killed one saved.
    Store::StoreCryptoUtility::SetKeyProvider([] { return Store::StoreCryptoUtility::KeyMaterial{"k", "vendor-1"}; });
    auto wallet = std::make_shared<Store::WalletInstance>(Store::CofferoInstance::Instance());
    Store::Wallet::SetPort(wallet);
    wallet->Load();
    // The signed-in state is set directly; no login request is made.
    Backend::VarnokHelper::SetUserId("u-1");
    Backend::VarnokHelper::SetAccessToken("t-1");
    Backend::VarnokHelper::SetCurrentState(Backend::LoginState::Connected);
    Store::Yulen::YulenModule::Install();

    testing_support::FramePump pump;
    // The load runs detached, and the frames pumped on the next line carry it forward until the
    // list is there.
    engine::Forget(Load());
    if (!testing_support::NetworkFramesUntil(pump, [] { return items.has_value(); })) return 4;
    if (again) {
        // Printed after the load, so the coins include anything the load itself paid for an
        // earlier claim.
        std::printf("coin=%lld offered=%zu ready\n", static_cast<long long>(Store::Wallet::GetItemCount("coin")),
                    items->size());
        std::fflush(stdout);
        return 0;
    }
    engine::Forget(Claim());
    if (!testing_support::NetworkFramesUntil(pump, [] { return claimed.has_value(); }) || !*claimed) return 5;
    // Grants come only after the server has accepted the claim, and the save after the grants; the
    // line that invites the kill is printed last.
    for (const Store::ItemInfo& item : *items) item.Gain();
    Store::Wallet::Save(false);
    std::printf("coin=%lld ready\n", static_cast<long long>(Store::Wallet::GetItemCount("coin")));
    // Output to a pipe is buffered, so without the flush the parent would wait for a line that
    // never leaves this process.
    std::fflush(stdout);
    // pause() returns after a handled signal, hence the loop.
    for (;;) pause();
}
