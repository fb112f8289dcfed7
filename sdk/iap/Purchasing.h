#pragma once
// Stand-in for the platform's in-app purchase service, as its callers see it: services
// started with an environment name, a purchase configuration of products, an initialisation
// answered later through a store listener, a controller with the products and their
// purchases, store-specific extensions (restores, history) and subscription information.
// It behaves like a real store: a purchase answered pending stays pending until confirmed
// and is delivered again at the next initialisation (also after a restart); owned
// non-consumables and subscriptions come back through a restore. Its own state lives in a
// file of the data folder. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/tasks/Task.h"

namespace Purchasing {

enum class ProductType : std::int32_t { Consumable = 0, NonConsumable = 1, Subscription = 2 };
enum class InitializationFailureReason : std::int32_t {
    PurchasingUnavailable,
    NoProductsAvailable,
    AppNotKnown
};
enum class PurchaseFailureReason : std::int32_t {
    PurchasingUnavailable,
    ExistingPurchasePending,
    ProductUnavailable,
    UserCancelled,
    PaymentDeclined,
    DuplicateTransaction,
    Unknown,
};
enum class PurchaseProcessingResult : std::int32_t { Complete, Pending };
// The answer to "has the subscription expired?".
enum class Result : std::int32_t { True, False, Unsupported };

std::string ToString(InitializationFailureReason reason);
std::string ToString(PurchaseFailureReason reason);
std::string ToString(Result result);
// The reason named so, if any.
std::optional<PurchaseFailureReason> PurchaseFailureReasonFromName(const std::string& name);
std::optional<InitializationFailureReason> InitializationFailureReasonFromName(const std::string& name);

struct ProductDefinition {
    std::string id;
    std::string storeSpecificId;
    ProductType type = ProductType::Consumable;
};

struct ProductMetadata {
    std::string localizedPriceString;
    std::string localizedTitle;
    // ISO 4217.
    std::string isoCurrencyCode;
    double localizedPrice = 0;
};

class Product {
  public:
    ProductDefinition definition;
    ProductMetadata metadata;
    // Of the product's last transaction; empty when there is none.
    std::string transactionID;
    std::string receipt;
    bool hasReceipt() const { return !receipt.empty(); }
};

struct PurchaseEventArgs {
    Product* purchasedProduct = nullptr;
};

struct PurchaseFailureDescription {
    std::string productId;
    PurchaseFailureReason reason = PurchaseFailureReason::Unknown;
    std::string message;
};

class ProductCollection {
  public:
    const std::vector<std::unique_ptr<Product>>& all() const { return products_; }
    Product* WithID(const std::string& id) const;
    Product* WithStoreSpecificID(const std::string& id) const;
    void Add(std::unique_ptr<Product> product) { products_.push_back(std::move(product)); }

  private:
    std::vector<std::unique_ptr<Product>> products_;
};

class IStoreController {
  public:
    virtual ~IStoreController() = default;
    virtual ProductCollection& products() = 0;
    // Answered later by the listener's ProcessPurchase or OnPurchaseFailed.
    virtual void InitiatePurchase(Product* product) = 0;
    // Completes the store's transaction of a purchase answered pending.
    virtual void ConfirmPendingPurchase(Product* product) = 0;
};

// (success, message)
using RestoreCompletion = std::function<void(bool, const std::string&)>;

class IAppleExtensions {
  public:
    virtual ~IAppleExtensions() = default;
    virtual void RegisterPurchaseDeferredListener(std::function<void(Product*)> listener) = 0;
    // Store-specific id to the product's introductory-price text.
    virtual std::map<std::string, std::string> GetIntroductoryPriceDictionary() = 0;
    virtual void RestoreTransactions(RestoreCompletion completion) = 0;
};
class IGooglePlayStoreExtensions {
  public:
    virtual ~IGooglePlayStoreExtensions() = default;
    virtual void RestoreTransactions(RestoreCompletion completion) = 0;
};
class IAmazonExtensions {
  public:
    virtual ~IAmazonExtensions() = default;
};
class IMicrosoftExtensions {
  public:
    virtual ~IMicrosoftExtensions() = default;
    virtual void RestoreTransactions() = 0;
};
class ITransactionHistoryExtensions {
  public:
    virtual ~ITransactionHistoryExtensions() = default;
    virtual std::string GetLastStoreSpecificPurchaseErrorCode() = 0;
    virtual std::optional<PurchaseFailureDescription> GetLastPurchaseFailureDescription() = 0;
};

class IExtensionProvider {
  public:
    virtual ~IExtensionProvider() = default;
    virtual IAppleExtensions* apple() = 0;
    virtual IGooglePlayStoreExtensions* googlePlay() = 0;
    virtual IAmazonExtensions* amazon() = 0;
    virtual IMicrosoftExtensions* microsoft() = 0;
    virtual ITransactionHistoryExtensions* transactionHistory() = 0;
};

class IStoreListener {
  public:
    virtual ~IStoreListener() = default;
    virtual void OnInitializeFailed(InitializationFailureReason reason) = 0;
    virtual void OnInitializeFailed(InitializationFailureReason reason, const std::string& message) = 0;
    virtual PurchaseProcessingResult ProcessPurchase(const PurchaseEventArgs& args) = 0;
    virtual void OnPurchaseFailed(Product* product, PurchaseFailureReason reason) = 0;
    virtual void OnInitialized(IStoreController* controller, IExtensionProvider* extensions) = 0;
};

class StandardPurchasingModule {
  public:
    static StandardPurchasingModule Instance() { return {}; }
};

class AppleConfiguration {
  public:
    void SetPromotionalPurchaseInterceptorCallback(std::function<void(Product*)> callback) {
        promotionalPurchaseInterceptor = std::move(callback);
    }
    std::function<void(Product*)> promotionalPurchaseInterceptor;
};

class ConfigurationBuilder {
  public:
    struct ProductEntry {
        std::string id;
        ProductType type;
        // Store name to store-specific id.
        std::map<std::string, std::string> storeIds;
    };
    static ConfigurationBuilder Instance(StandardPurchasingModule) { return {}; }
    ConfigurationBuilder& AddProduct(const std::string& id, ProductType type,
                                     std::map<std::string, std::string> storeIds);
    AppleConfiguration& apple() { return apple_; }
    const std::vector<ProductEntry>& products() const { return products_; }

  private:
    std::vector<ProductEntry> products_;
    AppleConfiguration apple_;
};

// What the platform computes of a subscription product.
class SubscriptionInfo {
  public:
    SubscriptionInfo() = default;
    SubscriptionInfo(std::string productId, Result expired, double remainingSeconds)
        : productId_(std::move(productId)), expired_(expired), remaining_(remainingSeconds) {}
    const std::string& getProductId() const { return productId_; }
    Result isExpired() const { return expired_; }
    // Seconds left; 0 once expired.
    double getRemainingTime() const { return remaining_; }

  private:
    std::string productId_;
    Result expired_ = Result::Unsupported;
    double remaining_ = 0;
};

class SubscriptionManager {
  public:
    SubscriptionManager(const Product& product, std::optional<std::string> introJson);
    SubscriptionInfo getSubscriptionInfo() const;

  private:
    const Product& product_;
    std::optional<std::string> intro_;
};

struct InitializationOptions {
    std::string environmentName = "production";
};

class Services {
  public:
    // False when the services could not start (scripted).
    static engine::Task<bool> InitializeAsync(InitializationOptions options);
    static bool IsInitialized();
    static std::string EnvironmentName();
};

class Store {
  public:
    // Starts the initialisation; answered after the configured delay through the listener.
    static void Initialize(std::shared_ptr<IStoreListener> listener, const ConfigurationBuilder& builder);
};

}  // namespace Purchasing
