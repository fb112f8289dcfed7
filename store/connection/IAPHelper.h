#pragma once
// The one connection to the platform's in-app purchase service: its start with the
// catalogue's products, its state, the store's localized prices written into the catalogue,
// the payer ("rich") status, catalogue switches, refunds, store pages and search, and
// subscription information. The static facade Coffero reaches it through CofferoConnection.
// Process-wide, main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/tasks/Task.h"
#include "foundation/diagnostics/TivraException.h"
#include "sdk/iap/Purchasing.h"
#include "store/Coffero.h"
#include "store/CofferoScriptable.h"

namespace Store {

struct Constants {
    static constexpr const char* FAIL = "fail";
    static constexpr const char* SUCCESS = "success";
    static constexpr const char* YES = "yes";
    static constexpr const char* NO = "no";
    static constexpr const char* TRY = "try";
    // The bundle identifier followed by ".isRich".
    static std::string IS_RICH_KEY();
    static constexpr const char* FIRST_RICH_DATETIME_KEY = "com.tivraplatform.store.firstRichDateTime";
};

// A precondition's failure; its message is the name of a Reason value.
class CustomStoreException : public TivraModule::TivraException {
  public:
    explicit CustomStoreException(std::string message) : TivraException(std::move(message)) {}
};

class IapUtils {
  public:
    static std::string ReasonName(Reason reason);
    // The value named so, ignoring case; Unknown for any other text (the empty one reported).
    static Reason Str2Reason(const std::string& text);
    // "GooglePlay", "AmazonApps", "AppleAppStore", "WinRT" by the configured store, else "".
    static std::string GetIapStoreName();
    // Polls every `frequency` ms of game time (so it stalls at time scale 0); a negative
    // timeout waits for ever. True once the condition holds, false after the timeout.
    static engine::Task<bool> WaitUntil(std::function<bool()> condition, int frequency, int timeout);
};

class IapValidator {
  public:
    static bool IsInitialized();
    // NetworkNotReachable, Uninitialized, AlreadyOnProcess, InvalidProductId, InvalidId,
    // NullProduct, in that order; raises CustomStoreException.
    static std::int32_t ValidatePurchase(const std::string& productId,
                                         Purchasing::IStoreController* storeController);
    static std::int32_t ValidateRestore();
    static bool IsValidProductId(const std::string& productId);
    static bool IsValidShopItemId(const std::string& id);
    static bool IsStoreTypeWhichCanRestore();
    // Raise CustomStoreException (logged here as a warning) on the first failing condition.
    static std::int32_t ValidateInternetReachability();
    static std::int32_t ValidateInitialization();
};

class AmazonStoreSupport {
  public:
    // The one child of an Amazon subscription parent (or the given child), or none.
    static std::optional<ShopItem> GetChildShopItem(const std::string& parentProductID,
                                                    const std::string& childProductID = {});
    // The parent subscription's price from its one child product; Fail (and a warning naming
    // the children) unless there is exactly one.
    static std::int32_t UpdateServerPrice(ShopItem& parentProduct,
                                          Purchasing::IStoreController& storeController, bool useSymbol,
                                          const std::string& childProductID = {});
};

class IAPHelper final : public Purchasing::IStoreListener {
  public:
    using ProductHook = ICofferoConnection::ProductHook;

    // The process's connection (made on first use).
    static std::shared_ptr<IAPHelper> Instance();

    // The analytics backends of every store event (STRELL | FIREBASE).
    static constexpr std::int32_t StoreAnalyticsType = 3;
    static const std::vector<std::string>& symbolSupportIsoTable();

    // --- process-wide state ---
    static InitStateType InitState();
    static bool IsPurchasing();
    static const InitializationOutput& LatestInitializationOutput();
    static const PurchaseOutput& LatestPurchaseOutput();

    // The store transactions granted lately (the last 100), kept in the preferences beside
    // the wallet so a grant and its id reach the disk in one commit.
    static constexpr const char* GrantedTransactionsKey = "coffero_granted_transactions";
    static constexpr std::size_t GrantedTransactionsKept = 100;
    static bool IsGranted(const std::string& transactionId);
    // Written unflushed: the next wallet save commits it.
    static void MarkGranted(const std::string& transactionId);
    // Written by the next wallet save itself, together with the grant the caller is making.
    static void AddPendingGrant(const std::string& transactionId);

    // Buys one product; grants nothing itself (the caller pays the rewards when ok). The store
    // confirms the transaction at the end of the frame the outcome reaches the caller, after
    // saving the wallet with the grant.
    engine::Task<PurchaseOutput> Purchase(std::string productId);
    engine::Task<RestoreOutput> Restore();
    // A consumable delivered outside a purchase call: granted once, confirmed after the save.
    std::int32_t ProcessPurchasePendingConsumables(const Purchasing::PurchaseEventArgs& args);
    std::int32_t SetPurchasedUserProperty(const std::optional<ShopItem>& shopItem);
    std::int32_t HandleRestorePurchase(const Purchasing::PurchaseEventArgs& args);
    std::int32_t RestoreNonConsumableType(const Purchasing::PurchaseEventArgs& args);
    std::int32_t RestoreSubscriptionType(const Purchasing::PurchaseEventArgs& args);

    // Starts the services and the platform's initialisation with every catalogue shop item
    // as a product, and waits for its answer.
    engine::Task<InitializationOutput> Initialize();

    // --- the platform's listener ---
    void OnInitializeFailed(Purchasing::InitializationFailureReason reason) override;
    void OnInitializeFailed(Purchasing::InitializationFailureReason reason,
                            const std::string& message) override;
    Purchasing::PurchaseProcessingResult ProcessPurchase(const Purchasing::PurchaseEventArgs& args) override;
    void OnPurchaseFailed(Purchasing::Product* product, Purchasing::PurchaseFailureReason reason) override;
    void OnInitialized(Purchasing::IStoreController* controller,
                       Purchasing::IExtensionProvider* extensions) override;

    // Apple: only logged (a deferred purchase keeps its caller waiting; a promotional one is
    // held back).
    void OnDeferred(Purchasing::Product* product);
    void OnPromotionalPurchase(Purchasing::Product* product);

    void SetOnProcessPurchasePendingConsumables(ProductHook listener) {
        OnProcessPurchasePendingConsumables = std::move(listener);
    }
    void SetOnProcessPurchaseFail(ProductHook listener) { OnProcessPurchaseFail = std::move(listener); }

    // --- prices, payer status, switches, pages, subscriptions ---
    bool UpdateServerPrices();
    static bool IsRich();
    static void SetIsRich(bool value);
    static bool IsRichOver24Hours();
    // Minimum time when none was written.
    static engine::UtcTime FirstRichDateTime();
    static void SetFirstRichDateTime(engine::UtcTime time);
    // At application load: the saved flag and whether it is older than 24 hours.
    static void InitIsRich();
    std::int32_t DisableCashPurchase();
    std::int32_t DisableShopItemByPriceID(const std::string& priceId);
    std::int32_t Refund(const std::string& priceId);
    std::int32_t OpenStore(const std::optional<std::string>& storeParam, bool reviewPage);
    std::int32_t SearchStore(const std::string& keyword);
    std::optional<Purchasing::SubscriptionInfo> GetSubscriptionInfoById(const std::string& id);
    std::vector<Purchasing::SubscriptionInfo> GetSubscriptionInfoList();

    ProductHook OnProcessPurchasePendingConsumables;
    ProductHook OnProcessPurchaseFail;
    Purchasing::IStoreController* storeController = nullptr;
    Purchasing::IExtensionProvider* storeExtension = nullptr;
    Purchasing::IAppleExtensions* appleExt = nullptr;
    Purchasing::IGooglePlayStoreExtensions* googleExt = nullptr;
    Purchasing::IAmazonExtensions* amazonExt = nullptr;
    Purchasing::IMicrosoftExtensions* microsoftExt = nullptr;
    Purchasing::ITransactionHistoryExtensions* transactionHistoryExt = nullptr;
    std::map<std::string, std::string> intro_dict;
    std::optional<Purchasing::AppleConfiguration> appleConfiguration;

    // Ticks (100 ns since 0001-01-01) of a UTC time and back.
    static std::int64_t ToTicks(engine::UtcTime time);
    static engine::UtcTime FromTicks(std::int64_t ticks);

    // A new connection and the process-wide state at its start (tests).
    static void ResetForTests();

  private:
    // The server price of one shop item from a store product.
    static void SetServerPriceFrom(ShopItem& shopItem, const Purchasing::Product& product, bool useSymbol);
    static bool UseSymbol(const Purchasing::Product& product);
    friend class AmazonStoreSupport;
};

// The facade's answers from the process's IAPHelper.
class CofferoConnection final : public ICofferoConnection {
  public:
    engine::Task<InitializationOutput> Initialize() override;
    bool IsInitialized() override;
    InitStateType InitState() override;
    bool IsPurchasing() override;
    bool IsRich() override;
    bool IsRichOver24Hours() override;
    void SetOnProcessPurchasePendingConsumables(ProductHook listener) override;
    void SetOnProcessPurchaseFail(ProductHook listener) override;
    engine::Task<PurchaseOutput> Purchase(std::string productId) override;
    engine::Task<RestoreOutput> Restore() override;
    bool UpdateServerPrices() override;
    std::int32_t DisableCashPurchase() override;
    std::int32_t DisableShopItemByPriceID(const std::string& priceId) override;
    std::int32_t Refund(const std::string& priceId) override;
    std::int32_t OpenStore(const std::optional<std::string>& storeParam, bool reviewPage) override;
    std::int32_t SearchStore(const std::string& keyword) override;
    std::optional<Purchasing::SubscriptionInfo> GetSubscriptionInfoById(const std::string& id) override;
    std::vector<Purchasing::SubscriptionInfo> GetSubscriptionInfoList() override;
};

}  // namespace Store
