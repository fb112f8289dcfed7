#pragma once
// The store facade: whether the user is a paying user, whether the store connection is up,
// and the purchase and restore calls, each over a replaceable answer. Until the store
// subsystem installs its own: not rich, initialised, and every purchase and restore fails
// on the next frame with Uninitialized (no store connection).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/tasks/Task.h"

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

class Coffero {
  public:
    using Port = std::function<bool()>;
    using PurchasePort = std::function<engine::Task<PurchaseOutput>(const std::string& productId)>;
    using RestorePort = std::function<engine::Task<RestoreOutput>()>;

    static bool IsRich();
    // Whether the store connection finished initialising; true until the store subsystem
    // installs its own answer (tests set it).
    static bool IsInitialized();
    static void SetInitialized(bool initialized);
    // Opens the page of the app named by storeParam (none: this app) in the running
    // platform's store, its review page when asked. Stand-in: logged and recorded.
    static void OpenStore(const std::optional<std::string>& storeParam, bool reviewPage);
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

    // The default answers: not rich, initialised, purchases and restores failing; no
    // recorded store openings.
    static void ResetForTests();
};

}  // namespace Store
