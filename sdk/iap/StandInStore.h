#pragma once
// The purchasing stand-in's settings (the packaged "IapStandIn" asset, changeable by tests)
// and its own saved state (owned products, pending transactions, subscription expiry), kept
// in "iap_standin_store.json" of the data folder, never in the game's preferences.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Purchasing {

struct StandInProduct {
    std::string price;     // localized price text
    std::string currency;  // ISO 4217
    double value = 0;      // localized price as a number
    std::string title;
};

struct StandInSettings {
    // The store the products are registered under: "" on the desktop (the test store),
    // "GooglePlay", "AmazonApps", "AppleAppStore", "WinRT".
    std::string storeName;
    // Seconds of unscaled time before each answer.
    double initDelay = 0.1;
    double purchaseDelay = 0.1;
    double restoreDelay = 0.1;
    bool servicesFail = false;
    // An initialisation failure by reason name, with a message unless withoutMessage.
    std::optional<std::string> initFailure;
    std::string initFailureMessage;
    bool initFailureWithoutMessage = false;
    // "dialog" (the test store asks the player), "success", or a purchase failure reason name.
    std::string purchaseOutcome = "dialog";
    bool restoreSucceeds = true;
    std::string restoreMessage;
    double subscriptionDays = 30;
    // By store-specific id; products without an entry cost nothing in "USD".
    std::map<std::string, StandInProduct> products;
    std::map<std::string, std::string> introductoryPrices;
};

class StandInStore {
  public:
    static constexpr const char* SettingsAsset = "IapStandIn";
    static constexpr const char* StateFileName = "iap_standin_store.json";

    // Read from the packaged asset on first use.
    static StandInSettings& Settings();
    static std::filesystem::path StateFile();

    static std::vector<std::string> OwnedProducts();
    // (transaction id, product id), oldest first.
    static std::vector<std::pair<std::string, std::string>> PendingTransactions();
    // Seconds since the Unix epoch.
    static void SetSubscriptionExpiry(const std::string& productId, std::int64_t utcSeconds);
    static int DialogsShown();

    // Forgets the settings, the listener and the state read from the file (which stays).
    static void ResetForTests();
};

}  // namespace Purchasing
