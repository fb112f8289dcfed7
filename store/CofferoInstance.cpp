/*
 * Looks up shop and inventory items in a catalogue, either an instance's own editable copy or the
 * one CofferoScriptable::Load gives. Instance answers with the object registered through MakeLive,
 * or else with a lookup-only object, so there is always one to ask. Catalogue decides which data
 * an instance sees, and the lookups read through it. The lookups run inside GuardRun and throw
 * when there is no catalogue, while the list getters answer with an empty list.
 */
#include "store/CofferoInstance.h"

#include <utility>

#include "engine/core/TestResets.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "store/Coffero.h"

namespace Store {

using TivraModule::Assertion;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;

namespace {

// Keeps a missing catalogue apart from an item that was not found: the first throws, the second is
// an empty optional.
const CofferoScriptable& Require(const std::shared_ptr<const CofferoScriptable>& catalogue) {
    if (!catalogue) throw TivraModule::TivraException("CofferoInstance: no catalogue is loaded");
    return *catalogue;
}

// The operation name goes into the message, as in "CofferoInstance.GetShopItemByID id instance is
// null or empty".
void CheckId(const std::string& id, const char* operation) {
    Assertion::Check(!id.empty(),
                     std::string("CofferoInstance.") + operation + " id instance is null or empty");
}

// One scan for the three shop lookups, which differ only in the key they compare. With duplicate
// keys the first item in catalogue order wins, and the result is a copy.
template <typename Key>
std::optional<ShopItem> FindShopItem(const std::shared_ptr<const CofferoScriptable>& catalogue,
                                     const std::string& id, Key key) {
    for (const ShopItem& item : Require(catalogue).shopItems)
        if (key(item) == id) return item;
    return std::nullopt;
}

}  // namespace

namespace {
struct Context {
    CofferoInstance::Starter starter;
    CofferoInstance* live = nullptr;
};
Context& C() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Store::CofferoInstance", &CofferoInstance::ResetForTests);
    static Context context;
    return context;
}
// Declared ahead because Instance and ResetForTests call it above its body.
CofferoInstance& LookupContext();
}  // namespace

void CofferoInstance::SetStarter(Starter starter) {
    C().starter = std::move(starter);
}

// A new instance marks the store as not initialised; Initialize without a starter sets the flag
// again.
CofferoInstance::CofferoInstance() {
    Coffero::SetInitialized(false);
}

std::int32_t CofferoInstance::Initialize() {
    // An installed starter takes over completely: its result is returned and the initialised flag
    // is not touched here.
    if (C().starter) return C().starter(*this);
    // Without the store's start-up: no connection to wait for.
    Coffero::SetInitialized(true);
    return TivraModule::TivraConstants::Success;
}

CofferoInstance& CofferoInstance::Instance() {
    return C().live != nullptr ? *C().live : LookupContext();
}

// Also false while Instance answers with the lookup-only object, so use this to learn whether
// MakeLive has been called.
bool CofferoInstance::HasLiveInstance() {
    return C().live != nullptr;
}

void CofferoInstance::MakeLive() {
    // A bare pointer without ownership: the object must outlive its time as the live one, until
    // another replaces it or ResetForTests clears it.
    C().live = this;
}

// Takes a private copy, so later edits do not reach the loaded object. Both outcomes return
// Success; HasCatalogue tells them apart.
std::int32_t CofferoInstance::LoadScriptable() {
    std::shared_ptr<const CofferoScriptable> loaded = CofferoScriptable::Load();
    if (!loaded) {
        Assertion::Check(false,
                         "CofferoScriptable리소스를 로드할 수 없습니다. Platform 가이드에 따라 생성되었는지 "
                         "확인해주세요.");
        // An earlier copy has to go, because Catalogue looks at own_ before missing_ and would go
        // on serving the old data.
        own_.reset();
        missing_ = true;
        return TivraModule::TivraConstants::Success;
    }
    own_ = std::make_shared<CofferoScriptable>(*loaded);
    missing_ = false;
    return TivraModule::TivraConstants::Success;
}

void CofferoInstance::ResetForTests() {
    // Only the pointer is cleared; the live object is not destroyed and keeps its own catalogue.
    C().live = nullptr;
    C().starter = nullptr;
    LookupContext().own_.reset();
}

namespace {
CofferoInstance& LookupContext() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Store::CofferoInstance", &CofferoInstance::ResetForTests);
    static CofferoInstance instance{CofferoInstance::LookupOnlyTag()};
    return instance;
}
}  // namespace

std::shared_ptr<const CofferoScriptable> CofferoInstance::Catalogue() const {
    // The order matters: an own copy wins even after a failed load, so items set by hand
    // afterwards are visible.
    if (own_) return own_;
    // A live context whose asset was missing has no catalogue.
    if (missing_) return nullptr;
    // Reached by an instance that has neither loaded nor edited a catalogue, such as a lookup-only
    // one.
    return CofferoScriptable::Load();
}

bool CofferoInstance::HasCatalogue() const {
    return Catalogue() != nullptr;
}

// Returns a copy, so changes have to go through SetInventoryItems. An empty list can mean an empty
// catalogue or none; HasCatalogue tells which.
std::vector<InventoryItem> CofferoInstance::inventoryItems() const {
    auto catalogue = Catalogue();
    return catalogue ? catalogue->inventoryItems : std::vector<InventoryItem>{};
}

std::vector<ShopItem> CofferoInstance::shopItems() const {
    auto catalogue = Catalogue();
    return catalogue ? catalogue->shopItems : std::vector<ShopItem>{};
}

// The first edit copies the whole visible catalogue, so replacing the inventory keeps the shop
// items. With no catalogue it starts from a blank one, and HasCatalogue is true from then on.
void CofferoInstance::SetInventoryItems(std::vector<InventoryItem> items) {
    if (!own_) {
        auto loaded = Catalogue();
        own_ = loaded ? std::make_shared<CofferoScriptable>(*loaded) : std::make_shared<CofferoScriptable>();
    }
    own_->inventoryItems = std::move(items);
}

void CofferoInstance::SetShopItems(std::vector<ShopItem> items) {
    // If SetInventoryItems ran before, own_ exists already and both edits end up in the same copy.
    if (!own_) {
        auto loaded = Catalogue();
        own_ = loaded ? std::make_shared<CofferoScriptable>(*loaded) : std::make_shared<CofferoScriptable>();
    }
    own_->shopItems = std::move(items);
}

std::optional<ShopItem> CofferoInstance::GetShopItemByID(const std::string& id) const {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetShopItemByID", [&] {
        CheckId(id, "GetShopItemByID");
        return FindShopItem(Catalogue(), id, [](const ShopItem& item) { return item.id; });
    });
}

std::optional<ShopItem> CofferoInstance::GetShopItemByProductID(const std::string& id) const {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetShopItemByProductID", [&] {
        CheckId(id, "GetShopItemByProductID");
        return FindShopItem(Catalogue(), id, [](const ShopItem& item) { return item.GetProductID(); });
    });
}

std::optional<ShopItem> CofferoInstance::GetShopItemByPriceID(const std::string& id) const {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetShopItemByPriceID", [&] {
        CheckId(id, "GetShopItemByPriceID");
        return FindShopItem(Catalogue(), id, [](const ShopItem& item) { return item.GetPriceID(); });
    });
}

std::optional<InventoryItem> CofferoInstance::GetInventoryItemByID(const std::string& id) const {
    // The return type is spelled out because the lambda returns both an item and std::nullopt,
    // from which no common type can be deduced.
    return GuardRun(GuardStyle::ProfiledPlatform, "GetInventoryItemByID",
                    [&]() -> std::optional<InventoryItem> {
                        CheckId(id, "GetInventoryItemByID");
                        for (const InventoryItem& item : Require(Catalogue()).inventoryItems)
                            if (item.id == id) return item;
                        return std::nullopt;
                    });
}

std::optional<std::vector<std::string>> CofferoInstance::GetChildProductIDs(
    const std::string& parentProductId) const {
    return GuardRun(
        GuardStyle::ProfiledPlatform, "GetChildProductIDs", [&]() -> std::optional<std::vector<std::string>> {
            Assertion::Check(!parentProductId.empty(),
                             "CofferoInstance.GetChildProductIDs parentProductId instance is null or emtpy");
            // Children name their parent by item id, not by product id, so the parent is found
            // first. If the product "gold" has the id "p1", the result is the product ids of the
            // items whose parentId is "p1".
            std::optional<ShopItem> parent = GetShopItemByProductID(parentProductId);
            if (!parent)
                throw TivraModule::TivraException(
                    "CofferoInstance.GetChildProductIDs no shop item has the product id " + parentProductId);
            std::vector<std::string> children;
            for (const ShopItem& item : Require(Catalogue()).shopItems)
                if (item.parentId == parent->id) children.push_back(item.GetProductID());
            // An empty list means that the parent exists but has no children; an unknown parent
            // has already thrown above.
            return children;
        });
}

}  // namespace Store
