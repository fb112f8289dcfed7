/*
 * Runs a make-believe app store whose delays and outcomes come from settings and whose purchases
 * are kept in a JSON file. Store::Initialize starts a coroutine that builds the Controller from
 * the catalogue, hands it to the listener and delivers again what was left pending. A purchase is
 * saved as pending, delivered to the listener, and finished when the listener returns Complete or
 * confirms it later. Runtime holds what lasts for the process, Saved what outlives it. Coroutines
 * carry the generation they started with and stop after a reset.
 */
#include "sdk/iap/Purchasing.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "engine/core/TextAsset.h"
#include "engine/tasks/Awaitables.h"
#include "sdk/iap/StandInStore.h"
#include "sdk/iap/TestStoreDialog.h"

namespace Purchasing {

namespace {

// The position in the list is the enumerator's number, for ToString as well as for the lookup by
// name. "UserCancelled" stands at index 3 and so maps to the enumerator of value 3; a new reason
// must take the same place in both.
const std::vector<std::string>& PurchaseFailureNames() {
    static const std::vector<std::string> names = {"PurchasingUnavailable",
                                                   "ExistingPurchasePending",
                                                   "ProductUnavailable",
                                                   "UserCancelled",
                                                   "PaymentDeclined",
                                                   "DuplicateTransaction",
                                                   "Unknown"};
    return names;
}
const std::vector<std::string>& InitializationFailureNames() {
    static const std::vector<std::string> names = {"PurchasingUnavailable", "NoProductsAvailable",
                                                   "AppNotKnown"};
    return names;
}

// Whole seconds since the epoch by the engine's clock, the same scale as the saved subscription
// expiries.
std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(engine::Clock::UtcNow().time_since_epoch())
        .count();
}

// The contents of the state file. A transaction starts in pending; finishing it removes it there
// and, unless the product is a consumable, enters it in owned.
struct Saved {
    std::int64_t next = 1;
    // Product id to the transaction that bought it.
    std::map<std::string, std::string> owned;
    // Transaction id first, product id second, oldest first; one product may appear several times.
    std::vector<std::pair<std::string, std::string>> pending;
    // Product id to the end of its subscription, in seconds since the epoch.
    std::map<std::string, std::int64_t> expiry;
};

class Controller;

// Settings and saved state are empty until first needed. Much of the code dereferences settings
// directly, so an entry point must call StandInStore::Settings() before anything else runs.
struct Runtime {
    std::optional<StandInSettings> settings;
    std::optional<Saved> saved;
    // Weak, so the store does not keep the game's listener alive; each delivery locks it first and
    // has to cope with it being gone.
    std::weak_ptr<IStoreListener> listener;
    std::unique_ptr<Controller> controller;
    // Routines of an earlier reset stop when they wake.
    int generation = 0;
    int dialogs = 0;
    bool servicesInitialized = false;
    std::string environment;
    bool purchaseInFlight = false;
    std::optional<PurchaseFailureDescription> lastFailure;
    std::string lastErrorCode;
    std::function<void(Product*)> deferredListener;
};
Runtime& R() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Purchasing::StandInStore", &StandInStore::ResetForTests);
    static Runtime runtime;
    return runtime;
}

// Only the members named here come from the asset; the remaining fields, such as initFailure and
// introductoryPrices, keep their defaults until code changes them.
StandInSettings ReadSettings() {
    StandInSettings settings;
    auto asset = engine::Resources::Load<engine::TextAsset>(StandInStore::SettingsAsset);
    if (!asset) return settings;
    // With exceptions turned off, a parse error gives a discarded value, which is not an object
    // and so ends in the same log line as a wrong top-level type.
    auto j = nlohmann::json::parse(asset->text(), nullptr, false);
    if (!j.is_object()) {
        engine::Console::LogDataFailure(std::string("IapStandIn: the settings asset is not a JSON object"));
        return settings;
    }
    settings.storeName = j.value("storeName", settings.storeName);
    settings.initDelay = j.value("initDelay", settings.initDelay);
    settings.purchaseDelay = j.value("purchaseDelay", settings.purchaseDelay);
    settings.restoreDelay = j.value("restoreDelay", settings.restoreDelay);
    settings.purchaseOutcome = j.value("purchaseOutcome", settings.purchaseOutcome);
    settings.subscriptionDays = j.value("subscriptionDays", settings.subscriptionDays);
    if (auto products = j.find("products"); products != j.end() && products->is_object()) {
        for (auto it = products->begin(); it != products->end(); ++it) {
            if (!it->is_object()) continue;
            StandInProduct p;
            p.price = it->value("price", "");
            p.currency = it->value("currency", "USD");
            p.value = it->value("value", 0.0);
            p.title = it->value("title", "");
            // The key is the store-specific id, which is what the Controller looks up, and not the
            // game's own product id.
            settings.products[it.key()] = p;
        }
    }
    return settings;
}

// Reads the file once and then answers from memory. No file means a new store whose first
// transaction is number 1. Entries of an unexpected type are skipped one by one, so the others
// still load. After a file that is not an object, the next Persist replaces it.
Saved& State() {
    if (R().saved) return *R().saved;
    Saved saved;
    std::ifstream in(StandInStore::StateFile(), std::ios::binary);
    if (in) {
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_object()) {
            saved.next = j.value("next", std::int64_t{1});
            if (auto owned = j.find("owned"); owned != j.end() && owned->is_object())
                for (auto it = owned->begin(); it != owned->end(); ++it)
                    if (it->is_string()) saved.owned[it.key()] = it->get<std::string>();
            if (auto pending = j.find("pending"); pending != j.end() && pending->is_array())
                for (const auto& p : *pending)
                    if (p.is_object())
                        saved.pending.emplace_back(p.value("transactionId", ""), p.value("productId", ""));
            if (auto expiry = j.find("expiry"); expiry != j.end() && expiry->is_object())
                for (auto it = expiry->begin(); it != expiry->end(); ++it)
                    if (it->is_number_integer()) saved.expiry[it.key()] = it->get<std::int64_t>();
        } else {
            engine::Console::LogDataFailure("IapStandIn: " + StandInStore::StateFile().string() +
                                            " is not a JSON object; starting with an empty store");
        }
    }
    R().saved = std::move(saved);
    return *R().saved;
}

// Written to a temporary name and renamed, so a kill never leaves half a file.
void Persist() {
    const Saved& s = State();
    nlohmann::json j = {
        {"next", s.next}, {"owned", s.owned}, {"pending", nlohmann::json::array()}, {"expiry", s.expiry}};
    for (const auto& [transaction, product] : s.pending)
        j["pending"].push_back({{"transactionId", transaction}, {"productId", product}});
    const std::filesystem::path file = StandInStore::StateFile();
    std::error_code ec;
    // The error is not looked at here: if the directory is missing, opening the temporary file
    // fails and is reported below.
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path temp = file.string() + ".tmp";
    {
        // The inner block closes the stream before the rename. Flushing first brings out a write
        // error while the previous state file is still in place, and the return then leaves that
        // file untouched.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << j.dump();
        out.flush();
        if (!out) {
            engine::Console::LogError("IapStandIn: could not write " + temp.string());
            return;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) engine::Console::LogError("IapStandIn: could not replace " + file.string() + ": " + ec.message());
}

std::string Receipt(const std::string& transaction) {
    const std::string store = R().settings->storeName.empty() ? "TestStore" : R().settings->storeName;
    return nlohmann::json{{"Store", store}, {"TransactionID", transaction}, {"Payload", "stand-in"}}.dump();
}

// One object plays the controller, the extension provider and all the extensions, so each accessor
// returns this. It owns the products, and the Product pointers it hands out live as long as it
// does. Answer, its dialog callback and Restore hold this across a wait, so they compare
// generations before touching a member.
class Controller final : public IStoreController,
                         public IExtensionProvider,
                         public IAppleExtensions,
                         public IGooglePlayStoreExtensions,
                         public IAmazonExtensions,
                         public IMicrosoftExtensions,
                         public ITransactionHistoryExtensions {
  public:
    explicit Controller(const ConfigurationBuilder& builder) {
        const StandInSettings& settings = *R().settings;
        for (const auto& entry : builder.products()) {
            auto product = std::make_unique<Product>();
            product->definition.id = entry.id;
            product->definition.type = entry.type;
            auto id = entry.storeIds.find(settings.storeName);
            // With storeName "A", a product "gems" whose storeIds hold {"A": "gems_a"} gets
            // "gems_a"; without an entry for "A" it keeps "gems". Price and title are then looked
            // up under that result.
            product->definition.storeSpecificId = id != entry.storeIds.end() ? id->second : entry.id;
            auto meta = settings.products.find(product->definition.storeSpecificId);
            if (meta != settings.products.end()) {
                product->metadata = {meta->second.price, meta->second.title, meta->second.currency,
                                     meta->second.value};
            } else {
                product->metadata = {"$0.00", entry.id, "USD", 0};
            }
            // Ownership is kept under the game's own id, so it does not depend on which store name
            // is set. Owned products carry their receipt before any restore.
            if (auto owned = State().owned.find(entry.id); owned != State().owned.end()) {
                product->transactionID = owned->second;
                product->receipt = Receipt(owned->second);
            }
            products_.Add(std::move(product));
        }
    }

    ProductCollection& products() override { return products_; }

    // The outcome arrives through the listener, as ProcessPurchase or OnPurchaseFailed. A null
    // product is reported as a failure carrying a null product, which the listener must expect.
    void InitiatePurchase(Product* product) override {
        if (product == nullptr) {
            Fail(nullptr, PurchaseFailureReason::ProductUnavailable);
            return;
        }
        if (R().purchaseInFlight) {
            Fail(product, PurchaseFailureReason::ExistingPurchasePending);
            return;
        }
        R().purchaseInFlight = true;
        engine::Forget(Answer(product, R().generation));
    }

    // Finds the transaction by the id that Deliver last stored on the product. One that is already
    // finished is no longer in the list and only gives a warning.
    void ConfirmPendingPurchase(Product* product) override {
        if (product == nullptr) return;
        auto& pending = State().pending;
        auto it = std::find_if(pending.begin(), pending.end(),
                               [&](const auto& p) { return p.first == product->transactionID; });
        if (it == pending.end()) {
            engine::Console::LogWarning("IapStandIn: no pending transaction " + product->transactionID +
                                        " of " + product->definition.id);
            return;
        }
        Finish(*it);
    }

    IAppleExtensions* apple() override { return this; }
    IGooglePlayStoreExtensions* googlePlay() override { return this; }
    IAmazonExtensions* amazon() override { return this; }
    IMicrosoftExtensions* microsoft() override { return this; }
    ITransactionHistoryExtensions* transactionHistory() override { return this; }

    void RegisterPurchaseDeferredListener(std::function<void(Product*)> listener) override {
        R().deferredListener = std::move(listener);
    }
    std::map<std::string, std::string> GetIntroductoryPriceDictionary() override {
        return R().settings->introductoryPrices;
    }
    void RestoreTransactions(RestoreCompletion completion) override {
        engine::Forget(Restore(std::move(completion), R().generation));
    }
    // A null completion is allowed: Restore tests it before the call.
    void RestoreTransactions() override { engine::Forget(Restore(nullptr, R().generation)); }
    std::string GetLastStoreSpecificPurchaseErrorCode() override { return R().lastErrorCode; }
    std::optional<PurchaseFailureDescription> GetLastPurchaseFailureDescription() override {
        return R().lastFailure;
    }

    // The purchases answered pending last run (or earlier), delivered again.
    void Redeliver() {
        // A copy, because a listener that returns Complete makes Finish erase from the saved list
        // during this loop.
        const auto pending = State().pending;
        for (const auto& [transaction, productId] : pending) {
            Product* product = products_.WithID(productId);
            // A product no longer in the catalogue is passed over, and its transaction stays
            // pending for a run that lists it again.
            if (product == nullptr) continue;
            Deliver(product, transaction);
        }
    }

    void Fail(Product* product, PurchaseFailureReason reason) {
        R().purchaseInFlight = false;
        // Filled in before the listener is called, so that it can ask for the description and the
        // code from within OnPurchaseFailed. A user's cancel gives the code
        // "STANDIN_UserCancelled".
        R().lastFailure = PurchaseFailureDescription{product ? product->definition.id : "", reason,
                                                     "the stand-in store answered " + ToString(reason)};
        R().lastErrorCode = "STANDIN_" + ToString(reason);
        if (auto listener = R().listener.lock()) listener->OnPurchaseFailed(product, reason);
    }

  private:
    engine::Task<void> Answer(Product* product, int generation) {
        co_await engine::DelayUnscaled(R().settings->purchaseDelay);
        if (generation != R().generation) co_return;
        // Read after the delay, so a change made through StandInStore::Settings() while the
        // purchase waits still counts.
        const std::string outcome = R().settings->purchaseOutcome;
        if (outcome == "success") {
            Buy(product);
        } else if (outcome == "dialog") {
            ++R().dialogs;
            const std::string title = product->metadata.localizedTitle.empty()
                                          ? product->definition.id
                                          : product->metadata.localizedTitle;
            bool shown = TestStoreDialog::Present(title, product->metadata.localizedPriceString,
                                                  [this, product, generation](bool buy) {
                                                      // The player may answer long after the dialog
                                                      // opened, so the generation is checked again: a
                                                      // reset in between has destroyed the controller and
                                                      // the product captured here.
                                                      if (generation != R().generation) return;
                                                      if (buy) {
                                                          Buy(product);
                                                      } else {
                                                          Fail(product, PurchaseFailureReason::UserCancelled);
                                                      }
                                                  });
            // Without a dialog nobody could ever answer, so the purchase fails at once and the
            // listener still hears of it.
            if (!shown) Fail(product, PurchaseFailureReason::PurchasingUnavailable);
        } else {
            // Any other setting is read as the name of a failure: "PaymentDeclined" fails with
            // that reason, and a name not in the list fails with Unknown.
            Fail(product, PurchaseFailureReasonFromName(outcome).value_or(PurchaseFailureReason::Unknown));
        }
    }

    // Consumables can be bought again and again, while anything else already owned fails as a
    // duplicate.
    void Buy(Product* product) {
        // Cleared before the delivery, so the listener can start another purchase from within
        // ProcessPurchase.
        R().purchaseInFlight = false;
        if (product->definition.type != ProductType::Consumable &&
            State().owned.count(product->definition.id)) {
            Fail(product, PurchaseFailureReason::DuplicateTransaction);
            return;
        }
        // With next at 1 this makes "standin-1" and leaves 2, which is saved by the same Persist,
        // so numbers go on after a restart.
        const std::string transaction = "standin-" + std::to_string(State().next++);
        State().pending.emplace_back(transaction, product->definition.id);
        // Saved before the listener hears of it: if the process ends before confirmation, the next
        // initialization loads the transaction and delivers it again.
        Persist();
        Deliver(product, transaction);
    }

    // Id and receipt go onto the product first, as the listener reads them from there. With no
    // listener, or an answer other than Complete, the transaction stays pending until
    // ConfirmPendingPurchase or a later Redeliver.
    void Deliver(Product* product, const std::string& transaction) {
        product->transactionID = transaction;
        product->receipt = Receipt(transaction);
        auto listener = R().listener.lock();
        if (!listener) return;
        if (listener->ProcessPurchase(PurchaseEventArgs{product}) != PurchaseProcessingResult::Complete)
            return;
        auto& pending = State().pending;
        // Searched for only now, because the listener may have confirmed this transaction itself
        // or bought something else, and either changes the vector.
        auto it = std::find_if(pending.begin(), pending.end(),
                               [&](const auto& p) { return p.first == transaction; });
        if (it != pending.end()) Finish(*it);
    }

    // Taken by value: callers pass an element of the very vector this erases from, and a reference
    // would no longer name that entry once the erase has moved things.
    void Finish(std::pair<std::string, std::string> entry) {
        auto& pending = State().pending;
        pending.erase(std::remove(pending.begin(), pending.end(), entry), pending.end());
        // Without a matching product only the pending entry goes, since the type that decides
        // about ownership is unknown.
        if (Product* product = products_.WithID(entry.second)) {
            if (product->definition.type != ProductType::Consumable)
                State().owned[entry.second] = entry.first;
            // The period starts at completion, not at purchase, with 86400 seconds to the day: a
            // subscriptionDays of 0.5 ends 43200 seconds from now.
            if (product->definition.type == ProductType::Subscription)
                State().expiry[entry.second] =
                    NowSeconds() + static_cast<std::int64_t>(R().settings->subscriptionDays * 86400.0);
        }
        Persist();
    }

    engine::Task<void> Restore(RestoreCompletion completion, int generation) {
        co_await engine::DelayUnscaled(R().settings->restoreDelay);
        if (generation != R().generation) co_return;
        // A copy, since the listener is called inside the loop and may finish purchases that add
        // to the owned map.
        const auto owned = State().owned;
        for (const auto& [productId, transaction] : owned) {
            Product* product = products_.WithID(productId);
            auto listener = R().listener.lock();
            if (product == nullptr || !listener) continue;
            product->transactionID = transaction;
            product->receipt = Receipt(transaction);
            // A restored transaction is already complete at the store.
            listener->ProcessPurchase(PurchaseEventArgs{product});
            // The listener may reset the store from within the call, which destroys this
            // controller; going on would use its products.
            if (generation != R().generation) co_return;
        }
        // Reported even when nothing was owned or no listener was left. The result is the scripted
        // one and does not depend on what the loop delivered.
        if (completion) completion(R().settings->restoreSucceeds, R().settings->restoreMessage);
    }

    ProductCollection products_;
};

// Listener and builder are taken by value because the coroutine outlives the caller's arguments.
// The shared pointer also keeps the listener alive until initialization ends; after that the store
// has only its weak one.
engine::Task<void> RunInitialization(std::shared_ptr<IStoreListener> listener, ConfigurationBuilder builder,
                                     int generation) {
    co_await engine::DelayUnscaled(R().settings->initDelay);
    if (generation != R().generation) co_return;
    const StandInSettings& settings = *R().settings;
    if (settings.initFailure) {
        // An initFailure that matches no known name is reported as AppNotKnown.
        const auto reason = InitializationFailureReasonFromName(*settings.initFailure)
                                .value_or(InitializationFailureReason::AppNotKnown);
        // The listener has two overloads for this failure; the setting picks the one without a
        // message so that both can be exercised.
        if (settings.initFailureWithoutMessage)
            listener->OnInitializeFailed(reason);
        else
            listener->OnInitializeFailed(reason, settings.initFailureMessage);
        co_return;
    }
    R().controller = std::make_unique<Controller>(builder);
    Controller* controller = R().controller.get();
    // The same object is passed twice, as store controller and as extension provider.
    listener->OnInitialized(controller, controller);
    if (generation != R().generation) co_return;
    // Follows OnInitialized, so the listener already holds the controller when old purchases
    // arrive and can confirm them through it.
    controller->Redeliver();
}

}  // namespace

std::string ToString(InitializationFailureReason reason) {
    // at() throws std::out_of_range for a value beyond the list, where plain indexing would read
    // past its end.
    return InitializationFailureNames().at(static_cast<std::size_t>(reason));
}
std::string ToString(PurchaseFailureReason reason) {
    return PurchaseFailureNames().at(static_cast<std::size_t>(reason));
}
std::string ToString(Result result) {
    switch (result) {
        case Result::True:
            return "True";
        case Result::False:
            return "False";
        case Result::Unsupported:
            return "Unsupported";
    }
    return "Unsupported";
}

// The reverse of ToString, with exact and case-sensitive matching. An unknown name gives nullopt,
// leaving the fallback to the caller.
std::optional<PurchaseFailureReason> PurchaseFailureReasonFromName(const std::string& name) {
    const auto& names = PurchaseFailureNames();
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return std::nullopt;
    return static_cast<PurchaseFailureReason>(it - names.begin());
}
std::optional<InitializationFailureReason> InitializationFailureReasonFromName(const std::string& name) {
    const auto& names = InitializationFailureNames();
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return std::nullopt;
    return static_cast<InitializationFailureReason>(it - names.begin());
}

// The first match in the order added, or null. The collection keeps ownership, so the pointer must
// not be deleted or kept beyond it.
Product* ProductCollection::WithID(const std::string& id) const {
    for (const auto& p : products_)
        if (p->definition.id == id) return p.get();
    return nullptr;
}

Product* ProductCollection::WithStoreSpecificID(const std::string& id) const {
    for (const auto& p : products_)
        if (p->definition.storeSpecificId == id) return p.get();
    return nullptr;
}

ConfigurationBuilder& ConfigurationBuilder::AddProduct(const std::string& id, ProductType type,
                                                       std::map<std::string, std::string> storeIds) {
    products_.push_back({id, type, std::move(storeIds)});
    return *this;
}

SubscriptionManager::SubscriptionManager(const Product& product, std::optional<std::string> introJson)
    : product_(product), intro_(std::move(introJson)) {}

// Unsupported unless the product is a subscription with both a receipt and a saved expiry. With an
// expiry of 1000 and the clock at 400 the answer is False with 600 seconds left; from 1000 on it
// is True with 0.
SubscriptionInfo SubscriptionManager::getSubscriptionInfo() const {
    if (product_.definition.type != ProductType::Subscription || !product_.hasReceipt())
        return SubscriptionInfo(product_.definition.id, Result::Unsupported, 0);
    auto expiry = State().expiry.find(product_.definition.id);
    if (expiry == State().expiry.end())
        return SubscriptionInfo(product_.definition.id, Result::Unsupported, 0);
    const std::int64_t remaining = expiry->second - NowSeconds();
    return SubscriptionInfo(product_.definition.id, remaining > 0 ? Result::False : Result::True,
                            remaining > 0 ? static_cast<double>(remaining) : 0.0);
}

engine::Task<bool> Services::InitializeAsync(InitializationOptions options) {
    // Loads the settings now, as the code after the wait dereferences them without checking.
    StandInStore::Settings();
    co_await engine::NextFrame();
    // A scripted failure leaves the initialized flag and the environment name as they were.
    if (R().settings->servicesFail) co_return false;
    R().servicesInitialized = true;
    R().environment = options.environmentName;
    co_return true;
}

bool Services::IsInitialized() {
    return R().servicesInitialized;
}

std::string Services::EnvironmentName() {
    return R().environment;
}

void Store::Initialize(std::shared_ptr<IStoreListener> listener, const ConfigurationBuilder& builder) {
    // Has to come first: RunInitialization and the Controller read the settings directly and do
    // not load them.
    StandInStore::Settings();
    // Stored before the move in the next statement, which leaves the parameter empty.
    R().listener = listener;
    engine::Forget(RunInitialization(std::move(listener), builder, R().generation));
}

// Hands out the live object, so edits take effect the next time a setting is read. The reference
// must not be kept across ResetForTests, which discards the object.
StandInSettings& StandInStore::Settings() {
    if (!R().settings) R().settings = ReadSettings();
    return *R().settings;
}

std::filesystem::path StandInStore::StateFile() {
    return engine::ApplicationInfo::persistentDataPath() / StateFileName;
}

std::vector<std::string> StandInStore::OwnedProducts() {
    std::vector<std::string> out;
    for (const auto& [id, transaction] : State().owned) out.push_back(id);
    return out;
}

std::vector<std::pair<std::string, std::string>> StandInStore::PendingTransactions() {
    return State().pending;
}

// Takes effect at once and is saved, letting a test end or extend a subscription without waiting.
// Ownership is not touched.
void StandInStore::SetSubscriptionExpiry(const std::string& productId, std::int64_t utcSeconds) {
    State().expiry[productId] = utcSeconds;
    Persist();
}

int StandInStore::DialogsShown() {
    return R().dialogs;
}

void StandInStore::ResetForTests() {
    Runtime& r = R();
    // Raised, not set back to 0, so coroutines still waiting see a number other than theirs and
    // stop before using the controller destroyed below.
    ++r.generation;
    r.settings.reset();
    // Drops only the copy in memory. The state file stays, so the next State() reads it again, as
    // after a restart of the app.
    r.saved.reset();
    r.listener.reset();
    r.controller.reset();
    r.dialogs = 0;
    r.servicesInitialized = false;
    r.environment.clear();
    r.purchaseInFlight = false;
    r.lastFailure.reset();
    r.lastErrorCode.clear();
    r.deferredListener = nullptr;
}

}  // namespace Purchasing
