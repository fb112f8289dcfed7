#pragma once
// The store connection over the purchasing stand-in: the store world of the catalogue tests
// plus an online device, a configured store type (desktop unless a test holds another), the
// stand-in reset with its state file removed, and the connection installed behind Coffero.
#include <filesystem>
#include <string>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Time.h"
#include "platform/config/ConfigurationTable.h"
#include "platform/config/PlatformServiceAddresses.h"
#include "sdk/iap/Purchasing.h"
#include "sdk/iap/StandInStore.h"
#include "store/Coffero.h"
#include "store/connection/IAPHelper.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/TempFolder.h"

namespace store_testing {

class ConnectionTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        engine::ApplicationInfo::SetReachabilityOverride(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        ResetConnection();
        std::error_code ec;
        std::filesystem::remove(Purchasing::StandInStore::StateFile(), ec);
        Purchasing::StandInStore::Settings().purchaseOutcome = "success";
        HoldStore(7, "LinuxStandAlone");
        Store::Coffero::SetConnection(std::make_shared<Store::CofferoConnection>());
    }
    void TearDown() override {
        ResetConnection();
        engine::Time::SetTimeScale(1);
        engine::ApplicationInfo::SetPlatformForTests(engine::RuntimePlatform::LinuxPlayer);
        StoreTest::TearDown();
    }
    static void ResetConnection() {
        Purchasing::StandInStore::ResetForTests();
        Store::IAPHelper::ResetForTests();
        Store::Coffero::ResetForTests();
        TivraPlatform::ConfigurationTableStore::ResetForTests();
        TivraPlatform::PlatformServiceAddresses::ResetForTests();
    }
    // The configuration table of the test's assets with this store type and the stand-in
    // registering products under that store's name; the running platform follows the store.
    void HoldStore(int storeType, const std::string& standInStoreName) {
        // A folder of its own each time: the resources keep what they read once.
        testing_support::TempFolder folder("store-type");
        folder.Write("tivraplatform.configuration.json",
                     "{\"storeType\":" + std::to_string(storeType) + ", \"storekey\": \"9876543210\"}");
        folder.Write(
            "tivraplatform.services.json",
            R"({"apple_store_web_host": "apps.example.test", "apple_store_search_host": "search.example.test"})");
        const std::filesystem::path assets = engine::Resources::root();
        TivraPlatform::ConfigurationTableStore::ResetForTests();
        TivraPlatform::PlatformServiceAddresses::ResetForTests();
        engine::Resources::SetRoot(folder.root());
        TivraPlatform::ConfigurationTableStore::Get();
        TivraPlatform::PlatformServiceAddresses::Get("apple_store_web_host");
        engine::Resources::SetRoot(assets);
        Purchasing::StandInStore::Settings().storeName =
            standInStoreName == "LinuxStandAlone" ? "" : standInStoreName;
        engine::RuntimePlatform platform = engine::RuntimePlatform::LinuxPlayer;
        if (storeType == 1) platform = engine::RuntimePlatform::IPhonePlayer;
        if (storeType == 2 || storeType == 3) platform = engine::RuntimePlatform::Android;
        if (storeType == 5) platform = engine::RuntimePlatform::WindowsPlayer;
        engine::ApplicationInfo::SetPlatformForTests(platform);
    }
    // Initialises through the facade and runs frames until it answers.
    Store::InitializationOutput InitializeNow() {
        engine::Task<Store::InitializationOutput> init = Store::Coffero::Initialize();
        EXPECT_TRUE(pump_.Until([&] { return init.IsCompleted(); }, 600));
        return init.IsCompleted() ? init.Result() : Store::InitializationOutput{};
    }
};

}  // namespace store_testing
