#pragma once
// The store facade over the store connection (store/connection's IAPHelper, installed with
// SetConnection): its start, state, payer status, prices, catalogue switches, refunds, store
// pages and the purchase and restore calls. Tests replace single answers with the ports
// below, which win over the connection. Without a connection: not rich, initialised, every
// purchase and restore fails on the next frame with Uninitialized, and store pages are only
// logged and recorded.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/tasks/Task.h"
#include "sdk/iap/Purchasing.h"

namespace Store {

// The store's result code; the numbers are part of every outcome.
enum class Reason : std::int32_t {
    None = 0,
    AgeRestricted = 2,
    NetworkNotReachable = 3,
    AlreadyOnProcess = 4,
    InvalidProductId = 5,
    InvalidId = 6,
    NullProduct = 7,
    FailRestoreTransactions = 8,
    Unknown = 9,
    Uninitialized = 10,
    AlreadyInitialized = 11,
    PurchasingUnavailable = 12,
    NoProductsAvailable = 13,
    AppNotKnown = 14,
    ExistingPurchasePending = 16,
    ProductUnavailable = 17,
    UserCancelled = 19,
    PaymentDeclined = 20,
    DuplicateTransaction = 21,
    UnsupportedStoreType = 22,
};

struct CoreOutput {
    bool ok = false;
    Reason reason = Reason::None;
};

struct PurchaseOutput : CoreOutput {
    std::string transactionId;
    std::string detailReason;
};

struct RestoreOutput : CoreOutput {};

struct InitializationOutput : CoreOutput {
    // The platform's failure message, else empty.
    std::string detailReason;
};

enum class InitStateType : std::int32_t { None = 0, Initializing = 1, Initialized = 2 };

// What the store connection answers for the facade.
class ICofferoConnection {
  public:
    using ProductHook = std::function<void(Purchasing::Product*)>;
    virtual ~ICofferoConnection() = default;
    virtual engine::Task<InitializationOutput> Initialize() = 0;
    virtual bool IsInitialized() = 0;
    virtual InitStateType InitState() = 0;
    virtual bool IsPurchasing() = 0;
    virtual bool IsRich() = 0;
    virtual bool IsRichOver24Hours() = 0;
    virtual void SetOnProcessPurchasePendingConsumables(ProductHook listener) = 0;
    virtual void SetOnProcessPurchaseFail(ProductHook listener) = 0;
    virtual engine::Task<PurchaseOutput> Purchase(std::string productId) = 0;
    virtual engine::Task<RestoreOutput> Restore() = 0;
    virtual bool UpdateServerPrices() = 0;
    virtual std::int32_t DisableCashPurchase() = 0;
    virtual std::int32_t DisableShopItemByPriceID(const std::string& priceId) = 0;
    virtual std::int32_t Refund(const std::string& priceId) = 0;
    virtual std::int32_t OpenStore(const std::optional<std::string>& storeParam, bool reviewPage) = 0;
    virtual std::int32_t SearchStore(const std::string& keyword) = 0;
    virtual std::optional<Purchasing::SubscriptionInfo> GetSubscriptionInfoById(const std::string& id) = 0;
    virtual std::vector<Purchasing::SubscriptionInfo> GetSubscriptionInfoList() = 0;
};

class Coffero {
  public:
    using Port = std::function<bool()>;
    using PurchasePort = std::function<engine::Task<PurchaseOutput>(const std::string& productId)>;
    using RestorePort = std::function<engine::Task<RestoreOutput>()>;

    // The connection every answer below comes from unless a port replaces it; null removes it.
    static void SetConnection(std::shared_ptr<ICofferoConnection> connection);
    static std::shared_ptr<ICofferoConnection> Connection();

    static engine::Task<InitializationOutput> Initialize();
    static bool IsRich();
    static bool IsRichOver24Hours();
    static InitStateType InitState();
    static bool IsPurchasing();
    // Whether the store connection finished initialising; without a connection the flag set
    // here (true at start).
    static bool IsInitialized();
    static void SetInitialized(bool initialized);
    static void SetOnProcessPurchasePendingConsumables(ICofferoConnection::ProductHook listener);
    static void SetOnProcessPurchaseFail(ICofferoConnection::ProductHook listener);
    static bool UpdateServerPrices();
    static std::int32_t DisableCashPurchase();
    static std::int32_t DisableShopItemByPriceID(const std::string& priceId);
    static std::int32_t Refund(const std::string& priceId);
    // Opens the page of the app named by storeParam (none: this app) in the running
    // platform's store, its review page when asked. Every call is recorded.
    static std::int32_t OpenStore(const std::optional<std::string>& storeParam, bool reviewPage);
    static std::int32_t SearchStore(const std::string& keyword);
    static std::optional<Purchasing::SubscriptionInfo> GetSubscriptionInfoById(const std::string& id);
    static std::vector<Purchasing::SubscriptionInfo> GetSubscriptionInfoList();
    struct OpenStoreCall {
        std::optional<std::string> storeParam;
        bool reviewPage = false;
    };
    static const std::vector<OpenStoreCall>& OpenStoreCalls();

    // Empty restores the default answer.
    static void SetPort(Port port);

    // Buys the product; never completes inside the call.
    static engine::Task<PurchaseOutput> Purchase(std::string productId);
    // Asks the store to restore earlier purchases; never completes inside the call.
    static engine::Task<RestoreOutput> Restore();
    // Empty restores the default failure.
    static void SetPurchasePort(PurchasePort port);
    static void SetRestorePort(RestorePort port);

    // The default answers: no connection, not rich, initialised, purchases and restores
    // failing; no recorded store openings.
    static void ResetForTests();
};

}  // namespace Store
