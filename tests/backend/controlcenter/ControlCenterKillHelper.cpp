// One run of the message centre over the preference file given as "file|stage": "grant" stops
// inside the wallet's grant of message m1 (says "ready" there), "saved" after its use,
// "count" reports the coins and the mark, "retry" uses m1 again and reports. Killed or ends.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "backend/ControlCenter.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/SqlitePrefsStore.h"
#include "store/CofferoInstance.h"
#include "store/CofferoScriptable.h"
#include "store/Wallet.h"
#include "store/wallet/StoreCryptoUtility.h"
#include "store/wallet/WalletInstance.h"

namespace {
// Prints one line that ends in "ready", the word the parent waits for. The space after the count
// lets the parent match a whole number: "coin=300 " is not found in "coin=3000 ". The flush is
// needed because output to a pipe stays in the buffer.
void Report() {
    std::printf("coin=%lld marked=%d ready\n", static_cast<long long>(Store::Wallet::GetItemCount("coin")),
                Backend::ControlCenter::IsUsed("m1") ? 1 : 0);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string argument = argv[1];
    const std::size_t bar = argument.find('|');
    if (bar == std::string::npos) return 2;
    // Splits at the first bar, so the file path must not contain one: "a/prefs.db|count" gives
    // "a/prefs.db" and "count".
    const std::string stage = argument.substr(bar + 1);
    auto store = engine::SqlitePrefsStore::Open(argument.substr(0, bar));
    if (store == nullptr) return 1;
    engine::PlayerPrefs::Install(std::move(store));
    auto catalogue = Store::CofferoScriptable::FromJson(R"({
        "inventoryItems": [{"id": "coin", "count": 0, "consumable": true},
                           {"id": "hammer", "count": 0, "consumable": true},
                           {"id": "gold_pkg", "count": 0, "consumable": true}],
        "shopItems": [{"id": "gold", "productId": "gold", "type": "Cash2Item", "productType": "Consumable",
                       "price": "0.99", "rewards": [{"itemId": "coin", "count": 100}]}]})");
    Store::CofferoScriptable::SetLoader([catalogue](const std::string&) { return catalogue; });
    // Every run uses the same key material, so that a later process can read what a killed one
    // wrote.
    Store::StoreCryptoUtility::SetKeyProvider([] { return Store::StoreCryptoUtility::KeyMaterial{"k", "vendor-7"}; });
    auto wallet = std::make_shared<Store::WalletInstance>(Store::CofferoInstance::Instance());
    Store::Wallet::SetPort(wallet);
    wallet->Load();
    // Three packages of 100 coins each, so a complete grant is 300 coins.
    const Backend::ControlCenter::Msg gift{"m1", "Gift", "", "", "gold_pkg", "3", "", ""};
    if (stage == "grant") {
        // The listener is called from inside the grant and never returns, which holds UseMessage
        // half done until the kill.
        Store::Wallet::OnItemChanged().Add([](const std::string&, std::int64_t) {
            std::printf("ready\n");
            std::fflush(stdout);
            for (;;) pause();
        });
        Backend::ControlCenter::UseMessage(gift);
        return 3;  // never reached
    }
    // Here "ready" is printed only after UseMessage has returned, so the kill comes after the
    // complete grant.
    if (stage == "saved") {
        Backend::ControlCenter::UseMessage(gift);
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;) pause();
    }
    // "count" skips this and only reports, leaving wallet and mark as the earlier run left them.
    if (stage == "retry") Backend::ControlCenter::UseMessage(gift);
    Report();
    return 0;
}
