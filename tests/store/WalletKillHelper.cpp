// Opens the preference file given on the command line, loads the wallet, gains 777 coins,
// saves with a flush, says "ready" and waits to be killed.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/SqlitePrefsStore.h"
#include "store/CofferoInstance.h"
#include "store/CofferoScriptable.h"
#include "store/Wallet.h"
#include "store/wallet/StoreCryptoUtility.h"
#include "store/wallet/WalletInstance.h"

// Leaves a completed save behind in a process that does not end by itself, so the stored file can
// be examined after an abrupt kill. Store, catalogue loader and key provider are set before the
// wallet is loaded. An empty store ends up with 120 + 777 = 897 coins. Wrong arguments return 2, a
// failed open or save returns 1.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wallet_kill_helper <store file>\n");
        return 2;
    }
    auto store = engine::SqlitePrefsStore::Open(argv[1]);
    if (store == nullptr) return 1;
    engine::PlayerPrefs::Install(std::move(store));
    auto catalogue = Store::CofferoScriptable::FromJson(
        R"({"inventoryItems": [{"id": "coin", "count": 120, "consumable": true, "unitPrice": 0.001}]})");
    Store::CofferoScriptable::SetLoader([catalogue](const std::string&) { return catalogue; });
    Store::StoreCryptoUtility::SetKeyProvider([] {
        return Store::StoreCryptoUtility::KeyMaterial{"k", "vendor-1234"};
    });
    auto wallet = std::make_shared<Store::WalletInstance>(Store::CofferoInstance::Instance());
    Store::Wallet::SetPort(wallet);
    wallet->Load();
    Store::Wallet::Gain("coin", 777, "helper");
    if (!Store::Wallet::Save(false)) return 1;
    std::printf("ready\n");
    // Piped output is usually buffered, so without this the waiting process might never see the
    // line.
    std::fflush(stdout);
    for (;;) pause();
}
