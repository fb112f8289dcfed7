// The money path of the connection: purchases, their acceptance and grant, failures, and
// restores. A paid item is granted exactly once and never lost: every grant is keyed by the
// store's transaction id, kept in the preferences with the wallet, and the store's
// transaction is confirmed only after the wallet with that grant has reached the disk. A run
// that dies before leaves the transaction pending, and the store delivers it again.
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "ads/AdManager.h"
#include "analytics/ActionEventManager.h"
#include "analytics/AnalyticsHelper.h"
#include "analytics/actionevents/PriceEvents.h"
#include "backend/QuibelHelper.h"
#include "consent/AgeSignals.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/config/ApplicationUtil.h"
#include "platform/core/Platform.h"
#include "platform/profile/Profile.h"
#include "store/CofferoInstance.h"
#include "store/Wallet.h"
#include "store/connection/IAPHelper.h"

namespace Store {

namespace connection_detail {
// Both give references to the state held in IAPHelper.cpp. An outcome is written to the second and
// the first is then cleared, which wakes the waiting Purchase call.
std::string& PurchasingProductID();
PurchaseOutput& LatestPurchaseOutput();
}  // namespace connection_detail

using connection_detail::LatestPurchaseOutput;
using connection_detail::PurchasingProductID;
using TivraModule::Assertion;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;
using TivraPlatform::ApplicationUtil;

namespace {

Analytics::ANALYTICS_TYPE StoreMask() {
    return static_cast<Analytics::ANALYTICS_TYPE>(IAPHelper::StoreAnalyticsType);
}

// The catalogue price as a number (invariant form); none when it does not read.
std::optional<float> ReadPrice(const std::string& text) {
    // from_chars does not skip leading blanks, so both ends are trimmed first. " 4.99 " is read as
    // 4.99; a text of blanks alone has no first character and gives none.
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    float value = 0;
    auto [ptr, ec] = std::from_chars(text.data() + first, text.data() + last + 1, value);
    // The whole trimmed text must be used up: "4,99" stops at the comma and gives none instead of
    // 4. The finite check is needed because from_chars also accepts "inf" and "nan".
    if (ec != std::errc() || ptr != text.data() + last + 1 || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The ids run from oldest to newest, which MarkGranted relies on when it trims the list.
std::vector<std::string> GrantedIds() {
    const std::string text = engine::PlayerPrefs::GetString(IAPHelper::GrantedTransactionsKey);
    std::vector<std::string> ids;
    if (text.empty()) return ids;
    // With exceptions off, a broken text parses to a discarded value, which is not an array, so it
    // takes the same path as a text of the wrong shape.
    auto list = nlohmann::json::parse(text, nullptr, false);
    if (!list.is_array()) {
        TivraLogger::LogDataFailure(std::string("IAPHelper: \"") + IAPHelper::GrantedTransactionsKey +
                                    "\" is not a JSON array; starting an empty list");
        return ids;
    }
    for (const auto& id : list)
        if (id.is_string()) ids.push_back(id.get<std::string>());
    return ids;
}

// A null product gives the empty text. ProcessPurchase therefore also asks IsPurchasing, or a null
// product would match the empty waiting id.
std::string ProductId(const Purchasing::Product* product) {
    return product != nullptr ? product->definition.id : std::string();
}

// Saves the wallet (and with it the granted ids) and confirms the transaction only when that
// commit reached the disk.
void CommitAndConfirm(Purchasing::IStoreController* controller, Purchasing::Product* product,
                      const std::string& transactionId) {
    // Must come before the save so that the id and the grant go to disk together. If the save hook
    // or an earlier call has already written the id, this does nothing.
    IAPHelper::MarkGranted(transactionId);
    if (!Wallet::Save(false)) {
        TivraLogger::LogWarning(
            "IAPHelper: the wallet with the grant of " + transactionId +
            " was not saved; the purchase stays unconfirmed for the store to deliver again");
        return;
    }
    // Reached only after a successful save. Confirming earlier could lose a paid item: the store
    // would forget the transaction while the grant was not yet on disk.
    if (controller != nullptr && product != nullptr) controller->ConfirmPendingPurchase(product);
    TivraLogger::Log("IAPHelper.ProcessPurchaseAsync Done " + ProductId(product));
}

// At the end of the frame the outcome reached the purchase's caller, who granted by then.
engine::Task<void> CommitAtEndOfFrame(std::shared_ptr<IAPHelper> self, std::string productId,
                                      std::string transactionId) {
    // The id and the transaction are copies held by this coroutine, because it outlives the
    // purchase call that started it.
    co_await engine::EndOfFrame();
    // The product is looked up again after the wait instead of keeping a pointer across it. If it
    // is not found, the wallet is still saved but the transaction is not confirmed.
    Purchasing::Product* product =
        self->storeController != nullptr ? self->storeController->products().WithID(productId) : nullptr;
    CommitAndConfirm(self->storeController, product, transactionId);
}

}  // namespace

bool IAPHelper::IsGranted(const std::string& transactionId) {
    // An empty id identifies no transaction, so it counts as not granted.
    if (transactionId.empty()) return false;
    for (const std::string& id : GrantedIds())
        if (id == transactionId) return true;
    return false;
}

void IAPHelper::MarkGranted(const std::string& transactionId) {
    // A repeated id is not added twice, so it neither takes a second place nor pushes an older id
    // out.
    if (transactionId.empty() || IsGranted(transactionId)) return;
    std::vector<std::string> ids = GrantedIds();
    ids.push_back(transactionId);
    // Drops from the front, where the oldest ids are. With 100 ids kept, adding one makes 101 and
    // one is erased.
    if (ids.size() > GrantedTransactionsKept)
        ids.erase(ids.begin(),
                  ids.begin() + static_cast<std::ptrdiff_t>(ids.size() - GrantedTransactionsKept));
    // Changes only the preference value in memory. The flush belongs to the wallet save, which
    // must carry the grant as well.
    engine::PlayerPrefs::SetString(GrantedTransactionsKey, nlohmann::json(ids).dump());
}

std::int32_t IapValidator::ValidatePurchase(const std::string& productId,
                                            Purchasing::IStoreController* storeController) {
    // Throws in every case, so the checks after a refusal can rely on the earlier ones having
    // passed. The exception carries the Reason's name, which Purchase turns back into a Reason.
    auto refuse = [](Reason reason) {
        const std::string name = IapUtils::ReasonName(reason);
        TivraLogger::LogWarning(name);
        throw CustomStoreException(name);
    };
    ValidateInternetReachability();
    if (!IsInitialized()) refuse(Reason::Uninitialized);
    // This also refuses a consumable delivered from outside while a purchase call is waiting, as
    // ProcessPurchasePendingConsumables uses the same validation.
    if (IAPHelper::IsPurchasing()) refuse(Reason::AlreadyOnProcess);
    if (!IsValidProductId(productId)) refuse(Reason::InvalidProductId);
    // The argument is the store's product id, while the controller knows products by catalogue id,
    // so the item is looked up to get from one to the other.
    const std::optional<ShopItem> item = CofferoInstance::Instance().GetShopItemByProductID(productId);
    const std::string id = item ? item->id : std::string();
    if (!IsValidShopItemId(id)) refuse(Reason::InvalidId);
    if (storeController == nullptr || storeController->products().WithID(id) == nullptr)
        refuse(Reason::NullProduct);
    return TivraConstants::Success;
}

// Throws on the first condition that fails; Restore catches it and answers with the reason named
// in the message.
std::int32_t IapValidator::ValidateRestore() {
    auto refuse = [](Reason reason) {
        const std::string name = IapUtils::ReasonName(reason);
        TivraLogger::LogWarning(name);
        throw CustomStoreException(name);
    };
    ValidateInternetReachability();
    if (!IsInitialized()) refuse(Reason::Uninitialized);
    if (!IsStoreTypeWhichCanRestore()) refuse(Reason::UnsupportedStoreType);
    return TivraConstants::Success;
}

bool IapValidator::IsValidProductId(const std::string& productId) {
    Assertion::Check(!productId.empty(), "IapValidator.IsValidProductId productId instance is null or empty");
    return CofferoInstance::Instance().GetShopItemByProductID(productId).has_value();
}

bool IapValidator::IsValidShopItemId(const std::string& id) {
    Assertion::Check(!id.empty(), "IapValidator.IsValidShopItemId id instance is null or empty");
    return CofferoInstance::Instance().GetShopItemByID(id).has_value();
}

bool IapValidator::IsStoreTypeWhichCanRestore() {
    // Other stores, Amazon among them, are refused by ValidateRestore with UnsupportedStoreType.
    return ApplicationUtil::IsGoogleStore() || ApplicationUtil::IsAppleStore() ||
           ApplicationUtil::IsWindowsStore();
}

std::optional<ShopItem> AmazonStoreSupport::GetChildShopItem(const std::string& parentProductID,
                                                             const std::string& childProductID) {
    std::string child = childProductID;
    // A child given by the caller is looked up directly and the parent is not consulted. Otherwise
    // the parent must have exactly one child: with none or two there is no telling which to buy,
    // so the answer is none.
    if (child.empty()) {
        std::vector<std::string> children = CofferoInstance::Instance()
                                                .GetChildProductIDs(parentProductID)
                                                .value_or(std::vector<std::string>{});
        if (children.size() != 1) {
            std::string joined;
            for (const std::string& id : children) joined += (joined.empty() ? "" : ",") + id;
            TivraLogger::LogError("There is not one child id corresponding to the parent id(" +
                                  parentProductID +
                                  "), so it is not possible to specify which child product to pay for.\n"
                                  "childProductIDs: " +
                                  joined);
            return std::nullopt;
        }
        child = children.front();
    }
    return CofferoInstance::Instance().GetShopItemByProductID(child);
}

engine::Task<PurchaseOutput> IAPHelper::Purchase(std::string productId) {
    // Keeps the connection alive across the wait and is handed on to the commit at the frame's
    // end.
    std::shared_ptr<IAPHelper> self = Instance();
    TivraLogger::Log("IAPHelper.Purchase");
    Assertion::Check(!productId.empty(), "IAPHelper.Purchase productID instance is null or empty");
    // Returns before any shared state is written, so a purchase already waiting and the latest
    // output stay as they were.
    if (Consent::Controllers::IsSupervised()) {
        Analytics::AnalyticsHelper::LogEvent("purchase", StoreMask(),
                                             std::vector<std::string>{"AgeRestricted", productId});
        Analytics::AnalyticsHelper::LogEvent(
            "AgeSignals", std::vector<std::string>{"OnSupervised", "AgeRestricted", productId});
        TivraLogger::LogWarning("Purchase blocked: User is supervised by AgeSignals. (" + productId + ")");
        PurchaseOutput refused;
        refused.reason = Reason::AgeRestricted;
        co_return refused;
    }
    TivraPlatform::Platform::SetRecoverPoint(std::string("coffero"));
    if (Ads::AdManager::Instance() != nullptr) Ads::AdManager::SkipInterstitial(50);

    std::optional<ShopItem> shopItem;
    std::optional<std::string> failure;
    // Tells a failure of this call's own purchase from a refusal that came before it claimed the
    // waiting id.
    bool started = false;
    try {
        // Looked up before validation so that the "try" event can carry the price even when the
        // purchase is then refused.
        shopItem = CofferoInstance::Instance().GetShopItemByProductID(productId);
        Analytics::AnalyticsHelper::LogEvent(
            "purchase", StoreMask(),
            std::vector<std::string>{Constants::TRY, productId, TivraPlatform::Profile::LastStageName(),
                                     shopItem ? shopItem->price : std::string()});
        Assertion::Check(storeController != nullptr, "storeController instance is null");
        // Past this line shopItem has a value, because validation throws for a product id the
        // catalogue does not know.
        IapValidator::ValidatePurchase(productId, storeController);
        // On Amazon a subscription is bought through its child product. The child replaces the
        // parent from here on, so its id is the one ProcessPurchase compares and the commit looks
        // up.
        if (ApplicationUtil::IsRuntimeAmazonStore() && shopItem->productType == ProductType::Subscription) {
            shopItem = AmazonStoreSupport::GetChildShopItem(productId);
            if (!shopItem) throw CustomStoreException("Unknown");
        }
        // Set before InitiatePurchase because the store may answer inside that call. Without the
        // id, ProcessPurchase would treat the delivery as one that nobody is waiting for.
        PurchasingProductID() = shopItem->id;
        started = true;
        TivraLogger::Log("Purchase shopItem id is " + shopItem->id);
        storeController->InitiatePurchase(storeController->products().WithID(shopItem->id));
    } catch (const std::exception& caught) {
        TivraLogger::Log("IAPHelper.Purchase Exception");
        failure = caught.what();
    }
    if (failure) {
        PurchaseOutput output;
        output.reason = IapUtils::Str2Reason(*failure);
        // A refused call leaves a purchase that is waiting alone: its wait and its outcome.
        if (started) PurchasingProductID().clear();
        // If A is waiting and B is refused, B's caller gets its reason in its own output, while
        // A's waiting id and the latest output stay untouched. With nothing waiting, the failure
        // becomes the latest output.
        if (!IsPurchasing()) connection_detail::LatestPurchaseOutput() = output;
        co_return output;
    }
    // There is no timeout: the wait ends when ProcessPurchase or OnPurchaseFailed clears the
    // waiting id. A deferred purchase can therefore hold its caller here for long.
    engine::Task<bool> wait = IapUtils::WaitUntil([] { return !IsPurchasing(); }, 32, -1);
    co_await wait;
    // Copied at once, since a later purchase or delivery overwrites the shared output.
    PurchaseOutput output = LatestPurchaseOutput();
    if (output.ok) {
        SetIsRich(true);
        Assertion::Check(shopItem.has_value(), "shopItem instance is null");
        SetPurchasedUserProperty(shopItem);
        // The caller grants in this frame: its own save writes the id with the grant, and the
        // store commits and confirms at the frame's end.
        AddPendingGrant(output.transactionId);
        // Runs detached so that the caller receives the outcome first. The caller must grant
        // before the frame ends, without waiting for a later frame; otherwise the commit records
        // and confirms a transaction whose reward is not in the wallet.
        engine::Forget(CommitAtEndOfFrame(self, shopItem->id, output.transactionId));
    }
    co_return output;
}

// Takes each delivery down one of three paths: the purchase being waited for, a consumable nobody
// is waiting for, or a restore. Pending keeps the transaction open at the store until
// ConfirmPendingPurchase; Complete closes it at once.
Purchasing::PurchaseProcessingResult IAPHelper::ProcessPurchase(const Purchasing::PurchaseEventArgs& args) {
    try {
        Purchasing::Product* product = args.purchasedProduct;
        const std::string id = ProductId(product);
        TivraLogger::Log("IAPHelper.ProcessPurchase In:" + id + " Waiting:" + PurchasingProductID() +
                         " IsPurchasing: " + (IsPurchasing() ? "true" : "false"));
        if (IsPurchasing() && PurchasingProductID() == id) {
            // Accepted for the purchase call, left unconfirmed: the caller grants, and the
            // store confirms once the wallet with that grant is saved.
            PurchaseOutput output;
            output.ok = true;
            output.reason = Reason::None;
            output.transactionId = product->transactionID;
            // Grants are keyed by transaction id, so a purchase without one is reported as failed
            // and is not granted or confirmed.
            if (output.transactionId.empty()) {
                output.ok = false;
                output.reason = Reason::Unknown;
                output.detailReason = "the store gave the purchase no transaction id";
            }
            connection_detail::LatestPurchaseOutput() = output;
            // Cleared after the output is stored, since an empty id is what releases the wait in
            // Purchase.
            PurchasingProductID().clear();
            return Purchasing::PurchaseProcessingResult::Pending;
        }
        // Such a consumable may come from a run that ended before its transaction was confirmed.
        if (product != nullptr && product->definition.type == Purchasing::ProductType::Consumable) {
            ProcessPurchasePendingConsumables(args);
            // Pending whatever the call returned: on success it has already confirmed the
            // transaction itself where the save went through, and on failure the store must keep
            // it.
            return Purchasing::PurchaseProcessingResult::Pending;
        }
        TivraLogger::Log("IAPHelper.ProcessPurchase Restore");
        HandleRestorePurchase(args);
        return Purchasing::PurchaseProcessingResult::Complete;
    } catch (const std::exception& unexpected) {
        TivraLogger::LogWarning(std::string("IAPHelper.ProcessPurchase ") + unexpected.what());
        // An unexpected failure leaves the transaction open, so the store can deliver it again.
        return Purchasing::PurchaseProcessingResult::Pending;
    }
}

std::int32_t IAPHelper::ProcessPurchasePendingConsumables(const Purchasing::PurchaseEventArgs& args) {
    TivraLogger::Log("IAPHelper.ProcessPurchasePendingConsumables");
    Purchasing::Product* product = args.purchasedProduct;
    if (product == nullptr) return TivraConstants::Fail;
    // The store's own product id, which is what ValidatePurchase expects; definition.id is the
    // catalogue id.
    const std::string productId = product->definition.storeSpecificId;
    const std::string transactionId = product->transactionID;
    // Comes before validation so that an old, already paid transaction can be closed without a
    // second grant, whatever validation would say.
    if (IsGranted(transactionId)) {
        // Granted and saved by an earlier run that died before confirming.
        TivraLogger::Log("IAPHelper.ProcessPurchasePendingConsumables already granted " + transactionId);
        storeController->ConfirmPendingPurchase(product);
        return TivraConstants::Success;
    }
    try {
        // Refuses while a purchase call is waiting, among other conditions. Past this point
        // nothing is waiting, so writing the latest output and clearing the id below cannot
        // disturb another purchase.
        IapValidator::ValidatePurchase(productId, storeController);
    } catch (const std::exception& refused) {
        // Left pending at the store, which delivers it again later.
        TivraLogger::LogError(std::string("IAPHelper.ProcessPurchasePendingConsumables ") + refused.what());
        return TivraConstants::Fail;
    }
    PurchaseOutput output;
    output.ok = true;
    output.reason = Reason::None;
    output.transactionId = transactionId;
    connection_detail::LatestPurchaseOutput() = output;
    PurchasingProductID().clear();

    std::optional<ShopItem> shopItem = CofferoInstance::Instance().GetShopItemByPriceID(productId);
    if (output.ok) {
        SetIsRich(true);
        Assertion::Check(shopItem.has_value(), "shopItem instance is null");
        SetPurchasedUserProperty(shopItem);
    }
    std::string reasonText = IapUtils::ReasonName(output.reason);
    if (output.reason == Reason::Unknown && !output.detailReason.empty())
        reasonText = output.detailReason.substr(0, 64);
    const std::string price = shopItem ? shopItem->price : std::string();
    Analytics::AnalyticsHelper::LogEvent(
        "purchase", StoreMask(),
        std::vector<Analytics::AnalyticsValue>{output.ok ? Constants::SUCCESS : Constants::FAIL, productId,
                                               reasonText, -1.0, transactionId,
                                               TivraPlatform::Profile::LastStageName(), price});
    if (output.ok) {
        // The numeric price serves the purchase reports alone. If it cannot be read they are
        // skipped with a warning, and the grant below still goes ahead.
        std::optional<float> value = shopItem ? ReadPrice(shopItem->GetPrice()) : std::nullopt;
        if (value) {
            if (auto counter =
                    Analytics::ActionEventManager::GetActionEventAs<Analytics::PurchaseEvent>("AEO_PURCHASE"))
                counter->AddPrice(*value);
            // Not awaited, so the backend's answer does not hold up the grant or the save.
            engine::Forget(Backend::QuibelHelper::UpdatePurchase(shopItem->id, shopItem->price));
        } else {
            TivraLogger::LogWarning("can't parse ShopItem price to float : " + productId);
        }
    }
    // The hook takes the place of the default grant. It must put the reward into the wallet before
    // it returns, because the commit follows directly and records the transaction as granted.
    if (OnProcessPurchasePendingConsumables) {
        TivraLogger::Log("OnProcessPurchasePendingConsumables is Not Null");
        OnProcessPurchasePendingConsumables(product);
    } else {
        TivraLogger::Log("OnProcessPurchasePendingConsumables is Null");
        if (shopItem) Wallet::Gain(*shopItem, "iap");
    }
    // Has to follow the grant: the save inside writes the wallet and the transaction id together,
    // and only then is the store told.
    CommitAndConfirm(storeController, product, transactionId);
    return TivraConstants::Success;
}

std::int32_t IAPHelper::SetPurchasedUserProperty(const std::optional<ShopItem>& shopItem) {
    Assertion::Check(shopItem.has_value(), "IAPHelper.SetPurchasedUserProperty shopItem instance is null");
    // A price that cannot be read counts as 0: the purchase count still rises, while the amount
    // and the LTV stay as they are.
    const float price = shopItem ? ReadPrice(shopItem->GetPrice()).value_or(0.0f) : 0.0f;
    using TivraPlatform::Platform;
    Platform::SetTotalPurchaseCount(Platform::TotalPurchaseCount() + 1);
    Analytics::AnalyticsHelper::SetUserProperty("total_purchase_count",
                                                std::to_string(Platform::TotalPurchaseCount()));
    // Halves go to the even neighbour: 0.5 gives 0, 1.5 and 2.5 give 2.
    const double rounded = std::nearbyint(static_cast<double>(price));
    // Clamped before the cast, because converting a float outside the int32 range is undefined. A
    // price of 4.99 becomes 5, and both the total amount and the LTV grow by 5.
    const auto whole = static_cast<std::int32_t>(std::clamp(rounded, -2147483648.0, 2147483647.0));
    // Added in 64 bits so the sum cannot overflow before it is clamped. For example, 2147483000
    // plus 1000 is 2147484000, which is stored as 2147483647.
    const std::int64_t amount = std::int64_t{Platform::TotalPurchaseAmount()} + whole;
    Platform::SetTotalPurchaseAmount(
        static_cast<std::int32_t>(std::clamp<std::int64_t>(amount, 0, 2147483647)));
    Analytics::AnalyticsHelper::SetUserProperty("total_purchase_amount",
                                                std::to_string(Platform::TotalPurchaseAmount()));
    Platform::SetLTV(Platform::LTV() + static_cast<float>(whole));
    Analytics::AnalyticsHelper::SetUserProperty("ltv", fmt::format("{}", Platform::LTV()));
    // This flush must not carry the id of the purchase in hand. Purchase queues its id after this
    // call, and the pending-consumable path marks it in the commit. An id on disk ahead of its
    // grant would make the next run take the item for already granted and skip the reward.
    engine::PlayerPrefs::Save();
    return TivraConstants::Success;
}

void IAPHelper::OnPurchaseFailed(Purchasing::Product* product, Purchasing::PurchaseFailureReason reason) {
    // The text "null" stands in the log when the store has no transaction history or no last
    // failure.
    std::string errorCode = "null";
    std::string description = "null";
    if (transactionHistoryExt != nullptr) {
        errorCode = transactionHistoryExt->GetLastStoreSpecificPurchaseErrorCode();
        if (auto last = transactionHistoryExt->GetLastPurchaseFailureDescription())
            description = last->message;
    }
    TivraLogger::Log(fmt::format(
        "IAPHelper.OnPurchaseFailed::product.definition.id: {0}, reason: {1}, "
        "LastStoreSpecificPurchaseErrorCode: {2}, LastPurchaseFailureDescription: {3}",
        product ? product->definition.id : "null", Purchasing::ToString(reason), errorCode, description));
    Assertion::Check(product != nullptr, "IAPHelper.OnPurchaseFailed product instance is null");
    PurchaseOutput output;
    output.ok = false;
    // The platform's failure is matched to a Reason by name; a name without a counterpart becomes
    // Unknown.
    output.reason = IapUtils::Str2Reason(Purchasing::ToString(reason));
    output.transactionId = product ? product->transactionID : std::string();
    connection_detail::LatestPurchaseOutput() = output;
    // Releases the wait in Purchase, so the output has to be in place already. The hook runs after
    // this and finds IsPurchasing false.
    PurchasingProductID().clear();
    if (OnProcessPurchaseFail) OnProcessPurchaseFail(product);
}

void IAPHelper::OnDeferred(Purchasing::Product* product) {
    // Neither the output nor the waiting id is touched, so Purchase goes on waiting until the
    // store completes or fails the deferred purchase.
    TivraLogger::Log("IAPHelper.OnDeferred - Purchase deferred : " + ProductId(product));
}

void IAPHelper::OnPromotionalPurchase(Purchasing::Product* product) {
    TivraLogger::Log("IAPHelper.OnPromotionalPurchase - Attempted promotional purchase: " +
                     ProductId(product));
}

engine::Task<RestoreOutput> IAPHelper::Restore() {
    std::shared_ptr<IAPHelper> self = Instance();
    // The output and the flag are shared with the completion callback, so they stay valid for
    // whichever of the coroutine and the callback lives longer.
    auto restoreOutput = std::make_shared<RestoreOutput>();
    restoreOutput->ok = false;
    restoreOutput->reason = Reason::Unknown;
    auto finished = std::make_shared<bool>(false);
    std::optional<std::string> failure;
    bool refused = false;
    try {
        TivraPlatform::Platform::SetRecoverPoint(std::string("coffero"));
        TivraLogger::Log("IAPHelper.Restore ValidateRestore");
        // Throws if a restore is not possible. After it the flag starts as true, so a store that
        // takes no completion callback does not leave the wait hanging.
        IapValidator::ValidateRestore();
        *finished = true;
        auto completion = [restoreOutput, finished](bool success, const std::string& message) {
            TivraLogger::Log("IAPHelper.Restore OnFinishRestoredWithMessage - message: " + message);
            TivraLogger::Log("IAPHelper.Restore OnFinishRestored");
            restoreOutput->ok = success;
            restoreOutput->reason = success ? Reason::None : Reason::FailRestoreTransactions;
            *finished = true;
        };
        if (ApplicationUtil::IsRuntimeAppleStore()) {
            TivraLogger::Log("IAPHelper.Restore IsRuntimeAppleStore");
            *finished = false;
            // The flag is lowered just before the call because the callback may run inside it;
            // lowering it afterwards could wipe out the completion and hang the wait.
            appleExt->RestoreTransactions(completion);
        } else if (ApplicationUtil::IsRuntimeGoogleStore()) {
            TivraLogger::Log("IAPHelper.Restore IsRuntimeGoogleStore");
            *finished = false;
            googleExt->RestoreTransactions(completion);
        } else if (ApplicationUtil::IsRuntimeWindowsStore()) {
            TivraLogger::Log("IAPHelper.Restore IsRuntimeWindowsStore");
            // Takes no callback, so the flag stays true and the wait below ends without polling
            // for a completion.
            microsoftExt->RestoreTransactions();
        }
    } catch (const CustomStoreException& exception) {
        // Affects the log level alone: a refused precondition is a warning, any other exception a
        // plain log line. Both return the reason taken from the message.
        refused = true;
        failure = exception.what();
    } catch (const std::exception& exception) {
        failure = exception.what();
    }
    if (failure) {
        if (refused)
            TivraLogger::LogWarning("IAPHelper.Restore::exception: " + *failure);
        else
            TivraLogger::Log("IAPHelper.Restore::exception: " + *failure);
        RestoreOutput output;
        output.reason = IapUtils::Str2Reason(*failure);
        co_return output;
    }
    TivraLogger::Log("IAPHelper.Restore WaitUntil Start");
    // The lambda copies the shared pointer, so the flag outlives this statement. There is no
    // timeout: on the stores with a callback, that callback is what ends the wait.
    engine::Task<bool> wait = IapUtils::WaitUntil([finished] { return *finished; }, 32, -1);
    co_await wait;
    TivraLogger::Log("IAPHelper.Restore WaitUntil End");
    co_return *restoreOutput;
}

std::int32_t IAPHelper::HandleRestorePurchase(const Purchasing::PurchaseEventArgs& args) {
    TivraLogger::Log("IAPHelper.HandleRestorePurchase");
    Assertion::Check(args.purchasedProduct != nullptr,
                     "IAPHelper.HandleRestorePurchase purchaseEventArgs instance is null");
    try {
        if (args.purchasedProduct != nullptr) {
            switch (args.purchasedProduct->definition.type) {
                case Purchasing::ProductType::NonConsumable:
                    RestoreNonConsumableType(args);
                    break;
                case Purchasing::ProductType::Subscription:
                    RestoreSubscriptionType(args);
                    break;
                // ProcessPurchase sends consumables down the pending path, so there is nothing to
                // restore here.
                case Purchasing::ProductType::Consumable:
                    break;
            }
        }
    } catch (const std::exception& failure) {
        // A failure in either restore stops here and does not reach ProcessPurchase, which then
        // answers Complete.
        TivraLogger::Log(std::string("IAPHelper.HandleRestorePurchase::Restore exception: ") +
                         failure.what());
    }
    // One save covers both kinds of restore, since the restore methods change the wallet without
    // saving it.
    Wallet::Save(false);
    return TivraConstants::Success;
}

std::int32_t IAPHelper::RestoreNonConsumableType(const Purchasing::PurchaseEventArgs& args) {
    Assertion::Check(args.purchasedProduct != nullptr,
                     "IAPHelper.HandleRestorePurchase args instance is null");
    if (args.purchasedProduct == nullptr ||
        args.purchasedProduct->definition.type != Purchasing::ProductType::NonConsumable)
        return TivraConstants::Fail;
    std::optional<ShopItem> shopItem =
        CofferoInstance::Instance().GetShopItemByID(args.purchasedProduct->definition.id);
    // Without a reward there is nothing to test ownership against. HandleRestorePurchase catches
    // and logs the exception.
    if (!shopItem || shopItem->rewards.empty())
        throw TivraModule::TivraException("no shop item with rewards for " +
                                          args.purchasedProduct->definition.id);
    // The first reward stands for the whole package: whether the item is owned is judged by it
    // alone, while a restore pays all that Gain gives for the shop item.
    const ShopItem::Package& reward = shopItem->rewards.front();
    std::optional<InventoryItem> entry = Wallet::Get(reward.itemId);
    // Restores can repeat, so an item already held is not paid again. Holding 1 of a finite reward
    // changes nothing; holding 0 pays it; holding 1 when the reward is infinite pays it too,
    // because the finite entry does not cover what was bought.
    if (entry && entry->count != 0 && (entry->IsInfinite() || !reward.IsInfinite()))
        return TivraConstants::Success;
    TivraLogger::Log("IAPHelper.RestoreNonConsumableType::Restoring : " + shopItem->name);
    Wallet::Gain(*shopItem, "restore");
    return TivraConstants::Success;
}

std::int32_t IAPHelper::RestoreSubscriptionType(const Purchasing::PurchaseEventArgs& args) {
    Assertion::Check(args.purchasedProduct != nullptr,
                     "IAPHelper.HandleRestorePurchase args instance is null");
    Purchasing::Product* product = args.purchasedProduct;
    if (product == nullptr || product->definition.type != Purchasing::ProductType::Subscription)
        return TivraConstants::Fail;
    // The dictionary is filled from the Apple extension alone, so on other stores this stays empty
    // and the subscription is read without an introductory price.
    std::optional<std::string> intro;
    if (auto it = intro_dict.find(product->definition.storeSpecificId); it != intro_dict.end())
        intro = it->second;
    const Purchasing::SubscriptionInfo info =
        Purchasing::SubscriptionManager(*product, intro).getSubscriptionInfo();
    TivraLogger::Log(
        "IAPHelper.RestoreSubscriptionType:: info.isExpired : " + Purchasing::ToString(info.isExpired()) +
        ", info.getRemainingTime : " + fmt::format("{}", info.getRemainingTime()));
    // Either sign is enough: an explicit True from the store, or no time remaining. isExpired
    // gives a Result rather than a bool, so an answer other than True leaves the decision to the
    // remaining time.
    const bool expired = info.isExpired() == Purchasing::Result::True || info.getRemainingTime() <= 0;
    const std::string id = product->definition.id;
    // The wallet holds the subscription under its catalogue id, the same id that is used for the
    // shop item below.
    const std::int64_t count = Wallet::GetItemCount(id);
    if (expired) {
        TivraLogger::Log("IAPHelper.RestoreSubscriptionType:: " + id + " has expired");
        // Uses up the whole held count, so an expired subscription leaves nothing behind in the
        // wallet.
        Wallet::Use(id, count, "restore_expired");
    } else {
        TivraLogger::Log("IAPHelper.RestoreSubscriptionType:: " + id + " hasn't expired");
        // Granted only when none is held, so repeated restores of a running subscription do not
        // pile up. An id the catalogue does not know grants nothing and still returns Success.
        if (count <= 0) {
            if (auto shopItem = CofferoInstance::Instance().GetShopItemByID(id))
                Wallet::Gain(*shopItem, "restore");
        }
    }
    TivraLogger::Log("IAPHelper.RestoreSubscriptionType:: storeSpecificId : " +
                     product->definition.storeSpecificId);
    return TivraConstants::Success;
}

}  // namespace Store
