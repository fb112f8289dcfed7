/*
 * Builds the whole store on top of the platform fixture, with a fixed JSON catalogue served
 * through the loader, so tests exercise the real wallet code without asset files. SetUp clears the
 * static store state and then plugs in the catalogue, the recorder, the coin counters and the key
 * provider. A test then calls Install to make a wallet current, acts on it, and reads the results
 * through Events and CoinCounter. Calling Install again imitates a restart, because the
 * preferences stay while the wallet object is replaced.
 */
#pragma once
// A store world for the catalogue and wallet tests: a clean platform (loggers, in-memory
// preferences, capturing console), a small catalogue of its own, an analytics recorder, the
// coin value counters, and a scripted device key.
#include <memory>
#include <string>
#include <vector>

#include "analytics/ActionEventManager.h"
#include "analytics/ActionEvents.h"
#include "analytics/AnalyticsHelper.h"
#include "store/CofferoInstance.h"
#include "store/CofferoScriptable.h"
#include "store/Wallet.h"
#include "store/wallet/StoreCryptoUtility.h"
#include "store/wallet/WalletInstance.h"
#include "tests/platform/PlatformTestSupport.h"

namespace store_testing {

// Asset order matters: "coinpack" comes twice, the first wins.
inline constexpr const char* kCatalogue = R"({
  "inventoryItems": [
    {"id": "coin", "name": "Coin", "count": 120, "consumable": true, "hidden": false, "unitPrice": 0.00125},
    {"id": "gem", "name": "Gem", "count": 5, "consumable": true, "unitPrice": 0.5},
    {"id": "adfree", "name": "Remove Ads", "count": 0, "consumable": false, "unitPrice": 2.99},
    {"id": "unlimited", "name": "Unlimited", "count": -1, "consumable": true, "unitPrice": 1},
    {"id": "vip", "name": "VIP", "count": -1, "consumable": false, "unitPrice": 1}
  ],
  "shopItems": [
    {"id": "coinpack", "productType": "Consumable", "price": "0.99", "productId": "p.coinpack",
     "rewards": [{"itemId": "coin", "count": 1000}]},
    {"id": "coinpack", "productType": "Consumable", "price": "1.99", "productId": "p.second",
     "rewards": [{"itemId": "coin", "count": 5}]},
    {"id": "adfree", "productType": "NonConsumable", "price": "2.99", "productId": "p.adfree",
     "rewards": [{"itemId": "adfree", "count": 1}]},
    {"id": "forever", "productType": "NonConsumable", "price": "9.99", "productId": "p.forever",
     "rewards": [{"itemId": "vip", "count": -1}]},
    {"id": "gems", "productType": "Consumable", "price": "0.49", "productId": "p.gems",
     "rewards": [{"itemId": "gem", "count": 3}, {"itemId": "coin", "count": 10}]},
    {"id": "sold_out", "enabled": false, "price": "0.99", "productId": "p.sold_out",
     "rewards": [{"itemId": "gem", "count": 1}]},
    {"id": "sub", "productType": "Subscription", "price": "4.99", "productId": "p.sub",
     "rewards": [{"itemId": "adfree", "count": 1}]},
    {"id": "sub_month", "productType": "Subscription", "price": "4.99", "productId": "p.sub.month", "parentId": "sub",
     "rewards": [{"itemId": "adfree", "count": 1}]},
    {"id": "sub_year", "productType": "Subscription", "price": "39.99", "productId": "p.sub.year", "parentId": "sub",
     "rewards": [{"itemId": "adfree", "count": 1}]}
  ]
})";

// Nothing here installs a wallet: a test calls Install itself, after changing the key or the
// preferences if it needs to.
class StoreTest : public platform_testing::PlatformTest {
  protected:
    // The base fixture comes first, since the store is set up on its loggers and preferences.
    // ResetStore has to precede the setters below it, or it would wipe what they install.
    void SetUp() override {
        PlatformTest::SetUp();
        ResetStore();
        auto catalogue = Store::CofferoScriptable::FromJson(kCatalogue);
        // The catalogue is parsed once and captured, so each load within a test hands out the same
        // shared object.
        Store::CofferoScriptable::SetLoader([catalogue](const std::string&) { return catalogue; });
        recorder = std::make_shared<Analytics::AnalyticsRecorder>();
        Analytics::AnalyticsHelper::SetPort(recorder);
        Analytics::ActionEventManager::SetActionEvent(std::make_shared<Analytics::GainCoinPriceEvent>());
        Analytics::ActionEventManager::SetActionEvent(std::make_shared<Analytics::UseCoinPriceEvent>());
        // The provider reads the key member at each call, so a test can change the device key
        // midway by assigning to it. It captures this and must not be called once the fixture is
        // gone.
        Store::StoreCryptoUtility::SetKeyProvider([this] { return key; });
    }
    // Clears statics only; the preferences are left to the platform fixture.
    static void ResetStore() {
        Store::Wallet::ResetForTests();
        Store::CofferoScriptable::ResetForTests();
        Store::CofferoInstance::ResetForTests();
        Store::StoreCryptoUtility::ResetForTests();
        Analytics::ActionEventManager::ResetForTests();
    }

    // A new wallet made current (the previous one dropped unsaved, as a new run would);
    // loaded from the preferences unless asked not to.
    std::shared_ptr<Store::WalletInstance> Install(bool load = true) {
        // The old wallet is cleared before the new one becomes the port, and Load runs last, on a
        // wallet that is already current.
        auto wallet = std::make_shared<Store::WalletInstance>(Store::CofferoInstance::Instance());
        Store::Wallet::ClearCurrent();
        Store::Wallet::SetPort(wallet);
        if (load) wallet->Load();
        return wallet;
    }
    // The events the analytics recorder got with that name, values joined by " ".
    std::vector<std::string> Events(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& e : recorder->events) {
            if (e.name != name) continue;
            std::string line;
            // The separator is added only once the line has text: "a" and "b" give "a b", while an
            // empty first value leaves no trace.
            for (const auto& v : e.values) line += (line.empty() ? "" : " ") + v;
            out.push_back(line);
        }
        return out;
    }
    // Answers -1 when no coin price counter is registered under the key, which keeps a missing
    // counter apart from one whose total is 0.
    float CoinCounter(const char* key) const {
        auto counter = Analytics::ActionEventManager::GetActionEventAs<Analytics::CoinPriceEvent>(key);
        return counter ? counter->TotalPrice() : -1.0f;
    }

    Store::StoreCryptoUtility::KeyMaterial key{"", "vendor-1234"};
    std::shared_ptr<Analytics::AnalyticsRecorder> recorder;
};

}  // namespace store_testing
