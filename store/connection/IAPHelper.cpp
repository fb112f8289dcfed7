/*
 * Owns the connection's process-wide state and runs its start. Initialize starts the services,
 * registers the catalogue's products and then polls until OnInitialized or OnInitializeFailed
 * takes initState out of Initializing; the result travels through latestInitializationOutput. The
 * purchase code works on the same state through the references in connection_detail. Making the
 * instance also installs the hook that moves queued grant ids into the preferences at each wallet
 * save.
 */
#include "store/connection/IAPHelper.h"

#include <utility>

#include "analytics/AnalyticsHelper.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/config/ApplicationUtil.h"
#include "store/CofferoInstance.h"
#include "store/wallet/WalletInstance.h"

namespace Store {

using TivraModule::TivraLogger;

namespace {

struct Shared {
    InitStateType initState = InitStateType::None;
    bool isRichOver24Hours = false;
    std::optional<bool> isRich;
    // Doubles as the in-progress flag: empty means no purchase is waiting. It holds the catalogue
    // item's id, not the store's product id.
    std::string purchasingProductID;
    InitializationOutput latestInitializationOutput;
    PurchaseOutput latestPurchaseOutput;
    // Transaction ids whose grant is being made; the next wallet save empties the list.
    std::vector<std::string> pendingGrants;
    std::shared_ptr<IAPHelper> instance;
};
Shared& S() {
    // Runs once, on the first access to the state, so the reset is registered before there is
    // anything to reset.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Store::IAPHelper", &IAPHelper::ResetForTests);
    static Shared shared;
    return shared;
}

Analytics::ANALYTICS_TYPE StoreMask() {
    return static_cast<Analytics::ANALYTICS_TYPE>(IAPHelper::StoreAnalyticsType);
}

}  // namespace

namespace connection_detail {
// These accessors give references, so the purchase code writes the shared state directly.
// ResetForTests assigns over the same object, which keeps such references valid.
std::string& PurchasingProductID() {
    return S().purchasingProductID;
}
PurchaseOutput& LatestPurchaseOutput() {
    return S().latestPurchaseOutput;
}
std::optional<bool>& RichFlag() {
    return S().isRich;
}
bool& RichOver24Hours() {
    return S().isRichOver24Hours;
}
std::vector<std::string>& PendingGrants() {
    return S().pendingGrants;
}
}  // namespace connection_detail

std::shared_ptr<IAPHelper> IAPHelper::Instance() {
    if (!S().instance) {
        S().instance = std::make_shared<IAPHelper>();
        // The ids of grants being made go to the disk with the wallet that holds them.
        WalletInstance::SetBeforeSave([] {
            // The list is taken out and emptied before the loop, so a later save does not write
            // the same ids again. MarkGranted sets the preference string without saving, so the
            // hook does not start another save.
            std::vector<std::string> ids = std::move(S().pendingGrants);
            S().pendingGrants.clear();
            for (const std::string& id : ids) MarkGranted(id);
        });
    }
    return S().instance;
}

void IAPHelper::AddPendingGrant(const std::string& transactionId) {
    // An empty id cannot key a grant, so it is not queued.
    if (!transactionId.empty()) S().pendingGrants.push_back(transactionId);
}

const std::vector<std::string>& IAPHelper::symbolSupportIsoTable() {
    static const std::vector<std::string> table = {"USD", "CAD", "AUD", "JPY", "EUR", "GBP", "KRW", "RUB",
                                                   "BRL", "MXN", "CNY", "TWD", "HKD", "INR", "EGP", "TRY"};
    return table;
}

InitStateType IAPHelper::InitState() {
    return S().initState;
}

bool IAPHelper::IsPurchasing() {
    return !S().purchasingProductID.empty();
}

const InitializationOutput& IAPHelper::LatestInitializationOutput() {
    return S().latestInitializationOutput;
}

const PurchaseOutput& IAPHelper::LatestPurchaseOutput() {
    return S().latestPurchaseOutput;
}

void IAPHelper::ResetForTests() {
    // Drops the instance too, so the next Instance() call makes a new one and installs the save
    // hook again.
    S() = Shared{};
    WalletInstance::SetBeforeSave(nullptr);
}

engine::Task<InitializationOutput> IAPHelper::Initialize() {
    // Held for the whole wait: the listener must outlive the platform's answer.
    std::shared_ptr<IAPHelper> self = Instance();
    engine::Task<bool> services =
        Purchasing::Services::InitializeAsync(Purchasing::InitializationOptions{"production"});
    // Each way to fail before the platform is asked ends as text in `failure`, which becomes a
    // Reason below and skips the wait.
    const bool started = co_await services;
    std::optional<std::string> failure;
    if (!started) {
        TivraLogger::LogError("IAPHelper.Initialize: the purchasing services did not start");
        failure = "Unknown";
    }
    if (!failure) {
        try {
            // Throws before the state is touched, so a refused call does not disturb initState.
            IapValidator::ValidateInitialization();
            // Set before Store::Initialize because the listener may be answered inside that call;
            // set afterwards, it would overwrite the outcome and the wait would not end.
            S().initState = InitStateType::Initializing;
            Purchasing::ConfigurationBuilder builder =
                Purchasing::ConfigurationBuilder::Instance(Purchasing::StandardPurchasingModule::Instance());
            const std::string storeName = IapUtils::GetIapStoreName();
            if (TivraPlatform::ApplicationUtil::IsAppleStore()) {
                builder.apple().SetPromotionalPurchaseInterceptorCallback(
                    [](Purchasing::Product* product) { Instance()->OnPromotionalPurchase(product); });
                appleConfiguration = builder.apple();
            }
            // Each product is registered under the catalogue id, with the store's own product id
            // as its store-specific name. Later WithID look-ups therefore need the catalogue id.
            for (const ShopItem& item : CofferoInstance::Instance().shopItems())
                builder.AddProduct(item.id, static_cast<Purchasing::ProductType>(item.productType),
                                   {{storeName, item.GetProductID()}});
            Purchasing::Store::Initialize(self, builder);
        } catch (const CustomStoreException& refused) {
            // The message of this exception is a Reason's name, so Str2Reason recovers the exact
            // reason; other exception texts come out as Unknown unless they happen to match a
            // name.
            failure = refused.what();
        } catch (const std::exception& unexpected) {
            TivraLogger::LogError(std::string("IAPHelper.Initialize ") + unexpected.what());
            failure = unexpected.what();
        }
    }
    if (failure) {
        InitializationOutput output;
        output.ok = false;
        output.reason = IapUtils::Str2Reason(*failure);
        S().latestInitializationOutput = output;
        co_return output;
    }
    // Polls every 32 ms with no timeout, so each listener outcome has to move the state away from
    // Initializing. If the answer has already come, the condition holds at once.
    engine::Task<bool> wait =
        IapUtils::WaitUntil([] { return S().initState != InitStateType::Initializing; }, 32, -1);
    co_await wait;
    co_return S().latestInitializationOutput;
}

void IAPHelper::OnInitialized(Purchasing::IStoreController* controller,
                              Purchasing::IExtensionProvider* extensions) {
    TivraLogger::Log("IAPHelper.OnInitialized::");
    storeController = controller;
    storeExtension = extensions;
    if (extensions != nullptr) {
        appleExt = extensions->apple();
        if (appleExt != nullptr) {
            appleExt->RegisterPurchaseDeferredListener(
                [](Purchasing::Product* product) { Instance()->OnDeferred(product); });
            // Kept for RestoreSubscriptionType, which looks up a subscription's introductory price
            // by its store-specific id.
            intro_dict = appleExt->GetIntroductoryPriceDictionary();
        }
        googleExt = extensions->googlePlay();
        amazonExt = extensions->amazon();
        microsoftExt = extensions->microsoft();
        transactionHistoryExt = extensions->transactionHistory();
    }
    InitializationOutput output;
    output.ok = true;
    output.reason = Reason::None;
    // The outcome is stored before the state changes, since the state change is what lets
    // Initialize read it.
    S().latestInitializationOutput = output;
    S().initState = InitStateType::Initialized;
    Analytics::AnalyticsHelper::LogEvent("IAPHelper_Initialized", StoreMask(),
                                         std::vector<std::string>{Constants::SUCCESS});
}

void IAPHelper::OnInitializeFailed(Purchasing::InitializationFailureReason reason,
                                   const std::string& message) {
    const std::string name = Purchasing::ToString(reason);
    TivraLogger::LogWarning("IAPHelper.OnInitializeFailed::reason : " + name + " / message : " + message);
    InitializationOutput output;
    output.ok = false;
    output.reason = IapUtils::Str2Reason(name);
    output.detailReason = message;
    S().latestInitializationOutput = output;
    // Leaving Initializing ends the wait in Initialize, which then returns the output stored
    // above.
    S().initState = InitStateType::None;
}

void IAPHelper::OnInitializeFailed(Purchasing::InitializationFailureReason reason) {
    const std::string name = Purchasing::ToString(reason);
    TivraLogger::LogWarning("IAPHelper.OnInitializeFailed::reason : " + name);
    Analytics::AnalyticsHelper::LogEvent("IAPHelper_Initialized", StoreMask(),
                                         std::vector<std::string>{Constants::FAIL, name});
    // Ends the initialisation like the form with a message, so the wait does not hang.
    InitializationOutput output;
    output.ok = false;
    output.reason = IapUtils::Str2Reason(name);
    S().latestInitializationOutput = output;
    S().initState = InitStateType::None;
}

}  // namespace Store
